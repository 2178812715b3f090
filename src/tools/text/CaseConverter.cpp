/*
 * Converts text between case styles chosen by number, such as camelCase or Title Case. There are
 * two routes to the same rules: Convert streams a whole text line by line through Reader and
 * Writer, while ConvertLine and the small helpers work on strings of code points. A rule changed
 * in one route must be changed in the other, or their results drift apart. Both rest on the same
 * character tests, IsSeparator, IsCased, IsUpper and IsLowerOrDigit, which decide where words
 * begin.
 */
#include "tools/text/CaseConverter.h"
#include "common/Memory.h"
#include "textutil/UnicodeUtil.h"

#include <QChar>
#include <cstring>

// All case mappings here are the simple one-to-one Unicode mappings, applied
// code point by code point, so the whole-string and per-character forms agree.

namespace CaseConverter {

namespace {

using U32 = std::u32string;

char32_t Lower(char32_t c) { return UnicodeUtil::SimpleLower(c); }
char32_t Upper(char32_t c) { return UnicodeUtil::SimpleUpper(c); }

U32 LowerAll(U32 s)
{
    for (char32_t& c : s)
        c = Lower(c);
    return s;
}

U32 UpperAll(U32 s)
{
    for (char32_t& c : s)
        c = Upper(c);
    return s;
}

U32 ToU32(const QString& s)
{
    return UnicodeUtil::CodePoints(QStringView(s));
}

QString FromU32(const U32& s)
{
    return UnicodeUtil::FromCodePoints(s);
}

// ASCII white space is tested directly, with 0x0A to 0x0D covering LF, VT, FF and CR;
// QChar::isSpace is asked just for characters above 0x7F.
bool IsWhite(char32_t c)
{
    return c == ' ' || c == '\t' || (c >= 0x0A && c <= 0x0D) || (c > 0x7F && QChar::isSpace(uint(c)));
}

// Splits at separators, which are dropped, and before an upper-case letter that starts a new word.
// "HTTPServerError" gives http, server, error: S follows an upper-case P but has a lower-case e
// after it, and E follows a lower-case r. Empty words are not produced, so repeated separators
// leave no trace.
std::vector<U32> WordsU32(const U32& t)
{
    std::vector<U32> words;
    U32 cur;
    const size_t n = t.size();
    for (size_t i = 0; i < n; ++i) {
        const char32_t ch = t[i];
        if (IsSeparator(ch)) {
            if (!cur.empty()) {
                words.push_back(LowerAll(std::move(cur)));
                cur.clear();
            }
            continue;
        }
        if (!cur.empty() && IsUpper(ch)) {
            // cur still has its original case here, as a word is lowered when it is finished.
            // Lowering earlier would hide runs of capitals.
            const char32_t p = cur.back();
            bool split;
            if (IsLowerOrDigit(p)) {
                split = true;
            } else {
                // Inside a run of capitals the next character must be a cased letter, not a digit.
                // So "ABC1" stays one word instead of splitting before the C.
                split = i + 1 < n && IsLowerOrDigit(t[i + 1]) && IsCased(t[i + 1]);
            }
            if (split) {
                words.push_back(LowerAll(std::move(cur)));
                cur.clear();
            }
        }
        cur.push_back(ch);
    }
    if (!cur.empty())
        words.push_back(LowerAll(std::move(cur)));
    return words;
}

U32 CapitalizeU32(U32 w)
{
    if (!w.empty())
        w[0] = Upper(w[0]);
    return w;
}

// A sep of 0 means that the words are joined with nothing between them.
U32 Join(const std::vector<U32>& words, char32_t sep)
{
    U32 out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0 && sep)
            out.push_back(sep);
        out += words[i];
    }
    return out;
}

// Tells identifiers from ordinary words: an underscore anywhere, or a capital after a character
// that is neither a capital nor a separator. "jumpsOver" qualifies; "Hello", "HTTP" and "(Hello"
// do not.
bool IsIdentifier(const U32& token)
{
    for (size_t k = 0; k < token.size(); ++k) {
        if (token[k] == '_')
            return true;
        if (k >= 1 && IsUpper(token[k]) && !IsUpper(token[k - 1]) && !IsSeparator(token[k - 1]))
            return true;
    }
    return false;
}

