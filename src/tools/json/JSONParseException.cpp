#include "tools/json/JSONParseException.h"

namespace {

// UTF-8 length of the code point starting at s[i] (UTF-16), and its width in
// UTF-16 units.
inline void Step(const QString& s, qsizetype i, int& utf8, int& units)
{
    const char16_t c = s.at(i).unicode();
    units = 1;
    if (c < 0x80) {
        utf8 = 1;
    } else if (c < 0x800) {
        utf8 = 2;
    } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode())) {
        utf8 = 4;
        units = 2;
    } else {
        utf8 = 3;
    }
}

// UTF-16 index reached after the code points whose UTF-8 form lies wholly
// in the first `bytes` bytes, and their number. An offset inside a character
// (only "Unterminated comment" can give one) thus stands on that character.
qsizetype UnitIndexForBytes(const QString& s, qint64 bytes, qint64& codePoints)
{
    qsizetype i = 0;
    qint64 b = 0;
    codePoints = 0;
    while (i < s.size()) {
        int utf8, units;
        Step(s, i, utf8, units);
        if (b + utf8 > bytes)
            break;
        b += utf8;
        i += units;
        ++codePoints;
    }
    return i;
}

qsizetype StepBack(const QString& s, qsizetype i, qint64 count, qint64& taken)
{
    taken = 0;
    while (i > 0 && taken < count) {
        --i;
        if (i > 0 && s.at(i).isLowSurrogate() && s.at(i - 1).isHighSurrogate())
            --i;
        ++taken;
    }
    return i;
}

qsizetype StepForward(const QString& s, qsizetype i, qint64 count)
{
    qint64 taken = 0;
    while (i < s.size() && taken < count) {
        int utf8, units;
        Step(s, i, utf8, units);
        i += units;
        ++taken;
    }
    return i;
}

} // namespace

qint64 JSONParseException::CharOffset(const QString& source) const
{
    if (mOffset < 0)
        return 0;
    qint64 cps = 0;
    UnitIndexForBytes(source, mOffset, cps);
    return cps;
}

QString JSONParseException::Context(const QString& source) const
{
    qint64 p = 0;
    const qsizetype at = mOffset < 0 ? 0 : UnitIndexForBytes(source, mOffset, p);
    qint64 before = 0;
    const qsizetype first = StepBack(source, at, 50, before);
    const qsizetype last = StepForward(source, at, 50);

    QString excerpt = source.mid(first, last - first);
    for (QChar& c : excerpt) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    const bool lead = first > 0;
    const bool tail = last < source.size();
    QString result;
    if (lead)
        result += QChar(0x2026);
    result += excerpt;
    if (tail)
        result += QChar(0x2026);
    result += QLatin1Char('\n');
    result += QString(qsizetype(before + (lead ? 1 : 0)), QLatin1Char(' '));
    result += QLatin1Char('^');
    return result;
}

QString JSONParseException::Description() const
{
    return QStringLiteral("Line %1, column %2: %3").arg(mLine).arg(mColumn).arg(Message());
}
