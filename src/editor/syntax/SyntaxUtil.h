#pragma once
// Helpers shared by the highlighting classes: colour texts, regular
// expression set-up and UTF-16 to code-point positions.
#include "editor/text/TextTypes.h"
#include "editor/toml/TCTypes.h"
#include "editor/toml/TCWriter.h"

#include <QRegularExpression>
#include <QtGui/qrgb.h>
#include <QString>
#include <vector>

namespace SyntaxArea {

// "&hAARRGGBB" (alpha 00 = opaque) <-> Qt colour (alpha 255 = opaque).
QString ColorToText(Color color);
TomlCodec::TCColor ToTCColor(Color color);
// "&h" + up to eight hex digits (alpha, red, green, blue); "&c" + six or
// eight hex digits (red, green, blue[, alpha as in &h]). Other texts throw
// Gearloft::InvalidArgumentException "<text> is not a valid color value.
// Be sure to use the &h, or &c, prefix."
Color TextToColor(const QString& text);
// The general value-to-colour conversion: colour texts as above, "#RRGGBB"
// and "#AARRGGBB" (Qt's form), integers as 0xAARRGGBB in Qt's sense.
Color ValueToColor(const TomlCodec::TCValue& value);

// Options every highlighting expression starts with: letters match without
// regard to case unless caseSensitive; "^" and "$" also match at CR and LF;
// "." matches line breaks only when dotAll; \w, \b, \d and \s follow the
// Unicode properties, so letters of every script are word characters (write
// [0-9] for ASCII digits). The result is compiled; equal
// requests share one compiled expression (up to kMaxCompiledPatterns kept).
constexpr qsizetype kMaxCompiledPatterns = 4096;
QRegularExpression MakeRegex(const QString& pattern, bool caseSensitive, bool dotAll);

// Throws Gearloft::InvalidArgumentException naming `what` when rx does not
// compile.
void RequireValid(const QRegularExpression& rx, const QString& what);

// Capture groups of a pattern: the compiled count, or for a pattern that
// does not compile, the count by reading the text (CountGroupsByText).
qint64 CountCaptureGroups(const QString& pattern);
// Counts "(" not followed by "?", outside character classes and not after a
// backslash ("\\(" counts as escaped too).
qint64 CountGroupsByText(const QString& pattern);

// Lowest capture group >= 1 that took part in the match, or -1.
int LowestParticipatingGroup(const QRegularExpressionMatch& match);
// Highest capture group that took part in the match (0 when none).
int HighestParticipatingGroup(const QRegularExpressionMatch& match);

// The UTF-16 index after the code point at index; past the end: size + 1.
qsizetype NextCodePoint(QStringView text, qsizetype index);

// Code-point positions of a UTF-16 string.
class CodePointMap {
public:
    explicit CodePointMap(const QString& s);
    // Code points before the UTF-16 index.
    qint64 At(qsizetype utf16Index) const
    {
        return mPrefix.empty() ? qint64(utf16Index) : mPrefix[size_t(utf16Index)];
    }
    // The UTF-16 index just after the code point that starts at index.
    qsizetype Next(const QString& s, qsizetype index) const;

private:
    std::vector<qint64> mPrefix; // empty when there is no surrogate pair
};

} // namespace SyntaxArea
