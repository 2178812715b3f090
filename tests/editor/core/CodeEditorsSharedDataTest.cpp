// The embedded themes and definitions come from the data files, are parsed
// once per process and are shared by every editor.
#include "CodeEditorsExpected.h"
#include "ui/Appearance.h"
#include "editor/core/CodeEditors.h"
#include "editor/core/EditorCore.h"
#include "editor/core/EmbeddedDefinitions.h"
#include "editor/core/EmbeddedThemes.h"
#include "editor/syntax/SyntaxUtil.h"
#include "editor/toml/TCParser.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace SyntaxArea;

namespace {

Color C(const std::string& text)
{
    return TextToColor(QString::fromStdString(text));
}

} // namespace

// The styles the short theme files give are the ones the full documents gave
// (the expected table was taken from them).
TEST(EmbeddedThemes, LoadedThemesKeepEveryValue)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const auto theme = EmbeddedThemes::Theme(dark);
        ASSERT_TRUE(theme);
        EXPECT_EQ(theme->Name, dark ? QStringLiteral("Nova Dark") : QStringLiteral("Nova Light"));
        EXPECT_EQ(theme->Author, QStringLiteral("Gearloft"));
        EXPECT_EQ(theme->Version, QStringLiteral("1.3.0"));
        EXPECT_FALSE(theme->UseLighterLineFoldingBackColor);
        const auto written = TomlCodec::ParseTOML(theme->ToTOML());
        for (const auto& c : ExpectedThemeColors())
            EXPECT_EQ(TextToColor(written->Value(QString::fromStdString(c[0])).AsString()), C(dark ? c[2] : c[1]))
                << c[0];

        ASSERT_EQ(theme->TokenStyles.Count(), qsizetype(ExpectedThemeStyles().size()));
        for (const ExpectedStyle& s : ExpectedThemeStyles()) {
            const QString name = s.Name == "defaultStyle" ? QStringLiteral("*default") : QString::fromStdString(s.Name);
            const TokenStylePtr style = theme->TokenStyles.Lookup(name);
            ASSERT_TRUE(style) << s.Name;
            const TokenStyle want(C(dark ? s.Dark : s.Light), s.Bold, s.Italic, s.Underline,
                                  C(dark ? s.BackDark : s.BackLight), s.HasBack);
            EXPECT_TRUE(*style == want) << s.Name;
        }

        // The completed document reads back as the same theme, style for style.
        const auto reread = EditorTheme::FromTOML(EmbeddedThemes::Document(dark));
        ASSERT_EQ(reread->TokenStyles.Count(), theme->TokenStyles.Count());
        for (qsizetype i = 0; i < theme->TokenStyles.Count(); ++i) {
            const auto& [name, style] = theme->TokenStyles.Entries()[size_t(i)];
            EXPECT_EQ(reread->TokenStyles.Entries()[size_t(i)].first, name);
            EXPECT_TRUE(*reread->TokenStyles.Entries()[size_t(i)].second == *style) << name.toStdString();
        }
    }
}

TEST(EmbeddedData, EditorsShareOneParse)
{
    Appearance::ForceAppearance(1);
    EditorCore a;
    CodeEditors::Setup(&a, QStringLiteral("sql"), QStringLiteral("Consolas"), 12.0f, true, true);
    const int definitions = EmbeddedDefinitions::ParseCount();
    const int themes = EmbeddedThemes::ParseCount();
    EditorCore b;
    CodeEditors::Setup(&b, QStringLiteral("SQL"), QStringLiteral("Consolas"), 12.0f, false, true);
    EXPECT_EQ(EmbeddedDefinitions::ParseCount(), definitions);
    EXPECT_EQ(EmbeddedThemes::ParseCount(), themes);

    // One theme object: both editors hold its very styles.
    const TokenStylePtr keyword = EmbeddedThemes::Theme(false)->TokenStyles.Lookup(QStringLiteral("keyword"));
    EXPECT_EQ(a.StyleForToken(QStringLiteral("keyword"), QString()).get(), keyword.get());
    EXPECT_EQ(b.StyleForToken(QStringLiteral("keyword"), QString()).get(), keyword.get());
    // The default style takes the editor's text colour: each editor has its own.
    a.SetTextColor(Rgb(1, 2, 3));
    EXPECT_EQ(b.TextColor(), Rgb(0, 0, 0));
    EXPECT_EQ(EmbeddedThemes::Theme(false)->DefaultTokenStyle()->TextColor, Rgb(0, 0, 0));
    // One parsed document per key; each editor still owns its definition.
    EXPECT_EQ(EmbeddedDefinitions::Parsed(QStringLiteral("sql")), EmbeddedDefinitions::Parsed(QStringLiteral("Sql")));
    EXPECT_FALSE(EmbeddedDefinitions::Parsed(QStringLiteral("text")));
    EXPECT_NE(a.SyntaxDefinition(), b.SyntaxDefinition());
    EXPECT_EQ(b.SyntaxDefinition()->Owner(), static_cast<IEditor*>(&b));
    EXPECT_EQ(b.SyntaxDefinition()->Name, QStringLiteral("PostgreSQL"));

    // Switching back and forth parses the dark theme at most once.
    for (int appearance : {2, 1, 2}) {
        Appearance::ForceAppearance(appearance);
        CodeEditors::CheckAppearance();
    }
    EXPECT_LE(EmbeddedThemes::ParseCount(), themes + 1);
    EXPECT_EQ(a.StyleForToken(QStringLiteral("keyword"), QString()).get(),
              EmbeddedThemes::Theme(true)->TokenStyles.Lookup(QStringLiteral("keyword")).get());
    EXPECT_EQ(a.TextColor(), Rgb(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(EmbeddedThemes::Theme(true)->DefaultTokenStyle()->TextColor, Rgb(0xDB, 0xE5, 0xF1));
    Appearance::ForceAppearance(0);
}

// Each test runs in a process of its own, so these are the first uses.
TEST(EmbeddedData, ConcurrentFirstUseParsesOnce)
{
    const QStringList keys = EmbeddedDefinitions::Keys();
    std::vector<std::vector<const void*>> seen(4);
    std::vector<std::thread> threads;
    for (auto& mine : seen)
        threads.emplace_back([&keys, &mine] {
            for (const QString& key : keys)
                mine.push_back(EmbeddedDefinitions::Parsed(key).get());
            for (bool dark : {false, true})
                mine.push_back(EmbeddedThemes::Theme(dark).get());
        });
    for (auto& t : threads)
        t.join();
    for (const auto& mine : seen)
        EXPECT_EQ(mine, seen.front());
    EXPECT_EQ(std::count(seen.front().begin(), seen.front().end(), nullptr), 0);
    EXPECT_EQ(EmbeddedDefinitions::ParseCount(), 9);
    EXPECT_EQ(EmbeddedThemes::ParseCount(), 2);
}
