// The embedded definitions and themes read back with the values the
// language and theme tables give, and the presets built on them.
#include "CodeEditorsExpected.h"
#include "ui/Appearance.h"
#include "editor/core/CodeEditors.h"
#include "editor/core/EditorCore.h"
#include "editor/toml/TCParser.h"
#include <gtest/gtest.h>

using namespace SyntaxArea;
using TomlCodec::TCDictionary;
using TomlCodec::TCValue;

namespace {

// Parses the embedded definition and theme documents as TOML and compares their entries with the
// rows of the expected tables, then builds definitions and editors from the same keys. Table walks
// to a sub-table by dotted path, while TomlText and Strings read its entries and give an empty
// result where a key is absent. The setup tests force an appearance for the whole process, so each
// of them sets it back to 0 at its end. After a switch, CheckAppearance has to run before an open
// editor is expected to show the other theme.
QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Goes down one table for each dot-separated part, so "contexts.inlineCode" takes two steps. A
// part that is missing or is not a table gives nullptr. The result points into the parsed
// document, which must stay alive while it is used.
const TCDictionary* Table(const TCDictionary& parent, const QString& dottedPath)
{
    const TCDictionary* t = &parent;
    for (const QString& part : dottedPath.split(QLatin1Char('.'))) {
        const TCValue* v = t->Find(part);
        if (!v || !v->IsTable())
            return nullptr;
        t = v->AsTable().get();
    }
    return t;
}

// An absent key gives a null QString, and Qt compares that equal to an empty one. A blank field in
// an expected row therefore matches a document that leaves the key out.
QString TomlText(const TCDictionary& t, const QString& key)
{
    const TCValue* v = t.Find(key);
    return v ? v->AsString() : QString();
}

// An absent key gives an empty list, which matches an expected row without entries. A key that is
// present must hold an array, because the result of AsArray is dereferenced at once.
QStringList Strings(const TCDictionary& t, const QString& key)
{
    QStringList out;
    if (const TCValue* v = t.Find(key))
        for (const TCValue& item : *v->AsArray())
            out << item.AsString();
    return out;
}

// Keeps the order of the list, so a comparison with Strings also checks the order of keywords and
// patterns.
QStringList Qs(const std::vector<std::string>& list)
{
    QStringList out;
    for (const auto& s : list)
        out << Q(s);
    return out;
}

} // namespace

