/*
 * Converts colors between their document forms and the in-memory Color, builds and inspects
 * regular expressions, and steps through UTF-16 text by code point. Document colors store alpha
 * inverted, so conversions in either direction subtract it from 255. Compiled patterns sit in one
 * process-wide table behind a mutex, while group counts are cached per thread and need no lock. An
 * invalid pattern does not throw when it is built; RequireValid turns it into an exception.
 */
#include "editor/syntax/SyntaxUtil.h"

#include <QHash>
#include <mutex>
#include <utility>

namespace SyntaxArea {

using Gearloft::InvalidArgumentException;

// The first byte holds transparency: an opaque color with alpha 255 is written as 0, a fully
// transparent one as 255.
TomlCodec::TCColor ToTCColor(Color color)
{
    return TomlCodec::TCColor{quint8(255 - qAlpha(color)), quint8(qRed(color)), quint8(qGreen(color)),
                              quint8(qBlue(color))};
}

QString ColorToText(Color color)
{
    return TomlCodec::ColorText(ToTCColor(color));
}

namespace {
bool ParseHex(QStringView digits, quint32& out)
{
    // Eight hex digits are exactly 32 bits, so a longer run is refused.
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    bool ok = false;
    out = digits.toString().toUInt(&ok, 16);
    return ok;
}

// Takes 0xTTRRGGBB with TT as transparency. A missing top byte reads as 0 and so means opaque:
// 0x00FF0000 becomes solid red with alpha 255.
Color FromDocumentArgb(quint32 v)
{
    const int alpha = 255 - int((v >> 24) & 0xFF);
    return qRgba(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF), alpha);
}

// Being noreturn, it lets TextToColor end on this call without a return value.
[[noreturn]] void NotAColor(const QString& text)
{
    throw InvalidArgumentException(text + QStringLiteral(" is not a valid color value. Be sure to use the &h, or &c, prefix."));
}
} // namespace

Color TextToColor(const QString& text)
{
    const QString t = text.trimmed();
    quint32 v = 0;
    if (t.startsWith(QLatin1String("&h"), Qt::CaseInsensitive)) {
        // One to eight digits are accepted and right-aligned, so "&hFF" is opaque blue.
        if (!ParseHex(QStringView(t).mid(2), v))
            NotAColor(text);
        return FromDocumentArgb(v);
    }
    if (t.startsWith(QLatin1String("&c"), Qt::CaseInsensitive)) {
        const QStringView d = QStringView(t).mid(2);
        if ((d.size() != 6 && d.size() != 8) || !ParseHex(d, v))
            NotAColor(text);
        // &cRRGGBB[AA]
        if (d.size() == 6)
            return FromDocumentArgb(v);
        // Moves the trailing transparency byte to the top: &cFF000080 turns into 0x80FF0000, which
        // gives red with alpha 127.
        return FromDocumentArgb(((v & 0xFF) << 24) | (v >> 8));
    }
    NotAColor(text);
}

// Integers and "#" texts carry ordinary alpha, not the inverted kind: the integer 0x00FF0000 is
// fully transparent, while the text "&h00FF0000" is opaque. "#" with six digits gets alpha 255;
// with eight, the first two are the alpha. A malformed "#" text falls through to TextToColor,
// which throws.
Color ValueToColor(const TomlCodec::TCValue& value)
{
    if (value.IsInteger())
        return Color(quint32(value.AsInteger()));
    const QString text = value.ToText().trimmed();
    if (text.startsWith(QLatin1Char('#'))) {
        quint32 v = 0;
        const QStringView d = QStringView(text).mid(1);
        if ((d.size() == 6 || d.size() == 8) && ParseHex(d, v))
            return d.size() == 6 ? (0xFF000000u | v) : v;
    }
    return TextToColor(text);
}

