/*
 * Replaces character references and backslash escapes in Markdown text with the characters they
 * stand for. MatchCharacterReference reads one reference at a given position, looking names up in
 * a table built on first use; ReplaceEntities and ResolveReferencesAndEscapes scan the text and
 * call it at each candidate ampersand. Unescape handles backslashes alone. Chaining
 * ReplaceEntities and Unescape is not the same as the combined pass: "&#92;*" would first become
 * "\*" and then lose its backslash.
 */
#include "markdown/CharacterReferences.h"
#include "markdown/CharacterReferencesData.h"

#include <vector>

namespace DozevazaDed {

namespace {

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

void AppendCodePoint(QString& out, char32_t cp) {
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    // A code point above U+FFFF takes two UTF-16 units: U+1F600 becomes D83D DE00.
    if (cp > 0xFFFF) {
        out.append(QChar(QChar::highSurrogate(cp)));
        out.append(QChar(QChar::lowSurrogate(cp)));
    } else {
        out.append(QChar(static_cast<char16_t>(cp)));
    }
}

} // namespace

const CaseSensitiveDictionary& CharacterReferences() {
    static const CaseSensitiveDictionary table = [] {
        std::vector<Pair> pairs;
        pairs.reserve(kNamedCharacterReferenceCount);
        for (std::size_t i = 0; i < kNamedCharacterReferenceCount; ++i) {
            const NamedCharacterReference& r = kNamedCharacterReferences[i];
            QString replacement;
            AppendCodePoint(replacement, r.First);
            if (r.Second != 0)
                AppendCodePoint(replacement, r.Second);
            pairs.emplace_back(QString::fromLatin1(r.Name), replacement);
        }
        // Case-sensitive, because names such as "Auml" and "auml" stand for different characters.
        return CaseSensitiveDictionary(true, pairs);
    }();
    return table;
}

const CaseSensitiveDictionary& EscapableCharacters() {
    static const CaseSensitiveDictionary set = [] {
        std::vector<Pair> pairs;
        // Used as a set: the keys matter and the values stay invalid variants.
        auto add = [&pairs](char32_t c) { pairs.emplace_back(QString(QChar(static_cast<char16_t>(c))), QVariant()); };
        for (char32_t c = 0x21; c <= 0x2F; ++c) {
            add(c);
            if (c == 0x2F)
                add(0x5C); // the backslash follows the solidus
        }
        for (char32_t c = 0x3A; c <= 0x40; ++c)
            add(c);
        // The backslash, 0x5C, was added after the solidus, so it is skipped here. The ranges give
        // 15 + 1 + 7 + 5 + 4 = 32 characters.
        for (char32_t c = 0x5B; c <= 0x60; ++c)
            if (c != 0x5C)
                add(c);
        for (char32_t c = 0x7B; c <= 0x7E; ++c)
            add(c);
        return CaseSensitiveDictionary(true, pairs);
    }();
    return set;
}

bool IsEscapable(const QString& s) {
    return s.size() == 1 && IsEscapable(static_cast<char32_t>(s.at(0).unicode()));
}

qsizetype MatchCharacterReference(const QString& text, qsizetype p, QString& out) {
    const qsizetype last = text.size() - 1;
    if (p >= last || text.at(p) != u'&')
        return 0;
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t next = s[p + 1];
    if (next == u'#') {
        if (p + 2 > last)
            return 0;
        const char16_t kind = s[p + 2];
        if (kind == u'x' || kind == u'X') {
            char32_t value = 0;
            int digits = 0;
            // Six digits fill p + 3 to p + 8, which leaves p + 9 as the last place for the
            // semicolon. The value therefore stays within 0xFFFFFF and cannot overflow.
            const qsizetype end = std::min(last, p + 9);
            for (qsizetype q = p + 3; q <= end; ++q) {
                if (s[q] == u';') {
                    if (digits == 0)
                        return 0;
                    // out is written only once the semicolon is found, so a failed match leaves it
                    // untouched; the callers rely on this. For "&#x1F600;" the semicolon is at p +
                    // 8 and 9 units are consumed.
                    AppendCodePoint(out, value);
                    return q - p + 1;
                }
                const int h = HexValue(s[q]);
                if (h < 0)
                    return 0;
                value = value * 16 + static_cast<char32_t>(h);
                ++digits;
            }
            return 0;
        }
        if (IsAsciiDigit(kind)) {
            char32_t value = 0;
            // Digits fill p + 2 to p + 7 at most, with the semicolon no later than p + 8. The
            // first digit was checked above, so no count is needed to rule out an empty number.
            const qsizetype end = std::min(last, p + 8);
            for (qsizetype q = p + 2; q <= end; ++q) {
                if (s[q] == u';') {
                    AppendCodePoint(out, value);
                    return q - p + 1;
                }
                if (!IsAsciiDigit(s[q]))
                    return 0;
                value = value * 10 + static_cast<char32_t>(s[q] - u'0');
            }
            return 0;
        }
        return 0;
    }
    if (!IsAsciiAlnum(next))
        return 0;
    // A name of 1 to 30 letters and digits, then ";".
    const qsizetype end = std::min(last, p + 31);
    // The name must end in a semicolon within this range; any other character that is not a letter
    // or digit ends the attempt.
    for (qsizetype q = p + 1; q <= end; ++q) {
        if (s[q] == u';') {
            const QString name = text.mid(p + 1, q - p - 1);
            if (const QVariant* v = CharacterReferences().Find(name)) {
                out.append(v->toString());
                return q - p + 1;
            }
            return 0;
        }
        if (!IsAsciiAlnum(s[q]))
            return 0;
    }
    return 0;
}

QString ReplaceEntities(const QString& text) {
    if (!text.contains(u'&') || !text.contains(u';'))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype backslashes = 0; // run of source backslashes just before i
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        // An even run consists of escaped backslashes, which leaves the ampersand free. The
        // backslashes themselves stay in the output for Unescape to handle.
        if (c == u'&' && backslashes % 2 == 0) {
            if (const qsizetype used = MatchCharacterReference(text, i, out)) {
                i += used;
                // A backslash produced by a reference does not count as a source backslash:
                // "&#92;&amp;" gives "\&".
                backslashes = 0;
                continue;
            }
        }
        backslashes = (c == u'\\') ? backslashes + 1 : 0;
        out.append(c);
        ++i;
    }
    return out;
}

