/*
 * Reads themes from TOML, checks them, writes them back and builds the two default ones. A file is
 * read to bytes, the bytes or text are parsed, and FromDocument fills a new theme that it returns
 * only if IsValidTheme finds no problem. ToTOML goes the other way and must use the same key names
 * as the reader, or a saved value is lost on loading. The default token style shares the
 * TokenStyles table with the others under `*default`, so reading and writing treat it apart.
 */
#include "editor/syntax/EditorTheme.h"

#include "editor/syntax/SyntaxUtil.h"
#include "editor/text/TextTypes.h"
#include "editor/toml/TCParser.h"
#include "editor/toml/TCWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

namespace SyntaxArea {

using Gearloft::InvalidArgumentException;

namespace {

// Ties a document key to the theme member it fills, through a pointer to member, so FromDocument
// can read these colours in one loop. A new colour needs a row here as well as a line in ToTOML.
struct ColorField {
    const char* key;
    Color EditorTheme::*field;
};

// Document order of the colour keys (invisibleCharacterColor is read apart).
const ColorField kOtherColors[] = {
    {"backColor", &EditorTheme::BackColor},
    {"blockFoldedColor", &EditorTheme::BlockFoldedColor},
    {"blockFoldedEllipsisColor", &EditorTheme::BlockFoldedEllipsisColor},
    {"blockFoldMarkerColor", &EditorTheme::BlockFoldMarkerColor},
    {"bookmarkColor", &EditorTheme::BookmarkColor},
    {"bracketHighlightColor", &EditorTheme::BracketHighlightColor},
    {"caretColor", &EditorTheme::CaretColor},
    {"dirtyLinesColor", &EditorTheme::DirtyLinesColor},
    {"gutterBackColor", &EditorTheme::GutterBackColor},
    {"gutterBorderColor", &EditorTheme::GutterBorderColor},
    {"lineNumbersColor", &EditorTheme::LineNumbersColor},
    {"verticalRulerColor", &EditorTheme::VerticalRulerColor},
    {"suggestionPopupBackColor", &EditorTheme::SuggestionPopupBackColor},
    {"suggestionPopupSelectedTextColor", &EditorTheme::SuggestionPopupSelectedTextColor},
    {"suggestionPopupTextColor", &EditorTheme::SuggestionPopupTextColor},
    {"textColor", &EditorTheme::TextColor},
    {"textSelectionColor", &EditorTheme::TextSelectionColor},
};

// Builds the colour by way of the document's text form, so the defaults pass through the same
// TextToColor as a loaded invisibleCharacterColor. The number is padded to eight hex digits:
// 0xFF8000 becomes `&h00ff8000`.
Color Argb(quint32 documentArgb)
{
    return TextToColor(QStringLiteral("&h%1").arg(documentArgb, 8, 16, QLatin1Char('0')));
}

// The palette needs a QGuiApplication. With no application object, or with a plain
// QCoreApplication, the cast gives null and the fixed colour is used, so themes can also be built
// in programs without a GUI.
Color SystemHighlight()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Highlight).rgba();
    return qRgb(0x30, 0x8C, 0xC6);
}