TEST(CodeEditorsDefinitions, EveryDocumentReadsBackItsValues)
{
    // A failed ASSERT returns from the whole test, so later definitions are then not visited,
    // while a failed EXPECT goes on. The trace puts the key into both kinds of message.
    for (const ExpectedDefinition& def : ExpectedDefinitions()) {
        SCOPED_TRACE(def.Key);
        const QString text = CodeEditors::EmbeddedDefinitionText(Q(def.Key));
        ASSERT_FALSE(text.isEmpty());
        auto doc = TomlCodec::ParseTOML(text);
        EXPECT_EQ(TomlText(*doc, QStringLiteral("name")), Q(def.Name));
        EXPECT_EQ(TomlText(*doc, QStringLiteral("engineVersion")), QStringLiteral("2.0.0"));
        EXPECT_EQ(TomlText(*doc, QStringLiteral("definitionVersion")), QStringLiteral("1.0.0"));
        EXPECT_EQ(doc->Find(QStringLiteral("lineContinuationMarker")), nullptr);

        for (const ExpectedRule& b : def.Blocks) {
            const TCDictionary* t = Table(*doc, QStringLiteral("blocks.") + Q(b.Name));
            ASSERT_NE(t, nullptr) << b.Name;
            EXPECT_EQ(TomlText(*t, QStringLiteral("start")), Q(b.A)) << b.Name;
            EXPECT_EQ(TomlText(*t, QStringLiteral("end")), Q(b.B)) << b.Name;
            EXPECT_EQ(t->Value(QStringLiteral("indent")).AsInteger(), 1);
        }
        const TCDictionary* blocks = Table(*doc, QStringLiteral("blocks"));
        // The loop shows that the expected blocks exist, and the equal count shows that there are
        // no others. A missing table counts as 0, so a language without blocks may leave it out.
        EXPECT_EQ(blocks ? blocks->Count() : 0, qsizetype(def.Blocks.size()));

        for (const ExpectedRule& s : def.Symbols) {
            const TCDictionary* t = Table(*doc, QStringLiteral("symbols.") + Q(s.Name));
            ASSERT_NE(t, nullptr) << s.Name;
            EXPECT_EQ(TomlText(*t, QStringLiteral("regex")), Q(s.A)) << s.Name;
            EXPECT_EQ(TomlText(*t, QStringLiteral("lTrim")), Q(s.LTrim));
            EXPECT_EQ(TomlText(*t, QStringLiteral("rTrim")), Q(s.RTrim));
        }
        const TCDictionary* symbols = Table(*doc, QStringLiteral("symbols"));
        EXPECT_EQ(symbols ? symbols->Count() : 0, qsizetype(def.Symbols.size()));

        for (const ExpectedRule& p : def.Placeholders) {
            const TCDictionary* t = Table(*doc, QStringLiteral("placeholders.") + Q(p.Name));
            ASSERT_NE(t, nullptr) << p.Name;
            EXPECT_EQ(TomlText(*t, QStringLiteral("regex")), Q(p.A));
            EXPECT_EQ(TomlText(*t, QStringLiteral("fallback")), Q(p.Fallback));
        }

        // The contexts table must exist even if no context is listed, because caseSensitive is
        // read from it.
        const TCDictionary* contexts = Table(*doc, QStringLiteral("contexts"));
        ASSERT_NE(contexts, nullptr);
        EXPECT_EQ(contexts->Value(QStringLiteral("caseSensitive")).AsBoolean(), def.CaseSensitive);
        // Plain settings such as caseSensitive share this table with the contexts, so only entries
        // that are tables count. Two contexts and caseSensitive make three entries but a topLevel
        // of 2.
        int topLevel = 0;
        for (const auto& [key, value] : contexts->Entries())
            if (value.IsTable())
                ++topLevel;
        EXPECT_EQ(topLevel, def.TopLevelContexts);
        for (const ExpectedContext& c : def.Contexts) {
            SCOPED_TRACE(c.Path);
            // Path is relative to the contexts table, and a dot in it steps into a context nested
            // inside another one.
            const TCDictionary* t = Table(*contexts, Q(c.Path));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(TomlText(*t, QStringLiteral("regex")), Q(c.Regex));
            EXPECT_EQ(Strings(*t, QStringLiteral("regexes")), Qs(c.Regexes));
            EXPECT_EQ(TomlText(*t, QStringLiteral("start")), Q(c.Start));
            EXPECT_EQ(TomlText(*t, QStringLiteral("end")), Q(c.End));
            EXPECT_EQ(Strings(*t, QStringLiteral("keywords")), Qs(c.Keywords));
            EXPECT_EQ(TomlText(*t, QStringLiteral("fallback")), Q(c.Fallback));
            EXPECT_EQ(TomlText(*t, QStringLiteral("extension")), Q(c.Extension));
            // Case sensitivity is set once for the whole language, so a listed context must not
            // carry a setting of its own, nor an enabled switch.
            EXPECT_EQ(t->Find(QStringLiteral("caseSensitive")), nullptr);
            EXPECT_EQ(t->Find(QStringLiteral("enabled")), nullptr);
        }
    }
}

