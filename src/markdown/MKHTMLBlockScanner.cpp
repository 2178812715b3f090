/*
 * Decides whether a line of Markdown opens an HTML block, and which of seven kinds, and whether a
 * line holds the end marker of a kind. IsHtmlBlockStart tells kinds 1 to 6 from the first
 * characters after the '<', while IsHtmlBlockType7Start needs a complete tag and has it read by
 * FindOpenTag or FindClosingTag. Both put the kind into the caller's Result and only read the
 * parser's current line. Positions are indices into the line's 32-bit characters, and the tag
 * scanners return the index after the '>' or 0 for no match.
 */
#include "markdown/MKParser.h"
#include <QSet>

namespace DozevazaDed {

namespace {
bool IsSpaceOrTab(char32_t c) { return c == U' ' || c == U'\t'; }

// The names are kept in upper case, so a lookup has to convert its name first, as
// IsHTMLBlockTagName does.
const QSet<QString>& TagNames()
{
    // Built on the first call and shared by later ones; the initialization of a local static is
    // thread-safe in C++.
    static const QSet<QString> names = [] {
        const char* list[] = {"ADDRESS", "ARTICLE", "ASIDE", "BASE", "BASEFONT", "BLOCKQUOTE", "BODY", "CAPTION",
                              "CENTER", "COL", "COLGROUP", "DD", "DETAILS", "DIALOG", "DIR", "DIV", "DL", "DT",
                              "FIELDSET", "FIGCAPTION", "FIGURE", "FOOTER", "FORM", "FRAME", "FRAMESET", "H1", "H2",
                              "H3", "H4", "H5", "H6", "HEAD", "HEADER", "HR", "HTML", "IFRAME", "LEGEND", "LI", "LINK",
                              "MAIN", "MENU", "MENUITEM", "NAV", "NOFRAMES", "OL", "OPTGROUP", "OPTION", "P", "PARAM",
                              "SECTION", "SOURCE", "SUMMARY", "TABLE", "TBODY", "TD", "TFOOT", "TH", "THEAD", "TITLE",
                              "TR", "TRACK", "UL"};
        QSet<QString> s;
        for (const char* n : list) s.insert(QString::fromLatin1(n));
        return s;
    }();
    return names;
}

// These three names are absent from TagNames: they open kind 1, which ends at a closing tag, and
// must not be taken for kind 6.
bool IsRawTextName(const QString& name)
{
    return name.compare(QLatin1String("pre"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0;
}

// Whether the line holds marker (ASCII) from character index start on, ignoring case.
bool ContainsFrom(const TextLine& line, qint64 start, QLatin1String marker)
{
    std::u32string_view c = line.Characters;
    const qint64 n = static_cast<qint64>(c.size());
    const qint64 m = marker.size();
    // A start at or past the end finds nothing, and an empty marker counts as not found rather
    // than as found everywhere.
    if (start < 0 || start >= n || m == 0) return false;
    auto lower = [](char32_t x) { return (x >= U'A' && x <= U'Z') ? x + 32 : x; };
    // The bound keeps the whole marker inside the line: with 10 characters and the 6 of "</pre>",
    // i runs from 0 to 4.
    for (qint64 i = start; i + m <= n; ++i) {
        qint64 k = 0;
        while (k < m && lower(c[static_cast<size_t>(i + k)]) == lower(char32_t(marker[k].unicode()))) ++k;
        if (k == m) return true;
    }
    return false;
}

// Cursor helpers over one line: position p, current character c (0 past the end).
struct Cursor {
    std::u32string_view C;
    // The last valid index, not the length; it is -1 for an empty line.
    qint64 L;
    qint64 p;
    char32_t c;
    // Has to follow every change of p, because the scanning loops test c and not the line itself.
    void Load() { c = (p >= 0 && p <= L) ? C[static_cast<size_t>(p)] : 0; }
    // Stops on the last character even if that is a blank, so p never passes L here. The result
    // tells whether at least one blank was passed, which FindOpenTag needs to separate attributes.
    bool SkipWhitespace()
    {
        bool moved = false;
        while (IsSpaceOrTab(c) && p < L) {
            ++p;
            Load();
            moved = true;
        }
        return moved;
    }
    // Like SkipWhitespace, this leaves the last character of the line unconsumed even when pred
    // accepts it. Callers therefore look at c afterwards to learn why the run ended.
    template <typename Pred>
    bool MatchWhile(Pred pred)
    {
        bool moved = false;
        while (p < L && pred(c)) {
            ++p;
            Load();
            moved = true;
        }
        return moved;
    }
};

// Moves p just past the name, or leaves it alone and returns an empty string when no letter stands
// there. The caller must pass a p that is not negative.
QString GetHtmlTagName(std::u32string_view C, qint64& p)
{
    const qint64 L = static_cast<qint64>(C.size()) - 1;
    if (p > L || !StringExtensions::IsASCIILetter(C[static_cast<size_t>(p)])) return {};
    std::u32string name;
    while (p <= L) {
        const char32_t c = C[static_cast<size_t>(p)];
        if (!StringExtensions::IsASCIILetterOrDigit(c) && c != U'-') break;
        name.push_back(c);
        ++p;
    }
    return StringExtensions::FromCodePoints(name);
}
} // namespace

bool IsHTMLBlockTagName(const QString& name)
{
    return TagNames().contains(name.toUpper());
}

namespace MKHTMLBlockScanner {

// Each of the three closing tags ends the block, whichever of the names opened it.
bool IsHtmlBlockType1End(const TextLine& line, qint64 start)
{
    return ContainsFrom(line, start, QLatin1String("</pre>")) || ContainsFrom(line, start, QLatin1String("</style>")) ||
           ContainsFrom(line, start, QLatin1String("</script>"));
}
bool IsHtmlBlockType2End(const TextLine& line, qint64 start) { return ContainsFrom(line, start, QLatin1String("-->")); }
bool IsHtmlBlockType3End(const TextLine& line, qint64 start) { return ContainsFrom(line, start, QLatin1String("?>")); }
bool IsHtmlBlockType4End(const TextLine& line, qint64 start) { return ContainsFrom(line, start, QLatin1String(">")); }
bool IsHtmlBlockType5End(const TextLine& line, qint64 start) { return ContainsFrom(line, start, QLatin1String("]]>")); }

// Takes the index after the '<' and returns the index after the tag's '>', or 0 if the line holds
// no complete open tag there. For <a href="x"> with p = 1 the result is 12. The name stays filled
// in on failures that come after it was read.
qint64 FindOpenTag(const TextLine& line, qint64 p, QString& name, bool excludeRawTextNames)
{
    name.clear();
    std::u32string_view C = line.Characters;
    const qint64 L = line.Length() - 1;
    // Two characters are the minimum from p on: one letter and the closing '>'.
    if (L < p + 1 || p < 0) return 0;
    if (!StringExtensions::IsASCIILetter(C[static_cast<size_t>(p)])) return 0;
    name = GetHtmlTagName(C, p);
    if (L < p || name.isEmpty()) return 0;
    if (excludeRawTextNames && IsRawTextName(name)) return 0;
    Cursor cur{C, L, p, 0};
    cur.Load();
    // True while an attribute name has been read that may still get a value. It makes a '='
    // without a name fail, and also a second '=' as in b=c=d.
    bool named = false;
    while (true) {
        if (cur.p > L) return 0;
        const bool spaced = cur.SkipWhitespace();
        if (cur.c == U'>') return cur.p + 1;
        // A slash counts only directly before the '>', so the result skips two characters.
        if (cur.c == U'/') return (cur.p + 1 <= L && C[static_cast<size_t>(cur.p + 1)] == U'>') ? cur.p + 2 : 0;
        if (cur.c != U'=') {
            // An attribute needs a blank before it: in <a b="c"d> the d follows the quote directly
            // and the tag is refused.
            if (!spaced) return 0;
            if (!cur.MatchWhile([](char32_t c) { return StringExtensions::IsASCIILetter(c) || c == U'_' || c == U':'; }))
                return 0;
            cur.MatchWhile([](char32_t c) {
                return StringExtensions::IsASCIILetterOrDigit(c) || c == U'_' || c == U':' || c == U'.' || c == U'-';
            });
            named = true;
            // Going round again skips blanks before a '=', and lets an attribute without a value
            // be followed by the next one or by the end of the tag.
            continue;
        }
        if (!named || cur.p >= L) return 0;
        ++cur.p;
        cur.Load();
        cur.SkipWhitespace();
        if (cur.c == U'"' || cur.c == U'\'') {
            const char32_t quote = cur.c;
            ++cur.p;
            if (cur.p > L) return 0;
            cur.Load();
            // Stops at the closing quote or on the last character, so the next line must check
            // which it was and that something follows the quote. An empty value passes.
            cur.MatchWhile([quote](char32_t c) { return c != quote; });
            if (cur.c != quote || cur.p >= L) return 0;
            ++cur.p;
            cur.Load();
        } else {
            // An unquoted value needs at least one character. A slash belongs to it, so in <a
            // b=c/> the value is "c/" and the '>' then ends the tag.
            if (!cur.MatchWhile([](char32_t c) {
                    return c != U'"' && c != U'\'' && c != U'=' && c != U'<' && c != U'>' && c != U'`' && c != U' ' &&
                           c != U'\n';
                }))
                return 0;
        }
        named = false;
    }
}

// Takes the index after the "</" and allows only blanks between name and '>'. For "</div >" with p
// = 2 the name ends at 5, the '>' is at 6 and the result is 7.
qint64 FindClosingTag(const TextLine& line, qint64 p, QString& name)
{
    name.clear();
    std::u32string_view C = line.Characters;
    const qint64 L = line.Length() - 1;
    if (L < p + 1 || p < 0) return 0;
    if (!StringExtensions::IsASCIILetter(C[static_cast<size_t>(p)])) return 0;
    name = GetHtmlTagName(C, p);
    if (L < p || name.isEmpty()) return 0;
    Cursor cur{C, L, p, 0};
    cur.Load();
    cur.SkipWhitespace();
    if (L < cur.p || cur.c != U'>') return 0;
    return cur.p + 1;
}

} // namespace MKHTMLBlockScanner

bool MKParser::IsHtmlBlockStart(qint64 p, Result& result) const
{
    // Cleared first, so a failed test never leaves the kind of an earlier call behind.
    result = Result();
    std::u32string_view chars = mCurrentLine->Characters;
    const qint64 last = mCharsLastIndex;
    auto at = [&](qint64 i) { return chars[static_cast<size_t>(i)]; };
    if (p < 0 || last < p + 1 || at(p) != U'<') return false;
    const char32_t c = at(p + 1);
    qint64 kind = 0;
    if (c == U'!') {
        if (p + 2 > last) return false;
        const char32_t d = at(p + 2);
        if (d == U'-') {
            if (p + 3 <= last && at(p + 3) == U'-') kind = 2;
        } else if (d == U'[') {
            // The seven characters of the marker occupy p + 2 to p + 8, so p + 8 must exist before
            // they are cut out.
            if (p + 8 <= last &&
                StringExtensions::IsExactly(StringExtensions::MiddleCharacters(chars, p + 2, 7), {QStringLiteral("[CDATA[")}))
                kind = 5;
        } else if (StringExtensions::IsUppercaseASCIICharacter(d)) {
            kind = 4;
        }
    } else if (c == U'?') {
        kind = 3;
    } else {
        const bool closing = c == U'/';
        qint64 i = closing ? p + 2 : p + 1;
        if (i > last) return false;
        std::u32string name;
        // The longest listed names, such as BLOCKQUOTE, have 10 characters. Reading up to 11 is
        // enough to see that a name is too long, and a name cut off there matches nothing.
        while (i <= last && name.size() < 11) {
            const char32_t ch = at(i);
            // The digits are let in for H1 to H6. A hyphen ends the name, so <p-x> is read as "p"
            // and then fails because '-' may not follow it.
            if (!StringExtensions::IsASCIILetter(ch) && !(ch >= U'1' && ch <= U'6')) break;
            name.push_back(ch);
            ++i;
        }
        const QString tag = StringExtensions::FromCodePoints(name);
        const bool raw = IsRawTextName(tag);
        if (!raw && !IsHTMLBlockTagName(tag)) return false;
        const char32_t f = i <= last ? at(i) : 0;
        if (raw) {
            // A closing tag of these names opens no block here, though IsHtmlBlockType7Start
            // accepts one that stands alone on the line.
            if (closing) return false;
            if (IsMarkdownWhitespace(f) || f == U'>') kind = 1;
        } else if (IsMarkdownWhitespace(f) || f == U'>' || (f == U'/' && i + 1 <= last && at(i + 1) == U'>')) {
            kind = 6;
        }
    }
    if (kind == 0) return false;
    result.Type = kind;
    return true;
}

// Accepts a complete open or closing tag with nothing but blanks after it. The list of block names
// is not consulted, so a lone <div> passes here too, although IsHtmlBlockStart reports it as kind
// 6.
bool MKParser::IsHtmlBlockType7Start(qint64 p, Result& result) const
{
    result = Result();
    std::u32string_view C = mCurrentLine->Characters;
    const qint64 L = mCharsLastIndex;
    if (p < 0 || L < p + 2 || C[static_cast<size_t>(p)] != U'<') return false;
    QString name;
    qint64 end = 0;
    if (C[static_cast<size_t>(p + 1)] == U'/') {
        end = MKHTMLBlockScanner::FindClosingTag(*mCurrentLine, p + 2, name);
    } else {
        end = MKHTMLBlockScanner::FindOpenTag(*mCurrentLine, p + 1, name, true);
        if (IsRawTextName(name)) return false;
    }
    if (end == 0) return false;
    // For <b> at index 0, end is 3: two blanks after it are fine, a word after it is not.
    for (qint64 i = end; i <= L; ++i)
        if (!IsSpaceOrTab(C[static_cast<size_t>(i)])) return false;
    result.Type = 7;
    return true;
}

bool MKParser::IsCorrectHtmlBlockEnd(MKHTMLBlockTypes type, const TextLine& line, qint64 start)
{
    switch (type) {
    case MKHTMLBlockTypes::Type1: return MKHTMLBlockScanner::IsHtmlBlockType1End(line, start);
    case MKHTMLBlockTypes::Type2: return MKHTMLBlockScanner::IsHtmlBlockType2End(line, start);
    case MKHTMLBlockTypes::Type3: return MKHTMLBlockScanner::IsHtmlBlockType3End(line, start);
    case MKHTMLBlockTypes::Type4: return MKHTMLBlockScanner::IsHtmlBlockType4End(line, start);
    case MKHTMLBlockTypes::Type5: return MKHTMLBlockScanner::IsHtmlBlockType5End(line, start);
    // The remaining types have no end marker, so no text in a line ends them through this method.
    default: return false;
    }
}

} // namespace DozevazaDed