// Makes a new theme on each call, so a caller may change its copy without touching another's.
// Values without a `dark` choice are the same in both themes. The result does not pass through
// IsValidTheme, so this code itself must set all that the check asks for.
EditorThemePtr BuildDefault(bool dark)
{
    auto t = std::make_shared<EditorTheme>();
    t->Name = dark ? QStringLiteral("Default Dark") : QStringLiteral("Default Light");
    t->Author = QStringLiteral("Gearloft");
    t->Version = QStringLiteral("1.0.0");
    t->BackColor = Argb(dark ? 0x000000 : 0xFFFFFF);
    t->BlockFoldedColor = Argb(0xFF8000);
    t->BlockFoldedEllipsisColor = Argb(0xAAAAAA);
    t->BlockFoldMarkerColor = Argb(0x555555);
    t->BookmarkColor = Argb(0x0000FF);
    t->BracketHighlightColor = Argb(0x0000FF);
    t->CaretColor = Argb(dark ? 0xFFFFFF : 0x000000);
    t->DirtyLinesColor = Argb(0xFFFF00);
    t->GutterBackColor = Argb(dark ? 0x000000 : 0xFFFFFF);
    t->GutterBorderColor = Argb(dark ? 0xFFFFFF : 0x000000);
    t->InvisibleCharacterColor = Argb(dark ? 0x555555 : 0x808080);
    t->LineNumbersColor = Argb(dark ? 0xFFFFFF : 0x000000);
    t->VerticalRulerColor = Argb(dark ? 0x555555 : 0xAAAAAA);
    t->SuggestionPopupBackColor = Argb(dark ? 0x000000 : 0xFFFFFF);
    t->SuggestionPopupSelectedTextColor = Argb(dark ? 0xFFFFFF : 0x000000);
    t->SuggestionPopupTextColor = Argb(dark ? 0xFFFFFF : 0x000000);
    t->TextColor = Argb(dark ? 0xFFFFFF : 0x000000);
    // Read once, while the theme is built; a later change of the system palette does not reach a
    // theme that already exists.
    t->TextSelectionColor = SystemHighlight();

    // Each call returns a separate style object with the three flags off, so turning on Italic,
    // Bold or Underline below affects that one style only.
    auto style = [](quint32 rgb) { return std::make_shared<TokenStyle>(Argb(rgb), false, false, false, Argb(0), false); };
    t->SetDefaultTokenStyle(style(dark ? 0xDBE5F1 : 0x262627));
    auto comment = style(dark ? 0x798BA1 : 0x737373);
    comment->Italic = true;
    auto placeholder = style(0xFFFFFF);
    placeholder->Bold = true;
    placeholder->BackColor = Argb(0x3379F7);
    auto url = style(0x0000FF);
    url->Underline = true;
    // These keys must cover RequiredStyleNames; if one were dropped, the text ToTOML writes for
    // this theme would be refused by FromTOML.
    t->TokenStyles.SetValue(QStringLiteral("comment"), comment);
    t->TokenStyles.SetValue(QStringLiteral("directive"), style(0x945200));
    t->TokenStyles.SetValue(QStringLiteral("escape"), style(0xFF0000));
    t->TokenStyles.SetValue(QStringLiteral("identifier"), style(dark ? 0xDBE5F1 : 0x262627));
    t->TokenStyles.SetValue(QStringLiteral("uppercaseIdentifier"), style(dark ? 0x71E5E7 : 0x40822E));
    t->TokenStyles.SetValue(QStringLiteral("lowercaseIdentifier"), style(dark ? 0x73E5AF : 0x337172));
    t->TokenStyles.SetValue(QStringLiteral("keyword"), style(dark ? 0x78B1F9 : 0x255BB2));
    t->TokenStyles.SetValue(QStringLiteral("number"), style(dark ? 0xE4CE88 : 0xC43B64));
    t->TokenStyles.SetValue(QStringLiteral("placeholder"), placeholder);
    t->TokenStyles.SetValue(QStringLiteral("string"), style(dark ? 0xEF8F84 : 0xBC391D));
    t->TokenStyles.SetValue(QStringLiteral("type"), style(dark ? 0xC8C8C8 : 0x262626));
    t->TokenStyles.SetValue(QStringLiteral("url"), url);
    return t;
}

} // namespace

// Stores the style in the same table as the token styles. Passing null leaves an earlier default
// in place, so this cannot be used to clear it.
void EditorTheme::SetDefaultTokenStyle(const TokenStylePtr& style)
{
    if (style)
        TokenStyles.SetValue(QStringLiteral("*default"), style);
}

// Built on the first call and shared afterwards. The order decides which name is reported: a theme
// lacking both `url` and `comment` is told about `comment`.
const QStringList& EditorTheme::RequiredStyleNames()
{
    static const QStringList names = {
        QStringLiteral("comment"), QStringLiteral("directive"), QStringLiteral("escape"),
        QStringLiteral("identifier"), QStringLiteral("keyword"), QStringLiteral("lowercaseIdentifier"),
        QStringLiteral("number"), QStringLiteral("placeholder"), QStringLiteral("string"),
        QStringLiteral("type"), QStringLiteral("uppercaseIdentifier"), QStringLiteral("url"),
    };
    return names;
}