TEST(CodeEditorsDefinitions, SpotValuesWithQuotesAndBackslashes)
{
    // Patterns that need care in TOML quoting.
    auto doc = TomlCodec::ParseTOML(CodeEditors::EmbeddedDefinitionText(QStringLiteral("javascript")));
    const TCDictionary* s = Table(*doc, QStringLiteral("contexts.jsSingleQuoteString"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(TomlText(*s, QStringLiteral("start")), QStringLiteral("'"));
    // With the C++ escapes resolved, the pattern accepts a quote after an even number of
    // backslashes or at the start of a line. One backslash before the quote escapes it and the
    // string goes on; two are an escaped backslash, and the quote closes the string.
    EXPECT_EQ(TomlText(*s, QStringLiteral("end")), QStringLiteral("(((?<!\\\\)(\\\\\\\\)*)|^)'"));
    auto md = TomlCodec::ParseTOML(CodeEditors::EmbeddedDefinitionText(QStringLiteral("markdown")));
    const TCDictionary* fence = Table(*md, QStringLiteral("contexts.cCodeFence"));
    ASSERT_NE(fence, nullptr);
    // The pattern must hold a backslash followed by n, not a real line feed, so the TOML reader
    // must leave the escape for the regex engine.
    EXPECT_EQ(TomlText(*fence, QStringLiteral("start")), QStringLiteral("^```c[ ]*\\n"));
    EXPECT_EQ(TomlText(*fence, QStringLiteral("end")), QStringLiteral("^```(\\n|$)"));
    const TCDictionary* code = Table(*md, QStringLiteral("contexts.inlineCode"));
    EXPECT_EQ(TomlText(*code, QStringLiteral("regex")), QStringLiteral("\\`[^\\`\\n]+\\`"));
}

// The lookup goes by key and not by display name: "Sql" finds the definition named PostgreSQL,
// while "postgresql" finds nothing. Unknown and empty keys give a null result, not a plain text
// definition.
TEST(CodeEditorsDefinitions, KeysMatchIgnoringCase)
{
    EditorCore editor;
    struct Case {
        const char* key;
        const char* name; // nullptr: no definition
    } cases[] = {{"json", "JSON"}, {"JSON", "JSON"}, {"Json", "JSON"}, {"Sql", "PostgreSQL"}, {"HTML", "HTML"},
                 {"markdown", "Markdown"}, {"javascript", "Javascript"}, {"xml", "XML/XHTML"}, {"php", "PHP"},
                 {"java", "Java"}, {"c", "C/C++"}, {"text", nullptr}, {"postgresql", nullptr}, {"wren", nullptr},
                 {"", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto def = CodeEditors::NewDefinition(&editor, QString::fromLatin1(c.key));
        if (c.name) {
            ASSERT_TRUE(def);
            EXPECT_EQ(def->Name, QString::fromUtf8(c.name));
            // The cast gives the address of the IEditor base, which is the form in which the
            // definition holds its owner.
            EXPECT_EQ(def->Owner(), static_cast<IEditor*>(&editor));
        } else {
            EXPECT_FALSE(def);
        }
    }
    auto a = CodeEditors::NewDefinition(&editor, QStringLiteral("json"));
    auto b = CodeEditors::NewDefinition(&editor, QStringLiteral("json"));
    // Two calls with one key must give two objects, since each definition belongs to the editor it
    // was made for.
    EXPECT_NE(a.get(), b.get());
}

TEST(CodeEditorsDefinitions, MarkdownFencesAskTheEditorForExtensions)
{
    EditorCore editor;
    QStringList asked;
    // The hook must be set before the markdown definition is built, because the questions are
    // asked during that call. It calls NewDefinition again from inside, and for "wren" it returns
    // null, which the outer call has to accept.
    editor.OnRequestDefinitionExtension = [&](const QString& name) {
        asked << name;
        return CodeEditors::NewDefinition(&editor, name);
    };
    auto def = CodeEditors::NewDefinition(&editor, QStringLiteral("markdown"));
    ASSERT_TRUE(def);
    EXPECT_TRUE(asked.contains(QStringLiteral("HTML")));
    EXPECT_TRUE(asked.contains(QStringLiteral("wren")));
}

TEST(CodeEditorsThemes, BothThemesReadBackTheirValues)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        auto doc = TomlCodec::ParseTOML(CodeEditors::EmbeddedThemeText(dark));
        EXPECT_EQ(TomlText(*doc, QStringLiteral("name")), dark ? QStringLiteral("Nova Dark") : QStringLiteral("Nova Light"));
        EXPECT_FALSE(TomlText(*doc, QStringLiteral("author")).isEmpty());
        EXPECT_EQ(TomlText(*doc, QStringLiteral("version")), QStringLiteral("1.3.0"));
        // Each row holds the key, then the light value, then the dark value.
        for (const auto& c : ExpectedThemeColors())
            EXPECT_EQ(TomlText(*doc, Q(c[0])), Q(dark ? c[2] : c[1])) << c[0];
        int styles = 0;
        for (const ExpectedStyle& s : ExpectedThemeStyles()) {
            // The default style is a table at the top level of the document; the other styles are
            // below "styles".
            const TCDictionary* t = Table(*doc, s.Name == "defaultStyle" ? QStringLiteral("defaultStyle")
                                                                         : QStringLiteral("styles.") + Q(s.Name));
            ASSERT_NE(t, nullptr) << s.Name;
            EXPECT_EQ(TomlText(*t, QStringLiteral("textColor")), Q(dark ? s.Dark : s.Light)) << s.Name;
            EXPECT_EQ(TomlText(*t, QStringLiteral("backColor")), Q(dark ? s.BackDark : s.BackLight)) << s.Name;
            EXPECT_EQ(t->Value(QStringLiteral("hasBackColor")).AsBoolean(), s.HasBack) << s.Name;
            EXPECT_EQ(t->Value(QStringLiteral("bold")).AsBoolean(), s.Bold) << s.Name;
            EXPECT_EQ(t->Value(QStringLiteral("italic")).AsBoolean(), s.Italic) << s.Name;
            EXPECT_EQ(t->Value(QStringLiteral("underline")).AsBoolean(), s.Underline) << s.Name;
            ++styles;
        }
        // A failed lookup leaves the test, so this number equals the rows of the expected table
        // and shows that none was dropped from it.
        EXPECT_EQ(styles, 36);
        // The same text now goes through the theme loader, so that its result is checked as well
        // as the raw entries.
        auto theme = EditorTheme::FromTOML(CodeEditors::EmbeddedThemeText(dark));
        ASSERT_TRUE(theme);
        EXPECT_TRUE(EditorTheme::IsValidTheme(*theme).isEmpty());
        // Only inline code has a back colour in use.
        for (const auto& [name, style] : theme->TokenStyles.Entries())
            EXPECT_EQ(style->HasBackColor, name == QStringLiteral("inlineCode")) << name.toStdString();
        // The placeholder style keeps a back colour although the loop above requires its
        // HasBackColor to be false. The colour must survive loading even while it is not in use.
        EXPECT_EQ(theme->TokenStyles.Lookup(QStringLiteral("placeholder"))->BackColor, Rgb(0x33, 0x79, 0xF7));
    }
}

TEST(CodeEditorsSetup, ArgumentsDecideTheEditor)
{
    Appearance::ForceAppearance(1);
    {
        EditorCore editor;
        // The last two arguments are editable and gutter. False for the first gives a read-only
        // editor without undo manager or auto indent; true for the second shows the gutter and
        // turns line folding on.
        CodeEditors::Setup(&editor, QStringLiteral("sql"), QStringLiteral("Consolas"), 13.0f, false, true);
        EXPECT_TRUE(editor.ReadOnly());
        EXPECT_TRUE(editor.DisplayGutter());
        EXPECT_TRUE(editor.EnableLineFolding());
        EXPECT_FALSE(editor.UndoManager());
        EXPECT_FALSE(editor.AutoIndentNewLines);
        EXPECT_EQ(editor.FontSize(), 13);
        EXPECT_EQ(editor.LineNumbersFontSize(), 11);
        EXPECT_EQ(editor.SyntaxDefinition()->Name, QStringLiteral("PostgreSQL"));
    }
    {
        EditorCore editor;
        CodeEditors::Setup(&editor, QStringLiteral("markdown"), QStringLiteral("Consolas"), 12.9f, true, false);
        EXPECT_FALSE(editor.ReadOnly());
        EXPECT_FALSE(editor.DisplayGutter());
        EXPECT_FALSE(editor.EnableLineFolding());
        EXPECT_TRUE(editor.UndoManager());
        EXPECT_TRUE(editor.AutoIndentNewLines);
        // The size is cut to a whole number, not rounded: 12.9 gives 12. Line numbers are two
        // smaller, so 10 here and 11 for size 13 above.
        EXPECT_EQ(editor.FontSize(), 12);
        EXPECT_EQ(editor.LineNumbersFontSize(), 10);
        EXPECT_FALSE(editor.EnableAutocomplete);
        EXPECT_FALSE(editor.AutoCloseBrackets);
        EXPECT_FALSE(editor.KeepTextIndented());
        EXPECT_TRUE(editor.HasTopBorder() && editor.HasLeftBorder() && editor.HasRightBorder()
                    && editor.HasBottomBorder());
        EXPECT_EQ(editor.BorderColor(), Rgb(128, 128, 128, 255 - 90));
    }
    // Keys for which NewDefinition returns null still leave Setup with a definition, the plain
    // text one, so the editor is not left without any.
    for (const char* key : {"text", "", "wren"}) {
        EditorCore editor;
        CodeEditors::Setup(&editor, QString::fromLatin1(key), QStringLiteral("Consolas"), 12.0f, true, true);
        ASSERT_TRUE(editor.SyntaxDefinition());
        EXPECT_EQ(editor.SyntaxDefinition()->Name, QStringLiteral("Plain Text"));
    }
    Appearance::ForceAppearance(0);
}

// CheckAppearance is not told which editor to change, so it must reach the one prepared by Setup
// by itself. The edit and the selection come first, to give the switch something it could lose.
TEST(CodeEditorsSetup, SwitchingAppearanceRethemesInPlace)
{
    Appearance::ForceAppearance(1);
    EditorCore editor;
    CodeEditors::Setup(&editor, QStringLiteral("json"), QStringLiteral("Consolas"), 12.0f, true, true);
    editor.SetText(QStringLiteral("{\n  \"a\": 1\n}"));
    // The space goes between the brace and the line feed, which explains the "{ " at the start of
    // the text compared below.
    editor.Insert(1, QStringLiteral(" "));
    editor.ChangeSelection(3, 2);
    ASSERT_TRUE(editor.CanUndo());
    EXPECT_EQ(editor.BackColor(), Rgb(255, 255, 255));

    Appearance::ForceAppearance(2);
    CodeEditors::CheckAppearance();
    EXPECT_EQ(editor.BackColor(), Rgb(0x16, 0x16, 0x16));
    EXPECT_EQ(editor.TextColor(), Rgb(255, 255, 255));
    // Text, selection and undo history survive the switch.
    EXPECT_EQ(editor.Text(), QStringLiteral("{ \n  \"a\": 1\n}"));
    EXPECT_EQ(editor.SelectionStart(), 3);
    EXPECT_EQ(editor.SelectionLength(), 2);
    EXPECT_TRUE(editor.CanUndo());

    Appearance::ForceAppearance(1);
    CodeEditors::CheckAppearance();
    EXPECT_EQ(editor.BackColor(), Rgb(255, 255, 255));
    Appearance::ForceAppearance(0);
}
