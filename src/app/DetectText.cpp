/*
 * Looks for several needles in one pass over the text. FindLowered jumps between occurrences of
 * the first character the needles share, MatchesAt compares the rest there, and each hit sets that
 * needle's bit.
 */
#include "app/DetectText.h"

namespace DetectText {
namespace {

bool MatchesAt(QStringView text, qsizetype at, QLatin1String needle)
{
    const qsizetype n = needle.size();
    if (at + n > text.size())
        return false;
    // Starts at 1 because the caller's indexOf has already matched the first character.
    for (qsizetype j = 1; j < n; ++j) {
        const char16_t c = text[at + j].unicode();
        const char16_t want = char16_t(uchar(needle[j].toLatin1()));
        // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61); needle characters that are not
        // letters must match exactly.
        if (want >= u'a' && want <= u'z' ? (c | 0x20) != want : c != want)
            return false;
    }
    return true;
}

} // namespace

QString LoweredStart(QStringView text, qsizetype units)
{
    return text.left(units).toString().toLower();
}

quint32 FindLowered(QStringView text, std::initializer_list<QLatin1String> needles, quint32 enough)
{
    if (needles.size() == 0)
        return 0;
    const QChar first = needles.begin()->front();
    Q_ASSERT(needles.size() <= 32);
    // Shifting a 32-bit value by 32 is undefined, so 32 needles get their own case; three needles
    // give binary 111.
    const quint32 all = needles.size() == 32 ? ~quint32(0) : (quint32(1) << needles.size()) - 1;
    quint32 found = 0;
    for (qsizetype at = text.indexOf(first); at >= 0; at = text.indexOf(first, at + 1)) {
        quint32 bit = 1;
        for (const QLatin1String& needle : needles) {
            if (!(found & bit) && MatchesAt(text, at, needle)) {
                found |= bit;
                if ((found & enough) || found == all)
                    return found;
            }
            bit <<= 1;
        }
    }
    return found;
}

} // namespace DetectText
