#pragma once
// String-literal escaping for six targets, and the lenient reading side.
#include <QString>
#include <QStringView>
#include <string_view>

namespace BackslashEscape {

// Targets (the style argument).
enum Style : int {
    Json = 0,     // JSON and JavaScript
    CFamily = 1,  // C, C++, Java, C#
    Python = 2,
    Regex = 3,
    Shell = 4,    // bash
    Sql = 5,      // SQL string literal
};

// The text as a literal body for the target. escapeNonAscii applies to
// styles 0-2; addQuotes to 0, 1, 2, 4 and 5. Other style values are
// treated as style 0. In style 1 an escape is never followed by a digit it
// could absorb: NUL before 0-7 is \000, a control before a hex digit is
// three octal digits (\033A) instead of \x1B.
QString Escape(QStringView text, int style, bool escapeNonAscii, bool addQuotes);

// Quick test for text that already holds escapes: a one-line text with
// \n, \t, \r, \", \u00, \u2 or \x (letters in either case).
bool LooksEscaped(QStringView text);

// Escape of one code point of U+0080 or more: \uXXXX, or for values past
// the BMP \UXXXXXXXX (longForm) or a \uXXXX\uXXXX surrogate pair.
QString UnicodeEscape(char32_t cp, bool longForm);

// Upper-case hex, at least four / two digits.
QString Hex4(qint64 value);
QString Hex2(qint64 value);

// Reads a literal body back. Never fails: an escape it cannot read is kept
// as written. removeQuotes strips one pair of matching " or ' quotes; for
// the shell it reads the whole text by the shell's quoting rules instead
// (quotes are syntax there), and a regular expression has no quotes to strip.
// Unescape(Escape(t, style, x, q), style, q) gives t back for every style.
QString Unescape(QStringView text, int style, bool removeQuotes);

// Value of count hex digits at start, or -1 when they are not all there
// or not all hex digits. A count of 0 gives 0.
qint64 HexValue(std::u32string_view codePoints, qint64 start, qint64 count);

} // namespace BackslashEscape
