/*
 * Recognises what may follow a "<" in inline text: a URI or e-mail autolink, an open or closing
 * tag, a comment, a CDATA section, a declaration or a processing instruction. The scanners are
 * plain functions over the character array and keep no state of their own. The two tag scanners
 * read the name first and then move an index and the character at that index together through
 * small cursor helpers built on one shared loop. Scans that look for a distant terminator record a
 * failed search in the caller's memo, so a later scan starting at or beyond that point gives up at
 * once; without a memo the results are the same, just slower to reach.
 */
#include "markdown/MKInlineHTMLScanner.h"

namespace DozevazaDed::MKInlineHTMLScanner {

namespace {

using namespace StringExtensions;

// Values of chars[from..to] joined; line endings add nothing.
QString JoinValues(const MKCharacterArray& chars, qint64 from, qint64 to) {
    std::u32string s;
    // The clamp matters when to is below from: a negative count cast to size_t would ask for an
    // enormous reservation. Such a range gives an empty string.
    s.reserve(static_cast<size_t>(std::max<qint64>(0, to - from + 1)));
    for (qint64 i = from; i <= to; ++i)
        if (!chars[i].IsLineEnding())
            s.push_back(chars[i].Value);
    return FromCodePoints(s);
}

bool IsSchemeCharacter(char32_t c) { return IsASCIILetterOrDigit(c) || c == U'+' || c == U'.' || c == U'-'; }

// Space, tab or line ending (the empty value).
bool IsTagWhitespace(char32_t c) { return c == U' ' || c == U'\t' || c == 0; }

bool IsOneOf(char32_t c, std::initializer_list<char32_t> set) {
    for (char32_t s : set)
        if (c == s)
            return true;
    return false;
}

char32_t Upper(char32_t c) { return (c >= U'a' && c <= U'z') ? c - 32 : c; }

} // namespace

bool IsEmailPartOneCharacter(char32_t c) {
    if (IsASCIILetterOrDigit(c))
        return true;
    switch (c) {
    case U'.': case U'!': case U'#': case U'$': case U'%': case U'&': case U'\'': case U'*': case U'+':
    case U'/': case U'=': case U'?': case U'^': case U'_': case U'`': case U'{': case U'|': case U'}':
    case U'~': case U'-':
        return true;
    default:
        return false;
    }
}

// Returns the index just past the scheme, not past a ":"; the caller checks for that. For "http:"
// at 0 it returns 4. A scheme has at least two characters, the first a letter, and the loop adds
// at most 30 more, so it stops at start + 32 whatever follows. A longer name then fails in the
// caller, which finds no ":" there.
qint64 ScanLinkScheme(const MKCharacterArray& chars, qint64 start) {
    const qint64 last = chars.LastIndex();
    if (last < start + 1)
        return 0;
    if (!IsASCIILetter(chars[start].Value) || !IsSchemeCharacter(chars[start + 1].Value))
        return 0;
    qint64 p = start + 2;
    qint64 n = 1;
    while (p <= last && n <= 30) {
        if (!IsSchemeCharacter(chars[p].Value))
            return p;
        ++p;
        ++n;
    }
    return p;
}

qint64 ScanAutoLink(const MKCharacterArray& chars, qint64 start, QString& uri) {
    uri.clear();
    const qint64 last = chars.LastIndex();
    // The shortest form that can match is four characters, such as "ab:>".
    if (last < start + 3)
        return 0;
    const qint64 p = ScanLinkScheme(chars, start);
    // A ":" on the last index leaves no room for the closing ">", hence p >= last and not p >
    // last.
    if (p == 0 || p >= last || chars[p].Value != U':')
        return 0;
    for (qint64 q = p + 1; q <= last; ++q) {
        const MKCharacter& c = chars[q];
        if (c.Value == U'>') {
            // The scheme and its ":" belong to the URI, so "ab:>" gives "ab:" with nothing after
            // the colon.
            uri = JoinValues(chars, start, q - 1);
            return q + 1;
        }
        if (IsMarkdownWhitespace(c, false) || c.Value == U'<')
            return 0;
    }
    return 0;
}

// Returns a count, not a position. start + n never passes last, because n grows only while it is
// below last, so reading the character before testing the bound stays inside the array. The
// character on the last index is left uncounted even if it would match.
qint64 MatchASCIILetterOrDigitOrHyphen(const MKCharacterArray& chars, qint64 start, qint64 max) {
    const qint64 last = chars.LastIndex();
    if (start > last)
        return 0;
    qint64 n = 0;
    while (IsASCIILetterOrDigitOrHyphen(chars[start + n].Value) && start + n < last && n < max)
        ++n;
    return n;
}

qint64 ScanEmailLink(const MKCharacterArray& chars, qint64 start, QString& address) {
    address.clear();
    const qint64 last = chars.LastIndex();
    qint64 q = start;
    // A domain label: a letter or digit, then up to 62 letters, digits or hyphens.
    auto readLabel = [&]() -> bool {
        if (q > last || !IsASCIILetterOrDigit(chars[q].Value))
            return false;
        ++q;
        if (q > last)
            return false;
        // With the first letter or digit already taken, 62 more make a label of at most 63
        // characters. A longer label stops on a character that is neither "." nor ">", which the
        // callers of the lambda refuse.
        q += MatchASCIILetterOrDigitOrHyphen(chars, q, 62);
        return q <= last;
    };
    while (q < last && IsEmailPartOneCharacter(chars[q].Value))
        ++q;
    if (q == start || q > last || chars[q].Value != U'@')
        return 0;
    ++q;
    if (q > last || !readLabel() || chars[q].Value != U'.')
        return 0;
    for (;;) {
        ++q; // past the "."
        if (q > last || !readLabel())
            return 0;
        const char32_t c = chars[q].Value;
        if (c == U'>') {
            address = JoinValues(chars, start, q - 1);
            return q + 1;
        }
        if (c != U'.')
            return 0;
    }
}

// Moves position past the name and keeps the letters' case. Without a letter at position it
// returns an empty string and leaves position alone. A name that reaches the end of the array
// leaves position at last + 1, so callers must test it before reading there.
QString GetHtmlTagName(const MKCharacterArray& chars, qint64& position) {
    const qint64 last = chars.LastIndex();
    if (position > last || !IsASCIILetter(chars[position].Value))
        return QString();
    std::u32string name;
    while (position <= last) {
        const char32_t c = chars[position].Value;
        if (!IsASCIILetter(c) && !IsDigit(c) && c != U'-')
            break;
        name.push_back(c);
        ++position;
    }
    return FromCodePoints(name);
}

namespace {

// Shared loop of the cursor helpers. On entry current must be the value at position; both then
// move together, so the caller can go on testing current without reading the array. The result
// tells whether at least one character was passed, which is how callers require a non-empty match.
template <typename Test>
bool Advance(const MKCharacterArray& chars, qint64& position, char32_t& current, Test test) {
    const qint64 last = chars.LastIndex();
    bool moved = false;
    while (position < last && test(current)) {
        ++position;
        current = chars[position].Value;
        moved = true;
    }
    return moved;
}

} // namespace

bool SkipWhitespace(const MKCharacterArray& chars, qint64& position, char32_t& current) {
    return Advance(chars, position, current, IsTagWhitespace);
}

bool MatchAnythingExcept(const MKCharacterArray& chars, qint64& position, char32_t& current, char32_t stop) {
    return Advance(chars, position, current, [stop](char32_t c) { return c != stop; });
}

bool MatchAnythingExceptInvalidAndWhitespace(const MKCharacterArray& chars, qint64& position, char32_t& current,
                                             std::initializer_list<char32_t> invalid) {
    return Advance(chars, position, current,
                   [invalid](char32_t c) { return c != U' ' && c != 0 && !IsOneOf(c, invalid); });
}

bool MatchASCIILetterOrDigit(const MKCharacterArray& chars, qint64& position, char32_t& current,
                             std::initializer_list<char32_t> extra) {
    return Advance(chars, position, current,
                   [extra](char32_t c) { return IsASCIILetterOrDigit(c) || IsOneOf(c, extra); });
}

bool MatchASCIILetterOrValidCharacter(const MKCharacterArray& chars, qint64& position, char32_t& current,
                                      std::initializer_list<char32_t> extra) {
    return Advance(chars, position, current, [extra](char32_t c) { return IsASCIILetter(c) || IsOneOf(c, extra); });
}

// Each turn of the loop skips whitespace and then handles one thing: the tag's end, an attribute's
// "=" with its value, or an attribute name. For `a href="x">` at 0 the name ends at 1, href ends
// at the "=" on 6, the value's closing quote is on 9, and the ">" on 10 gives 11. tagName may hold
// the name even when the result is 0.
qint64 FindOpenTag(const MKCharacterArray& chars, qint64 start, QString& tagName, MKInlineHTMLScanMemo* memo) {
    tagName.clear();
    const qint64 last = chars.LastIndex();
    if (last < start + 1 || !IsASCIILetter(chars[start].Value))
        return 0;
    qint64 pos = start;
    tagName = GetHtmlTagName(chars, pos);
    if (pos > last)
        return 0;
    char32_t cur = chars[pos].Value;
    bool afterName = false;
    for (;;) {
        const bool skipped = SkipWhitespace(chars, pos, cur);
        if (cur == U'>')
            return pos + 1;
        // A "/" is accepted directly before the ">" and nowhere else between attributes: "br/>"
        // ends two past the slash, while "br/ >" is no tag.
        if (cur == U'/')
            return (pos + 1 <= last && chars[pos + 1].Value == U'>') ? pos + 2 : 0;
        if (cur == U'=') {
            // A value needs a name before it. afterName stays true across the whitespace skipped
            // above, so "a b = c>" is accepted, but it is cleared after a value, so a second "="
            // fails.
            if (!afterName || pos >= last)
                return 0;
            ++pos;
            cur = chars[pos].Value;
            SkipWhitespace(chars, pos, cur);
            if (cur == U'\'' || cur == U'"') {
                const char32_t quote = cur;
                const int q = quote == U'"' ? 0 : 1;
                ++pos;
                if (pos > last)
                    return 0;
                // A search for this quote character has already failed from NoQuoteFrom or an
                // earlier point, so starting at or after it cannot succeed. The two quote
                // characters have separate slots because one may be present where the other is
                // missing.
                if (memo && memo->NoQuoteFrom[q] >= 0 && pos >= memo->NoQuoteFrom[q])
                    return 0;
                const qint64 from = pos;
                cur = chars[pos].Value;
                // The result is ignored on purpose of the grammar: an empty quoted value moves
                // nothing and is still a value. What counts is whether the cursor ends on the
                // quote.
                MatchAnythingExcept(chars, pos, cur, quote);
                if (cur != quote || pos >= last) {
                    // Every later search for this quote fails as well.
                    if (memo && (memo->NoQuoteFrom[q] < 0 || from < memo->NoQuoteFrom[q]))
                        memo->NoQuoteFrom[q] = from;
                    return 0;
                }
                ++pos;
                cur = chars[pos].Value;
            } else if (!MatchAnythingExceptInvalidAndWhitespace(chars, pos, cur,
                                                                {U'"', U'\'', U'=', U'<', U'>', U'`'})) {
                // An unquoted value must have at least one character, so "a b=>" is refused.
                return 0;
            }
            afterName = false;
            continue;
        }
        // An attribute name, which needs whitespace before it.
        if (!skipped || !MatchASCIILetterOrValidCharacter(chars, pos, cur, {U'_', U':'}))
            return 0;
        // One letter is a complete attribute name, so it does not matter whether this call moves.
        // Digits, "." and "-" are allowed here but not as the first character.
        MatchASCIILetterOrDigit(chars, pos, cur, {U'_', U':', U'.', U'-'});
        afterName = true;
    }
}

// A closing tag holds a name, optional whitespace and the ">"; attributes make it fail. "b >" at 0
// gives 3, while "b x>" gives 0.
qint64 FindClosingTag(const MKCharacterArray& chars, qint64 start, QString& tagName) {
    tagName.clear();
    const qint64 last = chars.LastIndex();
    if (last < start + 1 || !IsASCIILetter(chars[start].Value))
        return 0;
    qint64 pos = start;
    tagName = GetHtmlTagName(chars, pos);
    if (pos > last)
        return 0;
    char32_t cur = chars[pos].Value;
    SkipWhitespace(chars, pos, cur);
    return cur == U'>' ? pos + 1 : 0;
}

// The character at pos picks the form: "-" a comment, "[" a CDATA section, an upper-case letter a
// declaration. Once a form is picked, its failure is final and no other form is tried.
qint64 ScanDeclarationCommentOrCData(const MKCharacterArray& chars, qint64 pos, MKInlineHTMLScanMemo* memo) {
    const qint64 last = chars.LastIndex();
    if (last < pos + 3)
        return 0;
    auto at = [&chars](qint64 i) { return chars[i].Value; };
    const char32_t first = at(pos);

    if (first == U'-') {
        // Text that starts with ">" or "->" is refused before the search, so "<!-->" and "<!--->"
        // are not comments. "<!---->" passes, and its last two hyphens close it.
        if (at(pos + 1) != U'-' || at(pos + 2) == U'>')
            return 0;
        if (at(pos + 2) == U'-' && at(pos + 3) == U'>')
            return 0;
        const qint64 from = pos + 2;
        if (memo && memo->NoCommentEndFrom >= 0 && from >= memo->NoCommentEndFrom)
            return 0;
        for (qint64 p = from; p <= last; ++p) {
            // The first "--" in the text decides: followed by ">" it closes the comment, followed
            // by something else it makes the whole comment fail. That second failure is not put in
            // the memo, since a later start may lie beyond this "--" and succeed.
            if (at(p) == U'-' && p + 2 <= last && at(p + 1) == U'-')
                return at(p + 2) == U'>' ? p + 3 : 0;
        }
        if (memo)
            memo->NoCommentEndFrom = memo->NoCommentEndFrom < 0 ? from : std::min(from, memo->NoCommentEndFrom);
        return 0;
    }

    if (first == U'[') {
        // "[CDATA[" and "]]>" take ten characters together, pos to pos + 9, so the keyword test
        // below stays inside the array.
        if (last < pos + 9)
            return 0;
        static const char32_t keyword[] = {U'C', U'D', U'A', U'T', U'A', U'['};
        for (int i = 0; i < 6; ++i)
            if (Upper(at(pos + 1 + i)) != keyword[i])
                return 0;
        // This is the keyword's own "[", which cannot begin "]]>", so the search may start on it.
        const qint64 from = pos + 6;
        if (memo && memo->NoCDataEndFrom >= 0 && from >= memo->NoCDataEndFrom)
            return 0;
        for (qint64 p = from; p <= last; ++p) {
            if (at(p) == U']' && p + 2 <= last && at(p + 1) == U']' && at(p + 2) == U'>')
                return p + 3;
        }
        if (memo)
            memo->NoCDataEndFrom = memo->NoCDataEndFrom < 0 ? from : std::min(from, memo->NoCDataEndFrom);
        return 0;
    }

    // Declaration: upper-case name, whitespace, text, ">".
    if (!IsUppercaseASCIILetter(first))
        return 0;
    qint64 p = pos + 1;
    while (p <= last && IsUppercaseASCIILetter(at(p)))
        ++p;
    if (p > last || !IsMarkdownWhitespace(chars[p], false))
        return 0;
    while (p <= last && IsMarkdownWhitespace(chars[p], false))
        ++p;
    // At least one character of text must follow the whitespace, and it may not be ">". It is not
    // searched again: from starts just after it. In "DOCTYPE html>" at 0 the text starts at 8, the
    // search at 9, and the ">" on 12 gives 13.
    if (p >= last || at(p) == U'>')
        return 0;
    const qint64 from = p + 1;
    if (memo && memo->NoDeclarationEndFrom >= 0 && from >= memo->NoDeclarationEndFrom)
        return 0;
    for (qint64 q = from; q <= last; ++q)
        if (at(q) == U'>')
            return q + 1;
    if (memo)
        memo->NoDeclarationEndFrom =
            memo->NoDeclarationEndFrom < 0 ? from : std::min(from, memo->NoDeclarationEndFrom);
    return 0;
}

qint64 ScanProcessingInstruction(const MKCharacterArray& chars, qint64 pos, MKInlineHTMLScanMemo* memo) {
    const qint64 last = chars.LastIndex();
    if (last < pos + 1)
        return 0;
    // The memo is keyed by pos because the search starts there. Stopping the loop below last keeps
    // the look at p + 1 in bounds; "x?>" at 0 matches on 1 and gives 3.
    if (memo && memo->NoPIEndFrom >= 0 && pos >= memo->NoPIEndFrom)
        return 0;
    // Like a comment, the text may run over line endings up to the first "?>".
    for (qint64 p = pos; p < last; ++p)
        if (chars[p].Value == U'?' && chars[p + 1].Value == U'>')
            return p + 2;
    if (memo)
        memo->NoPIEndFrom = memo->NoPIEndFrom < 0 ? pos : std::min(pos, memo->NoPIEndFrom);
    return 0;
}

} // namespace DozevazaDed::MKInlineHTMLScanner