QRegularExpression MakeRegex(const QString& pattern, bool caseSensitive, bool dotAll)
{
    // Letters and digits of every script are word characters (\w, \b).
    QRegularExpression::PatternOptions options =
        QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
    if (!caseSensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    if (dotAll)
        options |= QRegularExpression::DotMatchesEverythingOption;
    // Every editor of a language builds the same patterns: compile each once
    // per process. Copies share the compiled code, which is only read from
    // then on, so several highlighter threads may match with it at once.
    static std::mutex mutex;
    static QHash<std::pair<int, QString>, QRegularExpression> compiled;
    // The options are part of the key, because the same pattern with other case or dot handling is
    // a different expression.
    const std::pair<int, QString> key(int(options), pattern);
    std::lock_guard<std::mutex> guard(mutex);
    if (auto it = compiled.constFind(key); it != compiled.constEnd())
        return *it;
    // The editor ends lines with CR: let "^" and "$" see CR as well as LF.
    QRegularExpression rx(QStringLiteral("(*ANYCRLF)") + pattern, options);
    // Done before the expression is shared and still under the lock, so that threads using copies
    // find it already compiled.
    rx.optimize();
    // A full table keeps what it has; patterns beyond the limit still work but are compiled again
    // on each call.
    if (compiled.size() < kMaxCompiledPatterns)
        compiled.insert(key, rx);
    return rx;
}

void RequireValid(const QRegularExpression& rx, const QString& what)
{
    if (rx.isValid())
        return;
    throw InvalidArgumentException(QStringLiteral("The regular expression of ") + what + QStringLiteral(" is invalid: ")
                                   + rx.errorString() + QStringLiteral(" (at offset ")
                                   + QString::number(rx.patternErrorOffset()) + QStringLiteral(")."));
}

// Fallback for patterns that do not compile: counts opening parentheses that are not escaped, not
// inside a character class and not followed by "?". For "(a)(?:b)[(]" the result is 1.
qint64 CountGroupsByText(const QString& pattern)
{
    qint64 count = 0;
    bool escaped = false, inClass = false, classJustOpened = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\\')) {
            escaped = true;
            classJustOpened = false;
        } else if (c == QLatin1Char('(')) {
            if (!inClass && !escaped && !(i + 1 < n && pattern[i + 1] == QLatin1Char('?')))
                ++count;
            escaped = false;
            classJustOpened = false;
        } else if (c == QLatin1Char('[')) {
            if (!inClass && !escaped) {
                inClass = true;
                classJustOpened = true;
            } else {
                escaped = false;
                classJustOpened = false;
            }
        } else if (c == QLatin1Char(']')) {
            // A "]" directly after the opening "[" is a literal member, so in "[](]" the class
            // stays open until the second "]" and the parenthesis is not counted.
            if (!classJustOpened)
                inClass = false;
            classJustOpened = false;
        } else {
            escaped = false;
            classJustOpened = false;
        }
    }
    return count;
}

qint64 CountCaptureGroups(const QString& pattern)
{
    // Loading recounts the same patterns as contexts are added: remember
    // the answers instead of compiling again.
    thread_local QHash<QString, qint64> cache;
    auto it = cache.constFind(pattern);
    if (it != cache.constEnd())
        return *it;
    const QRegularExpression rx(pattern);
    const qint64 count = rx.isValid() ? rx.captureCount() : CountGroupsByText(pattern);
    // Bounds the memory of a long-lived thread; dropped answers are simply worked out again.
    if (cache.size() > 4096)
        cache.clear();
    cache.insert(pattern, count);
    return count;
}

// Groups in an untaken alternative report a start of -1 and are skipped: "(a)|(b)" matched on "b"
// gives 2. The result is -1 when no group took part, whereas HighestParticipatingGroup returns 0
// for that case.
int LowestParticipatingGroup(const QRegularExpressionMatch& match)
{
    const int last = match.lastCapturedIndex();
    for (int g = 1; g <= last; ++g)
        if (match.capturedStart(g) >= 0)
            return g;
    return -1;
}

int HighestParticipatingGroup(const QRegularExpressionMatch& match)
{
    for (int g = match.lastCapturedIndex(); g > 0; --g)
        if (match.capturedStart(g) >= 0)
            return g;
    return 0;
}

qsizetype NextCodePoint(QStringView text, qsizetype index)
{
    // At the end of the text the result is one past text.size(), so a scan that retries after an
    // empty match there still moves on and can finish.
    if (index >= text.size())
        return text.size() + 1;
    if (text[index].isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate())
        return index + 2;
    return index + 1;
}

CodePointMap::CodePointMap(const QString& s)
{
    const qsizetype n = s.size();
    const QChar* d = s.constData();
    bool surrogates = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i].isSurrogate()) {
            surrogates = true;
            break;
        }
    }
    // Without surrogates each UTF-16 index already equals its code point index, so mPrefix stays
    // empty.
    if (!surrogates)
        return;
    // One entry per UTF-16 unit plus one for the end position. An "a", a surrogate pair and a "b"
    // give 0, 1, 1, 2, 3. An unpaired surrogate counts as a code point of its own.
    mPrefix.resize(size_t(n) + 1);
    qint64 cp = 0;
    for (qsizetype i = 0; i < n; ++i) {
        mPrefix[size_t(i)] = cp;
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate()) {
            mPrefix[size_t(i + 1)] = cp; // inside a pair: same code point
            ++i;
        }
        ++cp;
    }
    mPrefix[size_t(n)] = cp;
}

// Steps over a whole surrogate pair at once. Unlike NextCodePoint, it does not clamp an index
// beyond the end but just adds one.
qsizetype CodePointMap::Next(const QString& s, qsizetype index) const
{
    if (index < s.size() && s[index].isHighSurrogate() && index + 1 < s.size() && s[index + 1].isLowSurrogate())
        return index + 2;
    return index + 1;
}

} // namespace SyntaxArea