// Only U+0020 ends a token, and k runs one past the text so that the last token is handled too.
// Two spaces in a row give an empty token, which adds nothing, so the spacing survives. An
// identifier loses its other separators: "(my_name)" becomes "my name".
U32 ExpandU32(const U32& text)
{
    U32 out;
    size_t start = 0;
    for (size_t k = 0; k <= text.size(); ++k) {
        if (k == text.size() || text[k] == ' ') {
            const U32 token = text.substr(start, k - start);
            if (IsIdentifier(token)) {
                const std::vector<U32> words = WordsU32(token);
                out += Join(words, ' ');
            } else {
                out += token;
            }
            if (k < text.size())
                out.push_back(' ');
            start = k + 1;
        }
    }
    return out;
}

U32 TitleU32(const U32& text)
{
    U32 out = LowerAll(text);
    bool start = true;
    for (char32_t& c : out) {
        const char32_t orig = c;
        if (start && IsCased(c))
            c = Upper(c);
        start = orig == ' ' || orig == '-' || orig == '(' || orig == '\t' || orig == '_' || orig == '/';
    }
    return out;
}

// The pending capital waits for a cased letter, so it passes over spaces, quotes and digits: "hi.
// 2 go" becomes "Hi. 2 Go".
U32 SentenceU32(const U32& text)
{
    U32 out = LowerAll(text);
    bool cap = true;
    for (char32_t& c : out) {
        const char32_t orig = c;
        if (cap && IsCased(c)) {
            c = Upper(c);
            cap = false;
        }
        if (orig == '.' || orig == '!' || orig == '?')
            cap = true;
    }
    return out;
}

// Styles 0 to 7 rebuild the line from its words; 8 to 13 keep its layout, though 8 and 9 spell out
// identifiers first. A line of white space comes back empty in every style, and an unknown style
// returns other lines unchanged.
U32 ConvertLineU32(const U32& line, qint64 style)
{
    bool blank = true;
    for (char32_t c : line) {
        if (!IsWhite(c)) {
            blank = false;
            break;
        }
    }
    if (blank)
        return {};
    if (style >= 0 && style <= 7) {
        std::vector<U32> words = WordsU32(line);
        switch (style) {
        case 0:
            // Starts at 1 so that the first word stays lower-case: "HTTPServerError" becomes
            // "httpServerError".
            for (size_t i = 1; i < words.size(); ++i)
                words[i] = CapitalizeU32(std::move(words[i]));
            return Join(words, 0);
        case 1:
            for (U32& w : words)
                w = CapitalizeU32(std::move(w));
            return Join(words, 0);
        case 2: return Join(words, '_');
        case 3: return UpperAll(Join(words, '_'));
        case 4: return Join(words, '-');
        case 5:
            for (U32& w : words)
                w = CapitalizeU32(std::move(w));
            return Join(words, '-');
        case 6: return Join(words, '.');
        default: return Join(words, '/');
        }
    }
    switch (style) {
    case 8: return TitleU32(ExpandU32(line));
    case 9: return SentenceU32(ExpandU32(line));
    case 10: return LowerAll(line);
    case 11: return UpperAll(line);
    case 12: {
        U32 out = line;
        qint64 counter = 0;
        for (char32_t& c : out) {
            // The counter moves on cased letters alone, so spaces and digits don't disturb the
            // rhythm: "ab cd" becomes "aB cD".
            if (IsCased(c)) {
                c = (counter % 2 == 0) ? Lower(c) : Upper(c);
                ++counter;
            }
        }
        return out;
    }
    case 13: {
        U32 out = line;
        for (char32_t& c : out)
            c = IsUpper(c) ? Lower(c) : Upper(c);
        return out;
    }
    default:
        return line;
    }
}

} // namespace

// The ASCII characters other than letters and digits, control characters included. Anything from
// 128 up is not a separator, so punctuation outside ASCII stays part of a word.
bool IsSeparator(char32_t c)
{
    return c < 48 || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 127);
}

