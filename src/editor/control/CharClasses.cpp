/*
 * Classifies characters and uses the answers to find words, boundaries and other stops in a gap
 * buffer. Word and whitespace tests follow the Unicode \w and \s, with ASCII answered from a
 * table. The searches in Scan share two loops, Forward and Backward, and differ in the stop test
 * they pass. Character and word moves treat CR LF as one unit. Patterns given as text are compiled
 * through a cache guarded by a mutex.
 */
#include "editor/control/CharClasses.h"
#include "common/Exceptions.h"
#include "common/Utf8.h"
#include <QHash>
#include <algorithm>
#include <array>
#include <mutex>

namespace SyntaxArea {

namespace {

constexpr auto kUnicode = QRegularExpression::UseUnicodePropertiesOption;

QString OneChar(char32_t c)
{
    return Gearloft::TextFromCodePoint(c);
}

// Class tests: ASCII from a table made once from the pattern, the rest
// through the compiled pattern.
class CharClass {
public:
    explicit CharClass(const char* pattern) : mRegex(QString::fromLatin1(pattern), kUnicode)
    {
        mRegex.optimize();
        // The pattern runs here for each of the 128 ASCII characters, so Test and Contains can
        // answer for them by index.
        for (char32_t c = 0; c < 128; ++c)
            mAscii[c] = mRegex.match(OneChar(c)).hasMatch();
    }
    bool Test(char32_t c) const
    {
        if (c < 128)
            return mAscii[c];
        // Surrogates and values past U+10FFFF are not characters, so they belong to no class.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        return mRegex.match(OneChar(c)).hasMatch();
    }
    bool Contains(QStringView s) const
    {
        for (QChar ch : s) {
            if (ch.unicode() < 128) {
                if (mAscii[ch.unicode()])
                    return true;
            } else {
                // The first unit outside ASCII hands the whole string to the pattern, whose answer
                // is final. Matching the whole string also keeps surrogate pairs together, which a
                // test unit by unit would not.
                return mRegex.match(s).hasMatch();
            }
        }
        return false;
    }

private:
    QRegularExpression mRegex;
    std::array<bool, 128> mAscii{};
};

const CharClass& Word()
{
    static const CharClass c("\\w");
    return c;
}

const CharClass& Space()
{
    static const CharClass c("\\s");
    return c;
}

// A character of the document, or none past either end.
inline bool At(const GapBuffer& b, qint64 i, char32_t& c)
{
    // Outside the buffer c keeps the caller's value, so the stop tests look at the returned flag
    // first.
    if (i < 0 || i >= b.Length())
        return false;
    c = b.CharAt(i);
    return true;
}

// Looks from pos + 1 on, never at pos itself, and returns the index of the first character that
// stops it, or limit. In "ab cd" from 0, a search for a non-word character passes "b" and returns
// 2.
template <typename Stop>
qint64 Forward(const GapBuffer& b, qint64 pos, qint64 limit, Stop stop)
{
    for (qint64 i = std::max<qint64>(pos + 1, 0); i < limit; ++i) {
        char32_t c = 0;
        const bool exists = At(b, i, c);
        if (stop(c, exists))
            return i;
    }
    return limit;
}

// Returns the position just after the character that stops it, or 0. It starts at pos - 2, so the
// character right before pos is always passed over and the result lies before any positive pos. In
// "ab cd" from 5, a search for a non-word character passes "c", stops at the space at 2 and
// returns 3, the start of "cd".
template <typename Stop>
qint64 Backward(const GapBuffer& b, qint64 pos, Stop stop)
{
    for (qint64 i = pos - 2; i >= 0; --i) {
        char32_t c = 0;
        const bool exists = At(b, i, c);
        if (stop(c, exists))
            return i + 1;
    }
    return 0;
}

bool InSet(const QRegularExpression& set, char32_t c, bool exists)
{
    return exists && set.match(OneChar(c)).hasMatch();
}

} // namespace

bool IsWordChar(char32_t c)
{
    return Word().Test(c);
}

bool IsWhitespaceChar(char32_t c)
{
    return Space().Test(c);
}

bool IsBracketChar(char32_t c)
{
    switch (c) {
    case U'(': case U')': case U'[': case U']': case U'{': case U'}':
        return true;
    default:
        return false;
    }
}

bool ContainsWordChar(QStringView s)
{
    return Word().Contains(s);
}

bool ContainsWhitespace(QStringView s)
{
    return Space().Contains(s);
}

bool ContainsBracket(QStringView s)
{
    // Going unit by unit is enough: the brackets are ASCII, and no half of a surrogate pair can
    // equal one.
    for (QChar ch : s)
        if (IsBracketChar(ch.unicode()))
            return true;
    return false;
}

bool ContainsURL(const QString& s)
{
    static const QRegularExpression url = [] {
        const QStringList lines = {
            QStringLiteral("(?x) # FREE SPACING"),
            QStringLiteral("(?i-U) # Case-insensitive, greedy"),
            QString(),
            QStringLiteral("# Define the prefix"),
            QStringLiteral("(?(DEFINE)(?<prefix>[A-Z]{3,}://))"),
            QStringLiteral("# Define a valid URL character"),
            QStringLiteral("(?(DEFINE)(?<valid>[A-Z0-9\\-_~:/?\\#[\\]@!$&'()*+;=.,%]))"),
            QString(),
            QStringLiteral("# START"),
            QStringLiteral("\\b # Word boundary"),
            QStringLiteral("(?: # Non-capturing group"),
            QStringLiteral("(?<=\\<)(?&prefix)(?&valid)+(?=\\>) # Anything between angle-brackets"),
            QStringLiteral("| # OR"),
            QStringLiteral("(?<=\\[)(?&prefix)(?&valid)+(?=\\]) # Anything between square-brackets"),
            QStringLiteral("| # OR"),
            QStringLiteral("(?<=\\{)(?&prefix)(?&valid)+(?=\\}) # Anything between curly-brackets"),
            QStringLiteral("| # OR"),
            QStringLiteral("(?&prefix)(?&valid)+(?<![\\.,]) # Can't end on a dot or comma"),
            QStringLiteral(") # End non-capturing group"),
        };
        QRegularExpression re(lines.join(QLatin1Char('\n')));
        re.optimize();
        return re;
    }();
    if (!url.isValid() || s.isEmpty())
        return false;
    return url.match(s).hasMatch();
}

// Returns a copy, so a caller's expression stays usable after the cache is cleared. The lock is
// held while compiling too.
QRegularExpression CachedRegex(const QString& pattern)
{
    static std::mutex mutex;
    static QHash<QString, QRegularExpression> cache;
    std::lock_guard<std::mutex> guard(mutex);
    auto it = cache.find(pattern);
    if (it != cache.end())
        return *it;
    QRegularExpression re(pattern, kUnicode);
    // Thrown before anything is stored, so an invalid pattern is compiled and refused again at
    // each call.
    if (!re.isValid())
        throw Gearloft::InvalidArgumentException(re.errorString());
    re.optimize();
    // Emptied as a whole rather than entry by entry: it grows to 257 patterns, and the next new
    // one starts it afresh.
    if (cache.size() > 256)
        cache.clear();
    cache.insert(pattern, re);
    return re;
}

bool MatchesRegex(const QString& pattern, const QString& text)
{
    return CachedRegex(pattern).match(text).hasMatch();
}

QString Reverse(const QString& s)
{
    if (s.size() < 2)
        return s;
    // Reversed by code point, so surrogate pairs stay in order. A CR LF pair does come out as LF
    // CR.
    QList<uint> cps = s.toUcs4();
    std::reverse(cps.begin(), cps.end());
    return Gearloft::TextFromCodePoints(reinterpret_cast<const char32_t*>(cps.constData()), cps.size());
}

QString GetWord(qint64 pos, const QString& text)
{
    // The added space means the text is never empty and the search for the end always finds a
    // stop. A pos past the end is clamped to that space: in "foo bar", 99 becomes 7 and the word
    // is "bar".
    const Text t = ToText(QString(text) + QLatin1Char(' '));
    const qint64 n = qint64(t.size());
    qint64 end = std::clamp<qint64>(pos, 0, n - 1);
    while (end < n && t[size_t(end)] != U' ')
        ++end;
    qint64 start = end;
    while (start > 0 && t[size_t(start - 1)] != U' ')
        --start;
    Text word = t.substr(size_t(start), size_t(end - start));
    const size_t br = word.find_first_of(U"\r\n");
    if (br != Text::npos)
        word.resize(br);
    return ToQString(word);
}

QString GetWordAt(const GapBuffer& buffer, qint64 pos, const QString& separators)
{
    // Bounds the search in both directions, so a huge run without separators is not read in full;
    // the result has at most 4096 characters.
    constexpr qint64 kMaxWord = 4096;
    const Text seps = ToText(separators);
    auto isSep = [&](char32_t c) { return c == U' ' || c == CR || c == LF || seps.find(c) != Text::npos; };
    const qint64 n = buffer.Length();
    qint64 end = std::clamp<qint64>(pos, 0, n);
    const qint64 endLimit = std::min(n, end + kMaxWord);
    while (end < endLimit && !isSep(buffer.CharAt(end)))
        ++end;
    // With pos on a separator, end has not moved, so the word to its left is taken: "foo bar" at 3
    // gives "foo".
    qint64 start = end;
    const qint64 startLimit = std::max<qint64>(0, end - kMaxWord);
    while (start > startLimit && !isSep(buffer.CharAt(start - 1)))
        --start;
    return ToQString(buffer.GetText(start, end - start));
}

namespace Scan {

qint64 NextAlpha(const GapBuffer& b, qint64 pos)
{
    return Forward(b, pos, b.Length(), [](char32_t c, bool e) { return e && IsWordChar(c); });
}

qint64 NextNonAlpha(const GapBuffer& b, qint64 pos)
{
    return Forward(b, pos, b.Length(), [](char32_t c, bool e) { return !e || !IsWordChar(c); });
}

qint64 NextNonWhitespace(const GapBuffer& b, qint64 pos, qint64 limit)
{
    // A negative limit means the end of the buffer.
    if (limit < 0)
        limit = b.Length();
    return Forward(b, pos, limit, [](char32_t c, bool e) { return !e || !IsWhitespaceChar(c); });
}

qint64 NextCharacterInSet(const GapBuffer& b, qint64 pos, const QRegularExpression& set)
{
    return Forward(b, pos, b.Length(), [&](char32_t c, bool e) { return InSet(set, c, e); });
}

qint64 PreviousAlpha(const GapBuffer& b, qint64 pos)
{
    return Backward(b, pos, [](char32_t c, bool e) { return e && IsWordChar(c); });
}

qint64 PreviousNonAlpha(const GapBuffer& b, qint64 pos)
{
    return Backward(b, pos, [](char32_t c, bool e) { return !e || !IsWordChar(c); });
}

qint64 PreviousNonWhitespace(const GapBuffer& b, qint64 pos)
{
    return Backward(b, pos, [](char32_t c, bool e) { return !e || !IsWhitespaceChar(c); });
}

qint64 PreviousCharacterInSet(const GapBuffer& b, qint64 pos, const QRegularExpression& set)
{
    return Backward(b, pos, [&](char32_t c, bool e) { return InSet(set, c, e); });
}

// Gives the start of a line when pos is inside it: "ab", LF, "cd" from 5 returns 3. From 3 itself
// the delimiter just before is passed over, and the result is 0, the start of the line above.
qint64 PreviousLineDelimiter(const GapBuffer& b, qint64 pos, char32_t delimiter)
{
    return Backward(b, pos, [&](char32_t c, bool e) { return e && c == delimiter; });
}

static bool CrLfAt(const GapBuffer& b, qint64 pos)
{
    // The check for a negative pos is needed because the backward moves pass pos - 2.
    return pos >= 0 && b.CharAt(pos) == CR && b.CharAt(pos + 1) == LF;
}

qint64 NextCharacter(const GapBuffer& b, qint64 pos)
{
    return pos + (CrLfAt(b, pos) ? 2 : 1);
}

// The result is not clamped: from 0 it is -1.
qint64 PreviousCharacter(const GapBuffer& b, qint64 pos)
{
    return pos - (CrLfAt(b, pos - 2) ? 2 : 1);
}

qint64 NextWordBoundary(const GapBuffer& b, qint64 pos)
{
    // Steps onto the LF so that the search begins after the pair. In "a", CR LF, "bc d" from 1 the
    // result is 5, after "bc"; without the step it would be 2, between CR and LF.
    if (CrLfAt(b, pos))
        ++pos;
    return NextNonAlpha(b, pos);
}

qint64 PreviousWordBoundary(const GapBuffer& b, qint64 pos)
{
    // The same going back: in "ab", CR LF, "cd" from 4 the search begins at "b" and returns 0,
    // where it would otherwise stop at the CR and return 3, inside the pair.
    if (CrLfAt(b, pos - 2))
        --pos;
    return PreviousNonAlpha(b, pos);
}

} // namespace Scan

} // namespace SyntaxArea
