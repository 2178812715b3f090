#pragma once
// An editor's colour scheme: eighteen colours and the token styles, read
// from and written to theme documents (TOML).
#include "editor/syntax/TokenStyle.h"

#include <QString>
#include <QVariant>

namespace SyntaxArea {

class EditorTheme;
using EditorThemePtr = std::shared_ptr<EditorTheme>;

class EditorTheme {
public:
    EditorTheme() = default;

    QString Name;
    QString Author;
    QString Version = QStringLiteral("1.0.0");
    Color BackColor = 0xFF000000;
    Color TextColor = 0xFF000000;
    Color TextSelectionColor = 0xFF000000;
    Color BlockFoldedColor = 0xFF000000;
    Color BlockFoldedEllipsisColor = 0xFF000000;
    Color BlockFoldMarkerColor = 0xFF000000;
    Color GutterBackColor = 0xFF000000;
    Color GutterBorderColor = 0xFF000000;
    Color LineNumbersColor = 0xFF000000;
    Color SuggestionPopupBackColor = 0xFF000000;
    Color SuggestionPopupSelectedTextColor = 0xFF000000;
    Color SuggestionPopupTextColor = 0xFF000000;
    Color BookmarkColor = 0xFF000000;
    Color BracketHighlightColor = 0xFF000000;
    Color CaretColor = 0xFF000000;
    Color DirtyLinesColor = 0xFF000000;
    Color InvisibleCharacterColor = 0xFF000000;
    Color VerticalRulerColor = 0xFF000000;
    // Keyed by token kind, letter case ignored; "*default" is the default.
    TokenStyleTable TokenStyles;
    bool UseLighterLineFoldingBackColor = false;
    QVariant Data;

    // The "*default" style, or null.
    TokenStylePtr DefaultTokenStyle() const { return TokenStyles.Lookup(QStringLiteral("*default")); }
    // A null style is ignored.
    void SetDefaultTokenStyle(const TokenStylePtr& style);

    // The theme document. Throws Gearloft::UnsupportedFormatException
    // (unsupported operation) without a default style.
    QString ToTOML() const;

    // Throws Gearloft::InvalidArgumentException: "Invalid TOML. Cannot load
    // theme." for a syntax error, "Invalid theme TOML: <reason>" for a theme
    // that fails IsValidTheme, and the colour conversion's message.
    static EditorThemePtr FromTOML(const QString& text);
    static EditorThemePtr FromTOML(const QByteArray& utf8);
    static EditorThemePtr FromTOMLFile(const QString& path);
    // The same for a document already parsed.
    static EditorThemePtr FromDocument(const TomlCodec::TCDictionary& doc);
    // Empty when the theme is usable, else the reason.
    static QString IsValidTheme(const EditorTheme& theme);
    static EditorThemePtr DefaultDark();
    static EditorThemePtr DefaultLight();

    // The token kinds every theme must style, in the order checked.
    static const QStringList& RequiredStyleNames();
};

} // namespace SyntaxArea
