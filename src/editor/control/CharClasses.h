#pragma once
// Character classes and scanners of the code editor: word characters ("\w"),
// white space ("\s") and brackets, the forward and backward scanners that
// caret moves, deletion and double clicks use, and the word helpers.
// Classes follow the regular-expression engine with Unicode properties;
// the patterns are compiled once.
#include "editor/text/GapBuffer.h"
#include <QRegularExpression>
#include <QString>

namespace SyntaxArea {

// One character.
bool IsWordChar(char32_t c);
bool IsWhitespaceChar(char32_t c);
// One of "()[]{}".
bool IsBracketChar(char32_t c);

// Whether the text contains a character of the class.
bool ContainsWordChar(QStringView s);
bool ContainsWhitespace(QStringView s);
bool ContainsBracket(QStringView s);
// Whether the text contains a URL: a scheme of three or more letters, "://"
// and URL characters, not ending in "." or ",".
bool ContainsURL(const QString& s);

// Whether the pattern finds a match anywhere in text. Patterns are compiled
// once and kept; an invalid pattern throws Gearloft::InvalidArgumentException.
bool MatchesRegex(const QString& pattern, const QString& text);
// The compiled form MatchesRegex uses (Unicode properties on; copies share
// the compiled pattern).
QRegularExpression CachedRegex(const QString& pattern);

// The text with its characters (code points) in reverse order.
QString Reverse(const QString& s);

// The space-separated word of text that contains the code-point offset
// pos (on a space: the word before it), cut at the first line break.
QString GetWord(qint64 pos, const QString& text);
// The same over the document, where the characters in `separators` (plus
// CR and LF) count as spaces. Words longer than a few thousand characters
// are cut, so a pathological line costs bounded time per call.
QString GetWordAt(const GapBuffer& buffer, qint64 pos, const QString& separators);

// Scanners. The forward ones examine pos + 1 up to the end (or limit - 1)
// and return the first offset whose character passes, else the end (limit).
// The backward ones examine pos - 2 down to 0 and return the offset after
// the character that passes, else 0.
namespace Scan {
qint64 NextAlpha(const GapBuffer& buffer, qint64 pos);
qint64 NextNonAlpha(const GapBuffer& buffer, qint64 pos);
qint64 NextNonWhitespace(const GapBuffer& buffer, qint64 pos, qint64 limit);
qint64 NextCharacterInSet(const GapBuffer& buffer, qint64 pos, const QRegularExpression& set);
qint64 PreviousAlpha(const GapBuffer& buffer, qint64 pos);
qint64 PreviousNonAlpha(const GapBuffer& buffer, qint64 pos);
qint64 PreviousNonWhitespace(const GapBuffer& buffer, qint64 pos);
qint64 PreviousCharacterInSet(const GapBuffer& buffer, qint64 pos, const QRegularExpression& set);
qint64 PreviousLineDelimiter(const GapBuffer& buffer, qint64 pos, char32_t delimiter);
// One character on or back, a CR LF pair counting one (not clamped).
qint64 NextCharacter(const GapBuffer& buffer, qint64 pos);
qint64 PreviousCharacter(const GapBuffer& buffer, qint64 pos);
// The word steps of the keys: NextNonAlpha and PreviousNonAlpha, where a
// CR LF pair at the passed-over character counts as one character, so that
// a step across a line break takes the same text whatever its form.
qint64 NextWordBoundary(const GapBuffer& buffer, qint64 pos);
qint64 PreviousWordBoundary(const GapBuffer& buffer, qint64 pos);
} // namespace Scan

} // namespace SyntaxArea
