#pragma once
// How text of one token kind is drawn.
#include "editor/text/TextTypes.h"
#include "editor/toml/TCTypes.h"

#include <QHash>
#include <memory>
#include <vector>

namespace SyntaxArea {

class TokenStyle;
using TokenStylePtr = std::shared_ptr<TokenStyle>;

class TokenStyle {
public:
    TokenStyle() = default;
    TokenStyle(Color textColor, bool bold, bool italic, bool underline, Color backColor, bool hasBackColor)
        : TextColor(textColor), Bold(bold), Italic(italic), Underline(underline), BackColor(backColor),
          HasBackColor(hasBackColor) {}

    // Reads textColor, backColor, hasBackColor, bold, italic, underline
    // (exact keys); absent keys keep the defaults. A null table throws
    // Gearloft::NilObjectException; unconvertible values throw
    // Gearloft::InvalidArgumentException.
    static TokenStylePtr FromDictionary(const TomlCodec::TCDictionary* d);
    // The six entries in that order; colours as colour texts.
    TomlCodec::TCDictionaryPtr ToDictionary() const;
    // Six key/value lines joined by "\n", no header, no final line end.
    QString ToTOML() const;

    bool operator==(const TokenStyle& o) const
    {
        return TextColor == o.TextColor && Bold == o.Bold && Italic == o.Italic && Underline == o.Underline
            && BackColor == o.BackColor && HasBackColor == o.HasBackColor;
    }

    Color TextColor = 0xFF000000;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    Color BackColor = 0xFF000000;
    bool HasBackColor = false;
};

// Styles by token-kind name; names compare without regard to letter case
// and come back in the order first stored.
class TokenStyleTable {
public:
    bool HasKey(const QString& name) const { return Lookup(name) != nullptr; }
    TokenStylePtr Lookup(const QString& name) const;
    // Replaces the value of an existing name (keeping its place and spelling).
    void SetValue(const QString& name, TokenStylePtr style);
    void Clear();
    qsizetype Count() const { return qsizetype(mEntries.size()); }
    const std::vector<std::pair<QString, TokenStylePtr>>& Entries() const { return mEntries; }

private:
    std::vector<std::pair<QString, TokenStylePtr>> mEntries;
    QHash<QString, qsizetype> mIndex; // case-folded name -> entry
    QHash<QString, qsizetype> mExact; // name as asked before -> entry (no folding on the hot path)
};

} // namespace SyntaxArea