// Stops at the first problem, so a theme with several faults reports one at a time. Version and
// the colours are not checked, because every theme starts with values for them.
QString EditorTheme::IsValidTheme(const EditorTheme& theme)
{
    if (theme.Name.isEmpty())
        return QStringLiteral("No theme name specified.");
    if (theme.Author.isEmpty())
        return QStringLiteral("No theme author specified.");
    if (!theme.DefaultTokenStyle())
        return QStringLiteral("Invalid default token style.");
    for (const QString& name : RequiredStyleNames())
        if (!theme.TokenStyles.HasKey(name))
            return QStringLiteral("Missing a style for `") + name + QStringLiteral("` tokens.");
    return {};
}

EditorThemePtr EditorTheme::FromTOML(const QString& text)
{
    TomlCodec::TCDictionaryPtr doc;
    // Only the parse is inside the try block, so errors raised later in FromDocument keep their
    // own, more exact messages.
    try {
        doc = TomlCodec::ParseTOML(text);
    } catch (const TomlCodec::TCException&) {
        throw InvalidArgumentException(QStringLiteral("Invalid TOML. Cannot load theme."));
    }
    return FromDocument(*doc);
}

// Hands the bytes to the parser as they are, leaving the decoding to it; FromTOMLFile relies on
// this overload.
EditorThemePtr EditorTheme::FromTOML(const QByteArray& utf8)
{
    TomlCodec::TCDictionaryPtr doc;
    try {
        doc = TomlCodec::ParseTOML(utf8);
    } catch (const TomlCodec::TCException&) {
        throw InvalidArgumentException(QStringLiteral("Invalid TOML. Cannot load theme."));
    }
    return FromDocument(*doc);
}

EditorThemePtr EditorTheme::FromDocument(const TomlCodec::TCDictionary& doc)
{
    auto theme = std::make_shared<EditorTheme>();
    // The fallback serves only a missing key. A `name` that is present but empty stays empty and
    // is refused by IsValidTheme below; the same goes for `author`.
    theme->Name = doc.HasKey(QStringLiteral("name")) ? doc.Value(QStringLiteral("name")).ToText()
                                                     : QStringLiteral("Untitled Theme");
    theme->Author = doc.HasKey(QStringLiteral("author")) ? doc.Value(QStringLiteral("author")).ToText()
                                                         : QStringLiteral("Unknown Author");
    theme->Version = doc.HasKey(QStringLiteral("version")) ? doc.Value(QStringLiteral("version")).ToText()
                                                           : QStringLiteral("1.0.0");
    if (const auto* v = doc.Find(QStringLiteral("defaultStyle")))
        theme->SetDefaultTokenStyle(TokenStyle::FromDictionary(v->AsTable().get()));
    // This key is read as text through TextToColor, while the colours in kOtherColors hand the
    // TOML value itself to ValueToColor.
    if (const auto* v = doc.Find(QStringLiteral("invisibleCharacterColor")))
        theme->InvisibleCharacterColor = TextToColor(v->ToText());
    if (const auto* v = doc.Find(QStringLiteral("styles"))) {
        // Names are not limited to the required ones, so a theme may style further token kinds.
        // This runs after `defaultStyle`, and both write to one table, so a `*default` entry here
        // takes the place of that style.
        for (const auto& [key, value] : v->AsTable()->Entries())
            theme->TokenStyles.SetValue(key, TokenStyle::FromDictionary(value.AsTable().get()));
    }
    // A key the document leaves out keeps the member's initial 0xFF000000 and raises no error.
    for (const ColorField& f : kOtherColors)
        if (const auto* v = doc.Find(QString::fromLatin1(f.key)))
            (*theme).*(f.field) = ValueToColor(*v);

    // The check must come last, since it looks at the filled style table as well as the names.
    const QString problem = IsValidTheme(*theme);
    if (!problem.isEmpty())
        throw InvalidArgumentException(QStringLiteral("Invalid theme TOML: ") + problem);
    return theme;
}

