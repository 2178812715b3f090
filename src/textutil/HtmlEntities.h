#pragma once
// HTML character references: the 252 named entities of HTML 4.01 plus
// decimal and hexadecimal references.
#include <QString>
#include <QStringView>

namespace HtmlEntities {

// Encode styles, in the order the HTML Entities tool offers them.
enum EncodeStyle : int {
    SpecialOnly = 0, // only & < > " '
    Named = 1,       // non-ASCII as named references where one exists, else decimal
    Decimal = 2,     // non-ASCII as &#NNN;
    Hex = 3,         // non-ASCII as &#xHHH;
};

// Escapes & < > " ' in every style; non-ASCII characters per style.
QString Encode(QStringView text, int style);

// Replaces every reference that decodes; everything else stays as written.
QString Decode(QStringView text);

// The character that the text between "&" and ";" stands for, or "".
QString DecodeEntity(QStringView inside);

// Entity name of a code point without "&" and ";", or "".
QString EntityFor(char32_t cp);

// True when at least one reference in the text decodes.
bool LooksEncoded(QStringView text);

// Builds the entity tables; later calls do nothing. Safe to call from any
// thread.
void Load();

} // namespace HtmlEntities