void Unescape(QString& text) {
    if (!text.contains(u'\\'))
        return;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // Both characters are consumed together, so an escaped backslash cannot escape what
        // follows: "\\*" gives "\*". A backslash at the end or before a letter stays.
        if (c == u'\\' && i + 1 < n && IsEscapable(static_cast<char32_t>(text.at(i + 1).unicode()))) {
            out.append(text.at(i + 1));
            ++i;
            continue;
        }
        out.append(c);
    }
    text = out;
}

QString ResolveReferencesAndEscapes(const QString& text) {
    const bool hasBackslash = text.contains(u'\\');
    const bool hasReference = text.contains(u'&') && text.contains(u';');
    if (!hasBackslash && !hasReference)
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    const QStringView view(text);
    qsizetype plain = 0; // start of the characters not yet copied
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < n && IsEscapable(static_cast<char32_t>(text.at(i + 1).unicode()))) {
            out.append(view.mid(plain, i - plain));
            out.append(text.at(i + 1));
            // Stepping over the pair keeps an escaped ampersand from being tried as a reference,
            // so no backslash run has to be counted here.
            i += 2;
            plain = i;
            continue;
        }
        if (c == u'&' && hasReference) {
            // The pending plain text has to go out first, because a match appends its replacement
            // directly to out. If the match fails, plain stays at the ampersand, which is then
            // copied with the next run: "a& b;" goes out as "a" and "& b;".
            out.append(view.mid(plain, i - plain));
            plain = i;
            if (const qsizetype used = MatchCharacterReference(text, i, out)) {
                i += used;
                plain = i;
                continue;
            }
        }
        ++i;
    }
    // Copies what follows the last replacement.
    out.append(view.mid(plain, n - plain));
    return out;
}

} // namespace DozevazaDed
