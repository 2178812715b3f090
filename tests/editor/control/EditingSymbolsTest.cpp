// Document symbols reported from highlighted JavaScript.
#include "EditingFixture.h"
#include "editor/core/CodeEditors.h"

using namespace SyntaxArea;

namespace {

// The numbers on the right are the zero-based lines passed to SymbolAtLine. Each lone CR counts as
// one character, so "class" starts at 10 + 1 = 11.
const char* const kScript =
    "// shapes\r"          // 0
    "\r"                   // 1
    "class Shape {\r"      // 2
    "  constructor(a) {\r" // 3
    "    this.a = a;\r"    // 4
    "  }\r"                // 5
    "}\r"                  // 6
    "var x = 1;";          // 7

} // namespace

TEST(EditingSymbols, NoSymbolRules)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("{\"a\": 1}"));
    EXPECT_TRUE(e->DocumentSymbols().empty());
    EXPECT_EQ(e->SymbolCount(), 0);
    EXPECT_FALSE(e->SymbolAtLine(0));
    // A line before the text gives an empty result too.
    EXPECT_FALSE(e->SymbolAtLine(-1));
    EXPECT_FALSE(e->CaretSymbol());
}

TEST(EditingSymbols, JavaScriptClassAndConstructor)
{
    auto e = EditingTest::MakeEditor();
    e->SetKeepTextIndented(false);
    e->SetSyntaxDefinition(CodeEditors::NewDefinition(e.get(), QStringLiteral("javascript")));
    // Symbols come from highlighting, so nothing below may be read until this wait succeeds.
    ASSERT_TRUE(EditingTest::ChangeAndWaitForHighlighting(*e, [&] { e->SetText(QString::fromLatin1(kScript)); }));

    EXPECT_EQ(e->SymbolCount(), 2);
    const auto all = e->DocumentSymbols();
    ASSERT_EQ(all.size(), 2u);
    const auto cls = e->SymbolAtLine(2);
    ASSERT_TRUE(cls);
    EXPECT_EQ(cls->Type, QStringLiteral("class"));
    EXPECT_EQ(cls->Offset, 11);
    for (qint64 line : {5, 6}) {
        const auto s = e->SymbolAtLine(line);
        ASSERT_TRUE(s) << line;
    }
    const auto ctor = e->SymbolAtLine(4);
    ASSERT_TRUE(ctor);
    EXPECT_EQ(ctor->Type, QStringLiteral("constructor"));
    EXPECT_EQ(e->SymbolAtLine(6)->Type, QStringLiteral("class"));
    EXPECT_FALSE(e->SymbolAtLine(7));
    EXPECT_FALSE(e->SymbolAtLine(0));

    e->ChangeSelection(0, 0);
    EXPECT_FALSE(e->CaretSymbol());
    e->ChangeSelection(20, 0);
    ASSERT_TRUE(e->CaretSymbol());

    // Offsets follow the line's current start, before it is highlighted again.
    e->Insert(0, QStringLiteral("abc"));
    // Without this flag the loop would pass silently if no class were listed.
    bool found = false;
    for (const auto& s : e->DocumentSymbols())
        if (s.Type == QLatin1String("class")) {
            EXPECT_EQ(s.Offset, 14);
            found = true;
        }
    EXPECT_TRUE(found);
}