// The path is tested in steps so that a missing file, a folder and an unreadable file each get
// their own message. Parsing and validation errors from FromTOML pass through unchanged.
EditorThemePtr EditorTheme::FromTOMLFile(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        throw InvalidArgumentException(QStringLiteral("Cannot load theme as the file does not exist."));
    if (info.isDir())
        throw InvalidArgumentException(QStringLiteral("Invalid theme file (received a folder, expected a file)."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw InvalidArgumentException(QStringLiteral("Unable to read the theme file."));
    const QByteArray bytes = file.readAll();
    // readAll does not throw and may return only part of the data after a failure, so the error
    // state is what tells a short read from a short file.
    if (file.error() != QFileDevice::NoError)
        throw InvalidArgumentException(QStringLiteral("Unable to read the theme file."));
    file.close();
    return FromTOML(bytes);
}

QString EditorTheme::ToTOML() const
{
    // Checked before anything is built, because the style is dereferenced in the list below.
    const TokenStylePtr def = DefaultTokenStyle();
    if (!def)
        throw UnsupportedOperationException(
            QStringLiteral("Unable to convert theme to TOML as there is no default token style."));
    using TomlCodec::KeyValue;
    auto color = [](const char* key, Color c) { return KeyValue(QString::fromLatin1(key), ToTCColor(c)); };
    const QString rule = QStringLiteral("# ") + QString(46, QLatin1Char('='));
    // The order matters in TOML: a table header claims every key after it until the next header.
    // The metadata and colours must therefore stand before `[defaultStyle]`, or they would be read
    // as keys of that table.
    QStringList lines = {
        QStringLiteral("# Theme metadata."),
        KeyValue(QStringLiteral("name"), Name),
        KeyValue(QStringLiteral("author"), Author),
        KeyValue(QStringLiteral("version"), Version),
        QString(),
        QStringLiteral("# Generic."),
        color("backColor", BackColor),
        color("textColor", TextColor),
        color("textSelectionColor", TextSelectionColor),
        QString(),
        QStringLiteral("# Block folding."),
        color("blockFoldedColor", BlockFoldedColor),
        color("blockFoldedEllipsisColor", BlockFoldedEllipsisColor),
        color("blockFoldMarkerColor", BlockFoldMarkerColor),
        QString(),
        QStringLiteral("# Left gutter colours."),
        color("gutterBackColor", GutterBackColor),
        color("gutterBorderColor", GutterBorderColor),
        color("lineNumbersColor", LineNumbersColor),
        QString(),
        QStringLiteral("# Autocomplete colours."),
        color("suggestionPopupBackColor", SuggestionPopupBackColor),
        color("suggestionPopupSelectedTextColor", SuggestionPopupSelectedTextColor),
        color("suggestionPopupTextColor", SuggestionPopupTextColor),
        QString(),
        QStringLiteral("# Miscellaneous."),
        color("bookmarkColor", BookmarkColor),
        color("bracketHighlightColor", BracketHighlightColor),
        color("caretColor", CaretColor),
        color("dirtyLinesColor", DirtyLinesColor),
        color("invisibleCharacterColor", InvisibleCharacterColor),
        color("verticalRulerColor", VerticalRulerColor),
        QString(),
        QStringLiteral("# The required default style. Used for text that matches no other style."),
        QStringLiteral("[defaultStyle]"),
        def->ToTOML(),
        QString(),
        rule,
        QStringLiteral("# Token styles."),
        rule,
    };
    for (const auto& [key, style] : TokenStyles.Entries()) {
        // The default style was already written as `[defaultStyle]`; without this test it would
        // appear a second time under `styles`.
        if (key.compare(QLatin1String("*default"), Qt::CaseInsensitive) == 0)
            continue;
        // Keys that are not bare ("*x", "a b") are quoted so the header reads back.
        lines.append(QStringLiteral("[styles.") + TomlCodec::QuoteKey(key) + QLatin1Char(']'));
        lines.append(style->ToTOML());
        lines.append(QString());
    }
    return lines.join(QLatin1Char('\n'));
}

// Each call builds a separate theme, so hold on to the result if the same object is wanted again.
EditorThemePtr EditorTheme::DefaultDark()
{
    return BuildDefault(true);
}

EditorThemePtr EditorTheme::DefaultLight()
{
    return BuildDefault(false);
}

} // namespace SyntaxArea