// A character has case if its two mappings differ, which leaves out digits, punctuation and
// letters of scripts without case.
bool IsCased(char32_t c)
{
    return Lower(c) != Upper(c);
}

bool IsUpper(char32_t c)
{
    return IsCased(c) && c == Upper(c);
}

// Wider than its name: letters without case and other uncased characters from 128 up count as
// well. Callers that need a real lower-case letter also test IsCased.
bool IsLowerOrDigit(char32_t c)
{
    return !IsSeparator(c) && !IsUpper(c);
}

// A name's position is its style number, the one the switches in ConvertLineU32 and
// ConvertLineInto use. Keep the three in step.
QStringList StyleNames()
{
    return {QStringLiteral("camelCase"),     QStringLiteral("PascalCase"), QStringLiteral("snake_case"),
            QStringLiteral("CONSTANT_CASE"), QStringLiteral("kebab-case"), QStringLiteral("Train-Case"),
            QStringLiteral("dot.case"),      QStringLiteral("path/case"),  QStringLiteral("Title Case"),
            QStringLiteral("Sentence case"), QStringLiteral("lowercase"),  QStringLiteral("UPPERCASE"),
            QStringLiteral("aLtErNaTiNg"),   QStringLiteral("sWAP cASE")};
}

namespace {

// Converted text written straight into one QString, grown only when a style
// makes a line longer than the room left.
class Writer {
public:
    // The string starts uninitialized and at least 16 units long. mAt is the write position and
    // mEnd the end of the buffer; both point into mOut, so they must be set anew whenever its
    // buffer changes.
    explicit Writer(qsizetype expected)
    {
        mOut = QString(qMax<qsizetype>(expected, 16), Qt::Uninitialized);
        Gearloft::AdviseHugePages(mOut.data(), mOut.size() * qsizetype(sizeof(QChar)));
        mAt = Begin();
        mEnd = mAt + mOut.size();
    }
    inline void Unit(char16_t u)
    {
        if (mAt == mEnd) [[unlikely]]
            Grow();
        *mAt++ = u;
    }
    // Writes one code point as UTF-16. U+1F600 minus 0x10000 is 0xF600, which gives the pair D83D
    // DE00. Surrogate values, which the mask finds, and values above 0x10FFFF become the
    // replacement character, so the output holds no broken pairs.
    inline void Put(char32_t cp)
    {
        if (cp < 0x10000) {
            Unit((cp & 0xF800) == 0xD800 ? char16_t(UnicodeUtil::ReplacementChar) : char16_t(cp));
        } else if (cp <= 0x10FFFF) {
            Unit(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            Unit(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            Unit(char16_t(UnicodeUtil::ReplacementChar));
        }
    }
    // Cuts off the part never written, which is still uninitialized. The string is moved out and
    // the pointers go stale, so this must be the last call on the writer.
    QString Take()
    {
        mOut.truncate(mAt - Begin());
        return std::move(mOut);
    }

private:
    char16_t* Begin() { return reinterpret_cast<char16_t*>(mOut.data()); }
    // Grows by half plus 64 units, so a full buffer of 16 becomes 88 and long texts are not copied
    // often. The write offset is taken before the swap because the old pointers lose their buffer.
    void Grow()
    {
        const qsizetype used = mAt - Begin();
        QString bigger(used + used / 2 + 64, Qt::Uninitialized);
        Gearloft::AdviseHugePages(bigger.data(), bigger.size() * qsizetype(sizeof(QChar)));
        std::memcpy(bigger.data(), mOut.constData(), size_t(used) * sizeof(QChar));
        mOut = std::move(bigger);
        mAt = Begin() + used;
        mEnd = Begin() + mOut.size();
    }

    QString mOut;
    char16_t* mAt;
    char16_t* mEnd;
};

// Code points of a line read in place (a lone surrogate reads as U+FFFD).
struct Reader {
    QStringView s;
    qsizetype i = 0;
    bool More() const { return i < s.size(); }
    // Moves i past one or two units. Call it, and Peek, which works on a copy of i, after More has
    // returned true.
    char32_t Next() { return UnicodeUtil::NextCodePoint(s, i); }
    char32_t Peek() const
    {
        qsizetype k = i;
        return UnicodeUtil::NextCodePoint(s, k);
    }
};

bool IsBlankLine(QStringView line)
{
    for (Reader r{line}; r.More();) {
        if (!IsWhite(r.Next()))
            return false;
    }
    return true;
}

// The words of text as WordsU32 finds them, handed out one character at a
// time: startWord() before each word's first character, then put(lowered
// character, whether it is the word's first).
template <typename StartWord, typename Put>
void StreamWords(QStringView text, StartWord&& startWord, Put&& put)
{
    bool inWord = false;
    char32_t prev = 0;
    for (Reader r{text}; r.More();) {
        const char32_t ch = r.Next();
        if (IsSeparator(ch)) {
            inWord = false;
            continue;
        }
        if (inWord && IsUpper(ch)) {
            // The same test as in WordsU32, with prev holding the original case. More must come
            // before Peek, since a capital at the end of the text has nothing after it.
            const bool split = IsLowerOrDigit(prev)
                               || (r.More() && IsLowerOrDigit(r.Peek()) && IsCased(r.Peek()));
            // Ending the word here makes the code below treat this same character as the first of
            // the next one.
            if (split)
                inWord = false;
        }
        const bool first = !inWord;
        if (first)
            startWord();
        put(Lower(ch), first);
        prev = ch;
        inWord = true;
    }
}

bool IsIdentifierToken(QStringView token)
{
    char32_t prev = 0;
    bool havePrev = false;
    for (Reader r{token}; r.More();) {
        const char32_t ch = r.Next();
        if (ch == '_')
            return true;
        if (havePrev && IsUpper(ch) && !IsUpper(prev) && !IsSeparator(prev))
            return true;
        prev = ch;
        havePrev = true;
    }
    return false;
}

// ExpandU32 streamed: space-separated tokens, identifiers spelled out as
// lowered words joined by spaces; each resulting character goes to put.
template <typename Emit>
void StreamExpanded(QStringView line, Emit&& put)
{
    // Cutting at UTF-16 units is sound because a space is never half of a surrogate pair. As in
    // ExpandU32, k reaches n to close the last token.
    qsizetype start = 0;
    const qsizetype n = line.size();
    for (qsizetype k = 0; k <= n; ++k) {
        if (k < n && line[k] != u' ')
            continue;
        const QStringView token = line.sliced(start, k - start);
        if (IsIdentifierToken(token)) {
            // Reset for each token, so the added spaces fall between the words of one identifier.
            // A token such as "__" has no words and writes nothing.
            bool any = false;
            StreamWords(
                token,
                [&] {
                    if (any)
                        put(U' ');
                    any = true;
                },
                [&](char32_t c, bool) { put(c); });
        } else {
            for (Reader r{token}; r.More();)
                put(r.Next());
        }
        if (k < n)
            put(U' ');
        start = k + 1;
    }
}

// Appends one converted line to w, without its line end. A blank line writes nothing, so its white
// space is dropped while Convert still writes its line break.
void ConvertLineInto(QStringView line, qint64 style, Writer& w)
{
    if (IsBlankLine(line))
        return;
    const char16_t* s = line.utf16();
    const qsizetype n = line.size();
    switch (style) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: {
        // Indexed by style, 0 to 7, with 0 for no separator. The order must match StyleNames.
        static const char32_t separators[8] = {0, 0, '_', '_', '-', '-', '.', '/'};
        const char32_t sep = separators[style];
        bool any = false;
        bool capitalize = false;
        StreamWords(
            line,
            [&] {
                if (any && sep)
                    w.Unit(char16_t(sep));
                // Read before any is set: in camelCase the first word finds any false and stays
                // lower-case, and later words are capitalized.
                capitalize = style == 1 || style == 5 || (style == 0 && any);
                any = true;
            },
            [&](char32_t c, bool first) {
                if (style == 3 || (first && capitalize))
                    c = Upper(c);
                w.Put(c);
            });
        return;
    }
    case 8: {
        bool start = true;
        StreamExpanded(line, [&](char32_t c) {
            c = Lower(c);
            const char32_t orig = c;
            if (start && IsCased(c))
                c = Upper(c);
            start = orig == ' ' || orig == '-' || orig == '(' || orig == '\t' || orig == '_' || orig == '/';
            w.Put(c);
        });
        return;
    }
    case 9: {
        bool cap = true;
        StreamExpanded(line, [&](char32_t c) {
            c = Lower(c);
            const char32_t orig = c;
            if (cap && IsCased(c)) {
                c = Upper(c);
                cap = false;
            }
            if (orig == '.' || orig == '!' || orig == '?')
                cap = true;
            w.Put(c);
        });
        return;
    }
    case 10:
    case 11: {
        const bool upper = style == 11;
        for (qsizetype i = 0; i < n;) {
            const char16_t u = s[i];
            // ASCII is mapped by adding or subtracting 32 without a Unicode lookup. Other
            // characters go through NextCodePoint, which moves i itself, so only the ASCII branch
            // increments it.
            if (u < 0x80) {
                w.Unit(upper ? ((u >= 'a' && u <= 'z') ? char16_t(u - 32) : u)
                             : ((u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u));
                ++i;
            } else {
                const char32_t c = UnicodeUtil::NextCodePoint(line, i);
                w.Put(upper ? Upper(c) : Lower(c));
            }
        }
        return;
    }
    case 12: {
        qint64 counter = 0;
        for (Reader r{line}; r.More();) {
            char32_t c = r.Next();
            if (IsCased(c)) {
                c = (counter % 2 == 0) ? Lower(c) : Upper(c);
                ++counter;
            }
            w.Put(c);
        }
        return;
    }
    case 13:
        for (Reader r{line}; r.More();) {
            const char32_t c = r.Next();
            w.Put(IsUpper(c) ? Lower(c) : Upper(c));
        }
        return;
    default:
        for (Reader r{line}; r.More();)
            w.Put(r.Next());
        return;
    }
}

} // namespace

// Converts line by line, turning CRLF, a lone CR and a lone LF into LF. The loop runs to i == n so
// that the last line is converted, and leaves before a line break is added to it. A set cancel
// flag gives a null string and drops the partial result.
QString Convert(const QString& text, qint64 style, const std::atomic<bool>* cancel)
{
    // Read in place, line by line, into one output string: no copy of the
    // text as code points and no per-line strings.
    Writer w(text.size() + text.size() / 8);
    const QStringView all(text);
    const qsizetype n = all.size();
    const char16_t* s = all.utf16();
    qsizetype start = 0;
    for (qsizetype i = 0;; ++i) {
        if (i < n && s[i] != '\n' && s[i] != '\r')
            continue;
        // Looked at once per line, so one very long line is finished before a cancel takes effect.
        // Relaxed order is enough because the flag guards no other data.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return {};
        ConvertLineInto(all.sliced(start, i - start), style, w);
        if (i == n)
            break;
        // Steps onto the LF so that the pair counts as one break: in "a\r\nb" i goes from 1 to 2,
        // and the next line starts at 3.
        if (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n')
            ++i;
        w.Unit(u'\n');
        start = i + 1;
    }
    return w.Take();
}

// Takes the code point route and does not look for line breaks, so text with several lines is
// treated as a single one; use Convert for that.
QString ConvertLine(const QString& line, qint64 style)
{
    return FromU32(ConvertLineU32(ToU32(line), style));
}

QStringList Words(const QString& text)
{
    QStringList out;
    for (const U32& w : WordsU32(ToU32(text)))
        out.append(FromU32(w));
    return out;
}

QString ExpandIdentifiers(const QString& text)
{
    return FromU32(ExpandU32(ToU32(text)));
}

QString TitleCase(const QString& text)
{
    return FromU32(TitleU32(ToU32(text)));
}

QString SentenceCase(const QString& text)
{
    return FromU32(SentenceU32(ToU32(text)));
}

QString Capitalize(const QString& word)
{
    return FromU32(CapitalizeU32(ToU32(word)));
}

QString Sample()
{
    return QStringLiteral("the quick brown fox jumpsOver theLazy_dog\nmy_function_name\nHTTPServerError");
}

} // namespace CaseConverter
