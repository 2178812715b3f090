#pragma once
// Autocompletion data: the options an editor's owner offers for a word,
// and the helpers that compare an option with what has been typed.
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <memory>

namespace SyntaxArea {

class AutocompleteOptions {
public:
    QString Prefix;                // the word the options were asked for (set by the editor)
    QStringList Options;           // candidates in display order (set by the owner)
    QString LongestCommonPrefix;   // what accepting a multi-option suggestion writes (set by the owner)
    QString CurrentPathComponent;  // the part of Prefix after its last "." (set by the editor)
};
using AutocompleteOptionsPtr = std::shared_ptr<AutocompleteOptions>;

// Which key asks for autocompletion.
enum class AutocompleteCombos : qint64 {
    ControlSpace = 0,
    Tab = 1,
};

// Number of leading code points a and b share, letter case ignored.
qint64 LongestCommonPrefixIndex(const QString& a, const QString& b);
// The part after the last "." ("foo.ba" -> "ba", "foo." -> "", "foo" -> "foo").
QString LastPathComponent(const QString& path);
// The last n code points of s ("" when n <= 0).
QString RightCodePoints(const QString& s, qint64 n);
// s from the code point at index to its end.
QString MidCodePoints(const QString& s, qint64 index);
qint64 CodePointLength(const QString& s);

} // namespace SyntaxArea

Q_DECLARE_METATYPE(SyntaxArea::AutocompleteOptionsPtr)
