#include "tools/text/CaseConverter.h"
#include "textutil/UnicodeUtil.h"

#include <QChar>

// All case mappings here are the simple one-to-one Unicode mappings, applied
// code point by code point, so the whole-string and per-character forms agree.

namespace CaseConverter {

namespace {

using U32 = std::u32string;

char32_t Lower(char32_t c)
{
    return c < 0x80 ? ((c >= 'A' && c <= 'Z') ? c + 32 : c) : char32_t(QChar::toLower(uint(c)));
}

char32_t Upper(char32_t c)
{
    return c < 0x80 ? ((c >= 'a' && c <= 'z') ? c - 32 : c) : char32_t(QChar::toUpper(uint(c)));
}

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

bool IsWhite(char32_t c)
{
    return c == ' ' || c == '\t' || (c >= 0x0A && c <= 0x0D) || (c > 0x7F && QChar::isSpace(uint(c)));
}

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
            const char32_t p = cur.back();
            bool split;
            if (IsLowerOrDigit(p)) {
                split = true;
            } else {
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

bool IsSeparator(char32_t c)
{
    return c < 48 || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 127);
}

bool IsCased(char32_t c)
{
    return Lower(c) != Upper(c);
}

bool IsUpper(char32_t c)
{
    return IsCased(c) && c == Upper(c);
}

bool IsLowerOrDigit(char32_t c)
{
    return !IsSeparator(c) && !IsUpper(c);
}

QStringList StyleNames()
{
    return {QStringLiteral("camelCase"),     QStringLiteral("PascalCase"), QStringLiteral("snake_case"),
            QStringLiteral("CONSTANT_CASE"), QStringLiteral("kebab-case"), QStringLiteral("Train-Case"),
            QStringLiteral("dot.case"),      QStringLiteral("path/case"),  QStringLiteral("Title Case"),
            QStringLiteral("Sentence case"), QStringLiteral("lowercase"),  QStringLiteral("UPPERCASE"),
            QStringLiteral("aLtErNaTiNg"),   QStringLiteral("sWAP cASE")};
}

QString Convert(const QString& text, qint64 style, const std::atomic<bool>* cancel)
{
    const U32 t = ToU32(text);
    U32 out;
    out.reserve(t.size());
    U32 line;
    const size_t n = t.size();
    for (size_t i = 0; i <= n; ++i) {
        if (i == n || t[i] == '\n' || t[i] == '\r') {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return {};
            out += ConvertLineU32(line, style);
            line.clear();
            if (i == n)
                break;
            if (t[i] == '\r' && i + 1 < n && t[i + 1] == '\n')
                ++i;
            out.push_back('\n');
        } else {
            line.push_back(t[i]);
        }
    }
    return FromU32(out);
}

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
