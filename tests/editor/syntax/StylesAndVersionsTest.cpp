/*
 * Checks version numbers, colour texts, token styles and editor themes, mostly by turning values
 * into text and back. Failures go through MessageOf, which folds the exception's class and message
 * into one string, so a single comparison covers both. The theme tests start from MinimalTheme, a
 * document that loads as it stands; a test adds root keys or drops styles to provoke one
 * particular error. The last tests write the built-in themes out and read them again, from a
 * string and from a file.
 */
#include "editor/syntax/EditorTheme.h"
#include "editor/syntax/SemanticVersion.h"
#include "editor/syntax/SyntaxUtil.h"
#include "editor/toml/TomlCodec.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace SyntaxArea;

namespace {
// Only the exception type caught here becomes text; another type escapes and fails the test. A
// call that throws nothing gives "<no error>", which equals none of the expected messages.
template <class F>
QString MessageOf(F f)
{
    try {
        f();
    } catch (const Gearloft::Exception& e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    return QStringLiteral("<no error>");
}

const QString kForm = QStringLiteral("InvalidArgumentException: The string should be in the form: \"MAJOR.MINOR.PATCH\"");
} // namespace

// Components are read as numbers, so leading zeros vanish: "01.002.3" is written back as "1.2.3".
TEST(SemanticVersion, Parsing)
{
    SemanticVersion v(QStringLiteral("01.002.3"));
    EXPECT_EQ(v.Major(), 1);
    EXPECT_EQ(v.Minor(), 2);
    EXPECT_EQ(v.Patch(), 3);
    EXPECT_EQ(v.ToString(), "1.2.3");
    EXPECT_EQ(SemanticVersion(0, 0, 0).ToJSON(), "\"0.0.0\"");

    // In "1.-2.x" the negative second component is reported, not the malformed third one. An empty
    // component, as in "1..3", counts as a wrong form.
    const struct {
        const char* text;
        QString error;
    } bad[] = {
        {"1.2", kForm},
        {"1.2.3.4", kForm},
        {"", kForm},
        {"1..3", kForm},
        {"a.b.c", kForm},
        {"-1.0.0", "InvalidArgumentException: Components must be >= 0"},
        {"1.-2.x", "InvalidArgumentException: Components must be >= 0"},
    };
    for (const auto& c : bad)
        EXPECT_EQ(MessageOf([&] { SemanticVersion(QString::fromLatin1(c.text)); }), c.error) << c.text;
}

TEST(SemanticVersion, ComparisonAndAssignment)
{
    // Components compare as numbers; compared as text, "10" would sort before "9".
    EXPECT_GT(SemanticVersion(10, 0, 0), SemanticVersion(9, 0, 0));
    EXPECT_GT(SemanticVersion(2, 0, 1), SemanticVersion(2, 0, 0));
    EXPECT_LT(SemanticVersion(1, 9, 9), SemanticVersion(2, 0, 0));
    EXPECT_EQ(SemanticVersion(2, 0, 0), SemanticVersion(2, 0, 0));
    // A null other version ranks lower, hence 1.
    EXPECT_EQ(SemanticVersion(2, 0, 0).Compare(nullptr), 1);
    // Negative integers are raised to 0 by the constructor and the setter, whereas a negative
    // component in a text is an error.
    EXPECT_EQ(SemanticVersion(-5, 1, 2).ToString(), "0.1.2");
    SemanticVersion v(1, 1, 1);
    v.SetPatch(-7);
    EXPECT_EQ(v.Patch(), 0);
    EXPECT_EQ(MessageOf([&] { v.Compare(QStringLiteral("2.0")); }), kForm);
    // Assign reports this one message for a malformed text and for a negative component alike,
    // unlike the constructor, which tells them apart.
    const QString convert =
        QStringLiteral("InvalidArgumentException: The passed string is not in the format: \"MAJOR.MINOR.PATCH\"");
    EXPECT_EQ(MessageOf([&] { v.Assign(QStringLiteral("2.0")); }), convert);
    EXPECT_EQ(MessageOf([&] { v.Assign(QStringLiteral("-1.0.0")); }), convert);
    v.Assign(QStringLiteral("3.4.5"));
    EXPECT_EQ(v.ToString(), "3.4.5");
}

TEST(Colors, TextForms)
{
    // The first two digits after &h are transparency, the reverse of Qt's alpha: opaque 255
    // becomes 00, and alpha 127 becomes 255 - 127 = 128, hex 80.
    EXPECT_EQ(ColorToText(qRgb(255, 0, 0)), "&h00FF0000");
    EXPECT_EQ(ColorToText(qRgba(1, 2, 3, 255 - 0x80)), "&h80010203");
    EXPECT_EQ(TextToColor(QStringLiteral("&h00FFFFFF")), qRgb(255, 255, 255));
    EXPECT_EQ(TextToColor(QStringLiteral("&h80010203")), qRgba(1, 2, 3, 127));
    // The &c form has six digits and no transparency, so the colour is opaque.
    EXPECT_EQ(TextToColor(QStringLiteral("&cFF8000")), qRgb(255, 128, 0));
    // ValueToColor takes the # form as well; TextToColor rejects the same text.
    EXPECT_EQ(ValueToColor(TomlCodec::TCValue(QStringLiteral("#FF8000"))), qRgb(255, 128, 0));
    EXPECT_EQ(MessageOf([] { TextToColor(QStringLiteral("#FF8000")); }),
              "InvalidArgumentException: #FF8000 is not a valid color value. Be sure to use the &h, or &c, prefix.");
}

TEST(TokenStyles, DictionaryAndLines)
{
    auto empty = TokenStyle::FromDictionary(TomlCodec::ParseTOML(QString()).get());
    EXPECT_EQ(*empty, TokenStyle());

    // Keys are case-sensitive: "Bold" is not the key "bold", so that property keeps its default.
    auto italic = TokenStyle::FromDictionary(TomlCodec::ParseTOML(QStringLiteral("italic = true\nBold = true")).get());
    EXPECT_TRUE(italic->Italic);
    EXPECT_FALSE(italic->Bold);

    // Giving a background colour does not switch it on; hasBackColor has to be set as well.
    auto back = TokenStyle::FromDictionary(TomlCodec::ParseTOML(QStringLiteral("backColor = \"&h00FF0000\"")).get());
    EXPECT_EQ(back->BackColor, qRgb(255, 0, 0));
    EXPECT_FALSE(back->HasBackColor);

    EXPECT_EQ(TokenStyle().ToTOML(), "textColor = \"&h00000000\"\nbackColor = \"&h00000000\"\nhasBackColor = false\n"
                                     "bold = false\nitalic = false\nunderline = false");

    // Alpha 200 is partly transparent, so the trip through TOML also covers the inversion: 255 -
    // 200 = 55 is written as hex 37.
    TokenStyle s(qRgba(10, 20, 30, 200), true, false, true, qRgb(1, 2, 3), true);
    EXPECT_EQ(*TokenStyle::FromDictionary(s.ToDictionary().get()), s);
    EXPECT_EQ(*TokenStyle::FromDictionary(TomlCodec::ParseTOML(s.ToTOML()).get()), s);
    EXPECT_THROW(TokenStyle::FromDictionary(nullptr), Gearloft::NilObjectException);
}

namespace {
// The extra lines come before the first table header because TOML would otherwise put their keys
// into that table instead of the root. The line break after them ends the last extra line. Names
// in skip get no table.
QString MinimalTheme(const QString& extra = {}, const QStringList& skip = {})
{
    QString doc = extra + QStringLiteral("\n[defaultStyle]\ntextColor = \"&h00112233\"\n");
    for (const QString& name : EditorTheme::RequiredStyleNames())
        if (!skip.contains(name))
            doc += QStringLiteral("[styles.%1]\nbold = true\n").arg(name);
    return doc;
}
} // namespace

TEST(EditorThemes, ReadingDefaults)
{
    EditorThemePtr t = EditorTheme::FromTOML(MinimalTheme());
    EXPECT_EQ(t->Name, "Untitled Theme");
    EXPECT_EQ(t->Author, "Unknown Author");
    EXPECT_EQ(t->Version, "1.0.0");
    EXPECT_EQ(t->CaretColor, qRgb(0, 0, 0));
    EXPECT_EQ(t->DefaultTokenStyle()->TextColor, qRgb(0x11, 0x22, 0x33));
    // A default token style is not bold, so true here can only come from the document's own table.
    EXPECT_TRUE(t->TokenStyles.Lookup(QStringLiteral("URL"))->Bold);
    EXPECT_FALSE(t->UseLighterLineFoldingBackColor);
}

TEST(EditorThemes, Failures)
{
    const QString prefix = QStringLiteral("InvalidArgumentException: Invalid theme TOML: ");
    // An empty name or author is an error, although a missing one gets a default, as the test
    // above shows.
    EXPECT_EQ(MessageOf([] { EditorTheme::FromTOML(MinimalTheme(QStringLiteral("name = \"\""))); }),
              prefix + "No theme name specified.");
    EXPECT_EQ(MessageOf([] { EditorTheme::FromTOML(MinimalTheme(QStringLiteral("author = \"\""))); }),
              prefix + "No theme author specified.");
    // The named styles are missing here too, but the default style is the one reported.
    EXPECT_EQ(MessageOf([] { EditorTheme::FromTOML(QStringLiteral("name = \"x\"")); }),
              prefix + "Invalid default token style.");
    // Two styles are missing and only one is named in the message.
    EXPECT_EQ(MessageOf([] { EditorTheme::FromTOML(MinimalTheme({}, {QStringLiteral("url"), QStringLiteral("type")})); }),
              prefix + "Missing a style for `type` tokens.");
    EXPECT_EQ(MessageOf([] { EditorTheme::FromTOML(QStringLiteral("name = = 1")); }),
              "InvalidArgumentException: Invalid TOML. Cannot load theme.");
    // Shaped like a time but with hour 25, it fails in the same way as broken syntax.
    EXPECT_EQ(MessageOf([] { EditorTheme::FromTOML(QStringLiteral("t = 25:00:00")); }),
              "InvalidArgumentException: Invalid TOML. Cannot load theme.");
    // This colour must use an & prefix, while caretColor below also accepts the # form.
    EXPECT_EQ(MessageOf([] { EditorTheme::FromTOML(MinimalTheme(QStringLiteral("invisibleCharacterColor = \"#102030\""))); }),
              "InvalidArgumentException: #102030 is not a valid color value. Be sure to use the &h, or &c, prefix.");
    EXPECT_EQ(EditorTheme::FromTOML(MinimalTheme(QStringLiteral("caretColor = \"#102030\"")))->CaretColor,
              qRgb(0x10, 0x20, 0x30));
    // The capital B makes this an unknown key, so the colour stays at its default, black.
    EXPECT_EQ(EditorTheme::FromTOML(MinimalTheme(QStringLiteral("BackColor = \"&h00FFFFFF\"")))->BackColor,
              qRgb(0, 0, 0));
    EXPECT_EQ(MessageOf([] { EditorTheme().ToTOML(); }),
              "UnsupportedOperationException: Unable to convert theme to TOML as there is no default token style.");
    // IsValidTheme hands the problem back as text instead of throwing.
    EXPECT_EQ(EditorTheme::IsValidTheme(EditorTheme()), "No theme name specified.");
}

TEST(EditorThemes, RoundTrip)
{
    // The loop alters the themes it is given, and the Files test expects "Default Dark" from a
    // later DefaultDark() call, so each call must produce a fresh theme.
    for (const EditorThemePtr& original : {EditorTheme::DefaultDark(), EditorTheme::DefaultLight()}) {
        // A space is not allowed in a bare TOML key, so the writer has to quote this one; the name
        // below needs its quote and backslash escaped.
        original->TokenStyles.SetValue(QStringLiteral("odd key"), std::make_shared<TokenStyle>());
        original->Name = QStringLiteral("Quote \" and \\ backslash");
        const QString text = original->ToTOML();
        EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
        EditorThemePtr back = EditorTheme::FromTOML(text);
        EXPECT_EQ(back->Name, original->Name);
        EXPECT_EQ(back->Author, original->Author);
        EXPECT_EQ(back->Version, original->Version);
        EXPECT_EQ(back->TextColor, original->TextColor);
        EXPECT_EQ(back->InvisibleCharacterColor, original->InvisibleCharacterColor);
        EXPECT_EQ(back->VerticalRulerColor, original->VerticalRulerColor);
        EXPECT_EQ(back->SuggestionPopupSelectedTextColor, original->SuggestionPopupSelectedTextColor);
        EXPECT_EQ(back->TextSelectionColor, original->TextSelectionColor);
        // The loop walks only the original's keys; the equal count rules out additional ones in
        // the copy.
        ASSERT_EQ(back->TokenStyles.Count(), original->TokenStyles.Count());
        for (const auto& [key, style] : original->TokenStyles.Entries())
            EXPECT_EQ(*back->TokenStyles.Lookup(key), *style) << key.toStdString();
    }
}

TEST(EditorThemes, Files)
{
    QTemporaryDir dir;
    EXPECT_EQ(MessageOf([&] { EditorTheme::FromTOMLFile(dir.filePath(QStringLiteral("none.toml"))); }),
              "InvalidArgumentException: Cannot load theme as the file does not exist.");
    EXPECT_EQ(MessageOf([&] { EditorTheme::FromTOMLFile(dir.path()); }),
              "InvalidArgumentException: Invalid theme file (received a folder, expected a file).");
    QFile f(dir.filePath(QStringLiteral("t.toml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(EditorTheme::DefaultDark()->ToTOML().toUtf8());
    // Closing flushes the text to disk before the theme is read back by name.
    f.close();
    EXPECT_EQ(EditorTheme::FromTOMLFile(f.fileName())->Name, "Default Dark");
}
