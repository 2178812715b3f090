#pragma once
// Character references (named, decimal, hexadecimal) and backslash escapes
// in Markdown text.
#include "markdown/CaseSensitiveDictionary.h"

#include <QString>

namespace DozevazaDed {

// The 2,125 HTML5 named character references: name (without "&" and ";",
// compared exactly) -> replacement text (a QString of one or two code
// points). Built on first use, then only read.
const CaseSensitiveDictionary& CharacterReferences();

// The 32 ASCII punctuation characters a backslash may escape.
const CaseSensitiveDictionary& EscapableCharacters();
bool IsEscapable(const QString& s);
inline bool IsEscapable(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
}

// Resolves "&name;", "&#digits;" (1 to 6 digits) and "&#xhex;" (1 to 6 hex
// digits). An ampersand after an odd run of backslashes starts no reference.
// Value 0, surrogates and values above U+10FFFF become U+FFFD. Text without
// "&" or ";" comes back unchanged.
QString ReplaceEntities(const QString& text);

// Removes each backslash that escapes an ASCII punctuation character.
void Unescape(QString& text);

// Both in one left-to-right pass; a character produced by a reference is
// final, so "&#92;*" gives "\*" and "\&amp;" gives "&amp;". This is what
// every caller that needs both uses.
QString ResolveReferencesAndEscapes(const QString& text);

// Tries to read a reference at text[pos] (which must be "&"). On success
// appends the replacement to out and returns the number of code units
// consumed; returns 0 otherwise.
qsizetype MatchCharacterReference(const QString& text, qsizetype pos, QString& out);

} // namespace DozevazaDed
