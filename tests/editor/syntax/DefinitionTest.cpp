/*
 * Checks how a TOML highlight definition becomes combined patterns, group numbers, contexts, block
 * rules and symbols, and which error text a bad document gives. Most tests build a definition
 * through `Load`, which puts a valid header in front of the body, and then query the result.
 * Failing input goes through `LoadError` and `MessageOf`, which turn an exception into one
 * comparable string. The tests share no state beyond the constants below, and an editor is
 * declared ahead of the definitions that receive its address, so it is destroyed after them.
 */
#include "FakeEditor.h"

#include "editor/syntax/SyntaxUtil.h"
#include "editor/toml/TomlCodec.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace SyntaxArea;
using SyntaxTest::FakeEditor;

namespace {

// Joins the exception's class name and message, so one string comparison checks both the type and
// the text. Exceptions of other types are not caught here and reach the test framework as
// failures. The `<no error>` result lets the same helper assert that nothing was thrown.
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

// Holds the two keys a document must have, so that bodies can leave them out. It ends in a newline
// and opens no table, which lets a body start with either a top-level key or a table. The name
// `test` matters too: the self-reference in the Extensions test depends on it.
const QString kHead = QStringLiteral("name = \"test\"\nengineVersion = \"2.0.0\"\n");

// Exceptions are not caught, so a body that fails to load ends the calling test instead of
// returning a half-filled definition.
std::shared_ptr<HighlightDefinition> Load(FakeEditor& editor, const QString& body)
{
    auto def = HighlightDefinition::Create(&editor);
    def->LoadFromTOML(kHead + body);
    return def;
}

// Takes the complete document, without adding `kHead`, so that cases can drop or damage the header
// keys. The definition is a temporary, and only the message survives.
QString LoadError(FakeEditor& editor, const QString& doc)
{
    return MessageOf([&] { HighlightDefinition::Create(&editor)->LoadFromTOML(doc); });
}

// Fetched from the code under test, so the expected patterns below follow any change to the
// whitespace rule. The group numbers below rely on it adding no capture groups of its own.
const QString WS = WhitespacePattern();

} // namespace

// ---------------------------------------------------------------------------
// Definition: contexts and the combined pattern

TEST(HighlightDefinition, CombinedPatternAndGroupNumbers)
{
    FakeEditor editor;
    EXPECT_EQ(HighlightDefinition::Create(&editor)->CombinedPattern(), "");

    // Each context is wrapped in one group, and the index holds the number of that wrapper. A is
    // group 1 and its keyword alternation group 2, so B is 3 and the trailing whitespace context
    // 4. The count of 5 includes group 0, the whole match.
    auto def = Load(editor, QStringLiteral("[contexts.A]\nkeywords = ['if', 'else']\n[contexts.B]\nregex = '\\d+'\n"));
    const QString full = QStringLiteral("(\\b(if|else)\\b)|(\\d+)|(") + WS + QStringLiteral(")");
    EXPECT_EQ(def->CombinedPattern(), full);
    EXPECT_EQ(def->SubExpressionIndex(), (std::vector<qint64>{1, 3, 4}));
    EXPECT_EQ(def->SubExpressionCount(), 5);

    // Names are looked up without regard to case. A disabled context leaves the pattern but keeps
    // its slot in the index, with a value below 1, so positions still line up with the contexts.
    // Whitespace moves from group 4 to 3, because B's group is gone.
    def->SetContextEnabled(QStringLiteral("b"), false);
    EXPECT_EQ(def->CombinedPattern(), QStringLiteral("(\\b(if|else)\\b)|(") + WS + QStringLiteral(")"));
    EXPECT_EQ(def->SubExpressionIndex()[0], 1);
    EXPECT_LT(def->SubExpressionIndex()[1], 1);
    EXPECT_EQ(def->SubExpressionIndex()[2], 3);
    EXPECT_EQ(def->SubExpressionCount(), 4);
    // Neither the disabled B nor the built-in whitespace context is listed here, which leaves A
    // alone.
    EXPECT_EQ(def->Contexts().size(), 1u);

    def->SetContextEnabled(QStringLiteral("B"), true);
    EXPECT_EQ(def->CombinedPattern(), full);
    EXPECT_EQ(def->SubExpressionIndex(), (std::vector<qint64>{1, 3, 4}));
    ASSERT_EQ(def->Contexts().size(), 2u);
    EXPECT_EQ(def->Contexts()[1]->Name(), "B");

    // The built-in whitespace context can be found by name like a declared one, whereas an unknown
    // name throws in both the getter and the setter.
    EXPECT_TRUE(def->ContextEnabled(QStringLiteral("FieldWhiteSpace")));
    EXPECT_EQ(MessageOf([&] { def->ContextEnabled(QStringLiteral("zz")); }),
              "InvalidArgumentException: Could not find a context named `zz` in highlight definition.");
    EXPECT_EQ(MessageOf([&] { def->SetContextEnabled(QStringLiteral("zz"), true); }),
              "InvalidArgumentException: Could not find a context named `zz` in highlight definition.");
    // The keywords come back sorted, not in the order the document lists them.
    EXPECT_EQ(def->Keywords(), (QStringList{"else", "if"}));
}

TEST(HighlightDefinition, GroupCountingByText)
{
    // These are results of a plain text scan, which works even on patterns that do not compile,
    // such as a lone `(`, counted as 1. Parentheses inside a character class are skipped, and in
    // `[]()]` the first `]` is a literal, so the class runs to the end. Anything opening with `(?`
    // counts as 0, including a named group.
    const struct {
        const char* pattern;
        qint64 count;
    } cases[] = {
        {"(a)(?:b)", 1}, {"[(]", 0},    {"[]()]", 0},  {"(?<n>x)", 0},  {"\\(a)", 0},
        {"\\\\(a)", 0},  {"\\b(", 1},   {"(", 1},      {"[\\]](a)", 0}, {"((a)|b)", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountGroupsByText(QString::fromLatin1(c.pattern)), c.count) << c.pattern;
    // Compiled patterns are counted by the engine, named groups included.
    EXPECT_EQ(CountCaptureGroups(QStringLiteral("(?<n>x)(y)")), 2);
    // The same text gives 0 in the table above. The regex reads `\\(a)`, an escaped backslash
    // followed by a group, which the engine sees as one group, while the text scan takes the
    // parenthesis for an escaped one.
    EXPECT_EQ(CountCaptureGroups(QStringLiteral("\\\\(a)")), 1);
}

TEST(HighlightDefinition, NamedGroupsDoNotShiftLaterContexts)
{
    FakeEditor editor;
    editor.AddStyle(QStringLiteral("named"), 0xFF0000AA);
    editor.AddStyle(QStringLiteral("num"), 0xFF0000BB);
    // The wrapper of the first context is group 1 and its named group `w` takes number 2, so `num`
    // starts at 3. If the named group were left out of the count, `num` would be looked up at 2
    // and `12` would lose its colour. Neither context names a style, so the style is found under
    // the context's own name.
    auto def = Load(editor, QStringLiteral("[contexts.named]\nregex = '(?<w>[a-z]+)'\n[contexts.num]\nregex = '\\d+'\n"));
    SegmentList segs;
    PlaceholderList phs;
    // The segments expected are `ab`, the space and `12`, which is why the number's colour is read
    // at position 2.
    def->Highlight(QStringLiteral("ab 12\r"), segs, phs, nullptr);
    ASSERT_GE(segs.size(), 3u);
    EXPECT_EQ(segs[0]->TextColor, 0xFF0000AAu);
    EXPECT_EQ(segs[2]->TextColor, 0xFF0000BBu);
}

TEST(HighlightDefinition, YesNo)
{
    EXPECT_EQ(HighlightDefinition::Bool2YN(true), "yes");
    EXPECT_EQ(HighlightDefinition::Bool2YN(false), "no");
    // The comparison ignores case but needs the whole word, so `y` counts as no.
    EXPECT_TRUE(HighlightDefinition::YN2Bool(QStringLiteral("YES")));
    EXPECT_FALSE(HighlightDefinition::YN2Bool(QStringLiteral("y")));
}

TEST(HighlightDefinition, CaseSensitiveLeavesContextsAlone)
{
    FakeEditor editor;
    auto def = Load(editor, QStringLiteral("[contexts.A]\nkeywords = ['if']\n"));
    // Contexts take their case setting while the document loads. Changing the definition
    // afterwards does not reach back into them.
    def->SetCaseSensitive(true);
    EXPECT_FALSE(def->AllContexts()[0]->ScannerCaseSensitive());
}

// ---------------------------------------------------------------------------
// Contexts

TEST(HighlightContext, Patterns)
{
    FakeEditor editor;
    auto def = HighlightDefinition::Create(&editor);

    // The third argument asks for a built-in whitespace sub-context, which becomes group 1. With
    // group 0 counted as well, the total is 2.
    auto withWs = HighlightContext::Create(&editor, false, true, def);
    EXPECT_EQ(withWs->SubContextCount(), 1u);
    EXPECT_EQ(withWs->SubExpressionIndex, (std::vector<qint64>{1}));
    EXPECT_EQ(withWs->SubExpressionCount, 2);
    EXPECT_EQ(withWs->SearchPattern(), QStringLiteral("(") + WS + QStringLiteral(")"));

    auto kw = HighlightContext::Create(&editor, false, false, def);
    kw->AddKeyword(QStringLiteral("if"));
    // A null keyword is dropped. Kept, it would add an empty alternative to the pattern,
    // `(if||else)`, which can match without consuming text.
    kw->AddKeyword(QString());
    kw->AddKeyword(QStringLiteral("else"));
    EXPECT_EQ(kw->ContextSearchPattern(), "\\b(if|else)\\b");
    kw->AddKeyword(QStringLiteral("late"));
    EXPECT_EQ(kw->ContextSearchPattern(), "\\b(if|else)\\b"); // cached until a sub-context is added

    auto rx = HighlightContext::Create(&editor, false, false, def);
    rx->AddRegEx(QStringLiteral("a+"));
    rx->AddRegEx(QStringLiteral("b"));
    EXPECT_EQ(rx->ContextSearchPattern(), "(a+|b)");

    auto region = HighlightContext::Create(&editor, false, false, def);
    region->SetStartRegEx(QStringLiteral("/\\*"));
    // A start pattern takes precedence over keywords, so the keyword does not show up in the
    // context's own pattern.
    region->AddKeyword(QStringLiteral("x"));
    EXPECT_EQ(region->ContextSearchPattern(), "/\\*");
    region->SetEndRegEx(QString());
    EXPECT_EQ(region->EndRegEx(), "");

    auto x = HighlightContext::Create(&editor, false, false, def);
    x->SetEntryRegEx(QStringLiteral("x"));
    // `withWs` has no start pattern, regex or keywords, so its own pattern is built from its
    // sub-contexts as one alternation. Adding `x` therefore has to show up at once as `|x`.
    withWs->AddSubContext(x);
    EXPECT_EQ(withWs->ContextSearchPattern(), QStringLiteral("(") + WS + QStringLiteral("|x)"));

    auto empty = HighlightContext::Create(&editor, false, false, def);
    EXPECT_EQ(empty->ContextSearchPattern(), "");
    empty->AddRegEx(QStringLiteral("z"));
    EXPECT_EQ(empty->ContextSearchPattern(), "(z)"); // empty text is never cached

    // The owner is checked on creation, so a context without a definition cannot come into being
    // through `Create`.
    EXPECT_EQ(MessageOf([&] { HighlightContext::Create(&editor, false, false, nullptr); }),
              "InvalidArgumentException: A highlight context must be owned by a syntax definition.");
}

TEST(HighlightContext, ContextsListAndPlaceholder)
{
    FakeEditor editor;
    auto def = HighlightDefinition::Create(&editor);
    auto parent = HighlightContext::Create(&editor, false, true, def);
    auto a = HighlightContext::Create(&editor, false, false, def);
    a->SetName(QStringLiteral("a"));
    a->SetEntryRegEx(QStringLiteral("a"));
    auto ws2 = HighlightContext::Create(&editor, false, false, def);
    // The whitespace name is recognised in any mix of case, so this ordinary context is treated as
    // whitespace and left out of `Contexts()`.
    ws2->SetName(QStringLiteral("FIELDWhitespace"));
    ws2->SetEntryRegEx(QStringLiteral(" "));
    auto off = HighlightContext::Create(&editor, false, false, def);
    off->SetEntryRegEx(QStringLiteral("o"));
    // A disabled sub-context is missing from `Contexts()` but still takes part in
    // `SubContextPattern()`. The two must not be assumed to cover the same set.
    off->SetEnabled(false);
    parent->AddSubContext(a);
    parent->AddSubContext(ws2);
    parent->AddSubContext(off);
    ASSERT_EQ(parent->Contexts().size(), 1u);
    EXPECT_EQ(parent->Contexts()[0], a);
    EXPECT_TRUE(parent->SubContextPattern().contains(QStringLiteral("|o)")));
    EXPECT_EQ(a->ParentContext(), parent);

    auto p1 = HighlightContext::Create(&editor, false, false, def);
    auto p2 = HighlightContext::Create(&editor, false, false, def);
    // Null is ignored. The count of 4 is the built-in whitespace context plus `a`, `ws2` and
    // `off`.
    parent->SetPlaceholderContextDef(nullptr);
    EXPECT_EQ(parent->SubContextCount(), 4u);
    // The first placeholder context is appended as a fifth sub-context and is also handed down to
    // the existing child `a`. A later call does not replace it, as the unchanged value and count
    // after `p2` show.
    parent->SetPlaceholderContextDef(p1);
    EXPECT_EQ(parent->SubContextCount(), 5u);
    EXPECT_EQ(a->PlaceholderContextDef(), p1);
    parent->SetPlaceholderContextDef(p2);
    EXPECT_EQ(parent->PlaceholderContextDef(), p1);
    EXPECT_EQ(parent->SubContextCount(), 5u);
}

TEST(HighlightContext, TablesAndTheirErrors)
{
    FakeEditor editor;
    // The keys are checked in an order these cases pin down. `regex` is reported ahead of `start`,
    // and a missing `end` is reported before the clash between `start` and `keywords`, which shows
    // up only once `end` is there. For nested tables the message names the inner one. The texts
    // are compared exactly, double space included.
    const struct {
        const char* table;
        const char* error;
    } cases[] = {
        {"[contexts.comment]\nregex = 'a'\nkeywords = ['b']",
         "The TOML table `comment` has the  `regex` key. Unexpected `start`, `end` or `keywords` key."},
        {"[contexts.block]\nstart = 'a'", "The TOML table for `block` is missing the `end` key."},
        {"[contexts.s]\nstart = 'a'\nend = 'b'\nkeywords = ['k']",
         "The TOML table `s` has the  `start` key. Unexpected `regex` and/or `keywords` key."},
        {"[contexts.s]\nstart = 'a'\nkeywords = ['k']", "The TOML table for `s` is missing the `end` key."},
        {"[contexts.k]\nend = 'b'\nkeywords = ['k']",
         "The TOML table `k` has the  `keywords` key. Unexpected `start`, `end` or `regex` key."},
        {"[contexts.k]\nkeywords = 'k'",
         "Expected a string array as the value of the `keywords` key in the `k` context definition."},
        {"[contexts.r]\nregexes = 'k'",
         "Expected a string array as the value of the `regexes` key in the `r` context definition."},
        {"[contexts.outer.inner]\nkeywords = 'k'",
         "Expected a string array as the value of the `keywords` key in the `inner` context definition."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadError(editor, kHead + QString::fromLatin1(c.table)),
                  QStringLiteral("InvalidArgumentException: ") + QString::fromLatin1(c.error))
            << c.table;
}

TEST(HighlightContext, NestedTablesInheritFallbackAndCase)
{
    FakeEditor editor;
    // The contexts keep document order: region, top, plain, empty, off, odd, then the whitespace
    // context, which makes at least 7. The positions used below depend on that order. The last
    // table also shows that an unknown key and an `end` without `start` load without an error.
    auto def = Load(editor, QStringLiteral("[contexts.region]\nstart = '<'\nend = '>'\nfallback = 'comment'\n"
                                           "[contexts.region.marker]\nregex = 'marker'\n"
                                           "[contexts.top]\ncaseSensitive = true\n[contexts.top.n]\nregex = 'n'\n"
                                           "[contexts.plain.n]\nregex = 'n'\n"
                                           "[contexts.empty]\n[contexts.off]\nenabled = false\nregex = 'q'\n"
                                           "[contexts.off.child]\nregex = 'c'\n"
                                           "[contexts.odd]\nfallbak = 'x'\nend = 'e'\n"));
    const auto& all = def->AllContexts();
    ASSERT_GE(all.size(), 7u);
    const HighlightContextPtr region = all[0];
    // A context has two patterns: this one finds where the region begins, while `SearchPattern()`
    // is built from the sub-contexts, here whitespace and `marker`.
    EXPECT_EQ(region->ContextSearchPattern(), "<");
    ASSERT_EQ(region->SubContextCount(), 2u);
    // Position 0 is the whitespace sub-context, so `marker` sits at 1. It sets no fallback and
    // takes over the one from its parent.
    EXPECT_EQ(region->SubContextAt(1)->Fallback(), "comment");
    EXPECT_EQ(region->SearchPattern(), QStringLiteral("(") + WS + QStringLiteral(")|(marker)"));
    EXPECT_EQ(region->SubExpressionIndex, (std::vector<qint64>{1, 3}));
    EXPECT_EQ(region->SubExpressionCount, 3);

    // Case sensitivity passes from a table to the tables nested in it, just as the fallback does.
    EXPECT_TRUE(all[1]->ScannerCaseSensitive());
    EXPECT_TRUE(all[1]->SubContextAt(1)->ScannerCaseSensitive());
    EXPECT_EQ(all[2]->SubContextAt(1)->Fallback(), "");
    // A table without keys is valid. Its whitespace sub-context is all it has, so that supplies
    // its pattern.
    EXPECT_EQ(all[3]->ContextSearchPattern(), QStringLiteral("(") + WS + QStringLiteral(")"));
    // Being disabled is not inherited: the child still reports itself as enabled although its
    // parent is off.
    EXPECT_FALSE(all[4]->Enabled());
    EXPECT_TRUE(all[4]->SubContextAt(1)->Enabled());
    EXPECT_EQ(def->Contexts().size(), 5u); // "off" left out
}

TEST(HighlightContext, PlaceholdersIgnoreNestingAndExtensions)
{
    FakeEditor editor;
    bool asked = false;
    // Records whether the loader asked for an extension. The flag must stay false, since the
    // `extension` key of a placeholder is to be ignored.
    editor.RequestExtension = [&](const QString&) {
        asked = true;
        return std::shared_ptr<HighlightDefinition>();
    };
    auto def = Load(editor, QStringLiteral("[contexts]\ncaseSensitive = true\n[contexts.a]\nregex = 'a'\n"
                                           "[placeholders.ph]\nregex = '<#(.*?)#>'\nextension = 'json'\n"
                                           "[placeholders.ph.nested]\nregex = 'n'\n"));
    // The order is declared contexts, placeholders, then whitespace. The placeholder has no
    // sub-contexts at all, not even the whitespace one, and does not take over `caseSensitive`
    // from the `contexts` table.
    const auto& all = def->AllContexts();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[1]->IsPlaceholder);
    EXPECT_EQ(all[1]->SubContextCount(), 0u);
    EXPECT_FALSE(all[1]->ScannerCaseSensitive());
    EXPECT_TRUE(all[2]->IsWhitespace());
    EXPECT_FALSE(asked);
    EXPECT_TRUE(def->CaseSensitive());
}

TEST(HighlightContext, Extensions)
{
    FakeEditor editor;
    // Stands in for the editor looking up another language by name. Null means the name is
    // unknown, and the context is then left with just its whitespace sub-context rather than
    // failing to load.
    editor.RequestExtension = [&](const QString& name) -> std::shared_ptr<HighlightDefinition> {
        if (name != QLatin1String("inner"))
            return nullptr;
        auto d = HighlightDefinition::Create(&editor);
        d->LoadFromTOML(QStringLiteral("name = 'inner'\nengineVersion = '2.0.0'\n[contexts.x]\nregex = 'x'\n"
                                       "[contexts.y]\nregex = 'y'\nenabled = false\n"));
        return d;
    };
    // `TEST` matches the definition's own name `test` without regard to case, so the third context
    // refers back to the definition being loaded. The callback would have returned null for that
    // name.
    auto def = Load(editor, QStringLiteral("[contexts.script]\nstart = '<s>'\nend = '</s>'\nextension = 'inner'\n"
                                           "[contexts.unknown]\nstart = '<u>'\nend = '</u>'\nextension = 'nope'\n"
                                           "[contexts.self]\nstart = '\\('\nend = '\\)'\nextension = 'TEST'\n"));
    // A weak pointer is used because a shared one would itself keep the context alive. The inner
    // scope also ends the strong copy `self` before the definition is reset, otherwise the expiry
    // checks could not succeed.
    std::weak_ptr<HighlightContext> weakSelf;
    {
        const auto& all = def->AllContexts();
        ASSERT_EQ(all[0]->SubContextCount(), 2u); // whitespace + x (y is disabled)
        EXPECT_EQ(all[0]->SubContextAt(1)->Name(), "x");
        EXPECT_EQ(all[1]->SubContextCount(), 1u);
        // Self-reference: every enabled context, itself included, never the whitespace context.
        const HighlightContextPtr self = all[2];
        ASSERT_EQ(def->ContextsToSelfReference().size(), 1u);
        // The four are whitespace, `script`, `unknown` and the context itself, which is therefore
        // at position 3. This makes it its own sub-context, a cycle of pointers that has to be
        // broken for it to be freed.
        ASSERT_EQ(self->SubContextCount(), 4u);
        EXPECT_EQ(self->SubContextAt(3), self);
        weakSelf = self;
    }

    // Nested parentheses highlight without endless recursion, and the
    // definition is released despite the loop.
    SegmentList segs;
    PlaceholderList phs;
    def->Highlight(QStringLiteral("((((a))))\r"), segs, phs, nullptr);
    // The segments must reach the end of the input: four opening parentheses, one letter, four
    // closing ones and the line end make 10.
    EXPECT_EQ(segs.back()->Offset() + segs.back()->Length(), 10);
    std::weak_ptr<HighlightDefinition> weak = def;
    def.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(weakSelf.expired());

    // With extensions switched off in the editor, even a name the callback knows adds nothing, so
    // whitespace is the single sub-context.
    editor.Extensions = false;
    auto plain = Load(editor, QStringLiteral("[contexts.script]\nstart = '<s>'\nend = '</s>'\nextension = 'inner'\n"));
    EXPECT_EQ(plain->AllContexts()[0]->SubContextCount(), 1u);
}

// ---------------------------------------------------------------------------
// Definition documents

TEST(DefinitionDocuments, PlainTextDocument)
{
    FakeEditor editor;
    auto def = HighlightDefinition::Create(&editor);
    // A single-quoted TOML string keeps its backslashes, so the regex is `\\x00`: a literal
    // backslash followed by the text `x00`, not the character with code 0.
    def->LoadFromTOML(QStringLiteral("name = \"Plain Text\"\nengineVersion = \"2.0.0\"\ndefinitionVersion = \"1.0.0\"\n"
                                     "[contexts]\ncaseSensitive = false\n[contexts.nothing]\nregex = '\\\\x00'\n"));
    EXPECT_EQ(def->Name, "Plain Text");
    ASSERT_TRUE(def->Version);
    EXPECT_EQ(def->Version->ToString(), "1.0.0");
    EXPECT_FALSE(def->CaseSensitive());
    ASSERT_EQ(def->AllContexts().size(), 2u);
    EXPECT_EQ(def->AllContexts()[0]->Name(), "nothing");
    EXPECT_TRUE(def->AllContexts()[1]->IsWhitespace());
}

TEST(DefinitionDocuments, Errors)
{
    FakeEditor editor;
    const QString form = QStringLiteral("The string should be in the form: \"MAJOR.MINOR.PATCH\"");
    // Many of these documents have more than one fault, which fixes the order of the checks:
    // `engineVersion` first, then `definitionVersion`, then `name`. Versions are parsed before
    // they are printed, so `02.0.1` is reported as `2.0.1`. In the last case the input ends right
    // after `[a`, and the parser reports that end as a newline.
    const struct {
        QString doc;
        QString error;
    } cases[] = {
        {QString(), "InvalidArgumentException: Missing definition `engineVersion` key."},
        {"EngineVersion = '2.0.0'\nname = 'x'", "InvalidArgumentException: Missing definition `engineVersion` key."},
        {"engineVersion = '2.0.1'\nname = 'x'",
         "UnsupportedOperationException: This definition requires SyntaxArea highlight engine version 2.0.1 "
         "(current engine version is 2.0.0)."},
        {"engineVersion = '02.0.1'", "UnsupportedOperationException: This definition requires SyntaxArea highlight "
                                     "engine version 2.0.1 (current engine version is 2.0.0)."},
        {"engineVersion = '3.0.0'", "UnsupportedOperationException: This definition requires SyntaxArea highlight "
                                    "engine version 3.0.0 (current engine version is 2.0.0)."},
        {"engineVersion = '2.0'\ndefinitionVersion = 'x'",
         "InvalidArgumentException: Invalid version format for `engineVersion`. Expected a semantic version string: "
             + form},
        {"engineVersion = '2.0.0'\ndefinitionVersion = 'x'",
         "InvalidArgumentException: If a `definitionVersion` key is provided then it must be a semantic version "
         "string: " + form},
        {"engineVersion = '2.0.0'", "InvalidArgumentException: Missing definition `name` key."},
        {kHead + "[contexts]\ncaseSensitive = true",
         "InvalidArgumentException: Expected at least one context within the `contexts` table."},
        {kHead + "[blocks]\nb = 1",
         "InvalidArgumentException: An error occurred whilst parsing the definition's blocks: The value is not a table."},
        {kHead + "[blocks.brace]\nend = '}'\nindent = 1",
         "InvalidArgumentException: An error occurred whilst parsing the definition's blocks: The `brace` block is "
         "missing the `start` key."},
        {kHead + "[blocks.brace]\nstart = '{'",
         "InvalidArgumentException: An error occurred whilst parsing the definition's blocks: The `brace` block is "
         "missing the `end` key."},
        {kHead + "[lineContinuationMarker]\nindent = 1",
         "InvalidArgumentException: The `lineContinuation` table is missing the required `regex` key."},
        {kHead + "[lineContinuationMarker]\nregex = '_$'",
         "InvalidArgumentException: The `lineContinuation` table is missing the required `indent` key."},
        {kHead + "[symbols.class]\nlTrim = 'x'",
         "InvalidArgumentException: An error occurred whilst parsing the definition's symbols: The `class` symbol "
         "table is missing the required `regex` key."},
        {kHead + "[symbols]\nclass = 1",
         "InvalidArgumentException: An error occurred whilst parsing the definition's symbols: The value is not a "
         "table."},
        {"name = 'x'\nengineVersion = '2.0.0'\n[a", "TCException: Error on row 3, column 3: Expected ']' but found '\n'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadError(editor, c.doc), c.error) << c.doc.toStdString();

    // The engine's own version and older ones are accepted. Together with the rejected `2.0.1`
    // above, this fixes the limit exactly at 2.0.0.
    for (const char* ok : {"2.0.0", "1.9.9", "0.0.0"})
        EXPECT_EQ(LoadError(editor, QStringLiteral("name = 'x'\nengineVersion = '%1'").arg(QLatin1String(ok))),
                  "<no error>");
}

TEST(DefinitionDocuments, OptionalTables)
{
    FakeEditor editor;
    // A top-level `blocks` that is not a table is skipped, unlike a plain value inside `[blocks]`,
    // which is an error. Likewise the `contexts` table may be left out altogether, while one
    // without any context is refused.
    auto def = Load(editor, QStringLiteral("blocks = 1\n[symbols]\n[placeholders.p]\nregex = 'p'\n"));
    EXPECT_FALSE(def->Version);
    EXPECT_FALSE(def->CaseSensitive());
    ASSERT_EQ(def->AllContexts().size(), 2u);
    EXPECT_TRUE(def->AllContexts()[0]->IsPlaceholder);

    // `note` is a plain value among the contexts and is skipped, so the three entries are `a`, `p`
    // and whitespace.
    auto mixed = Load(editor, QStringLiteral("[contexts]\ncaseSensitive = true\nnote = 'x'\n[contexts.a]\nregex = 'a'\n"
                                             "[placeholders.p]\nregex = 'p'\n"));
    ASSERT_EQ(mixed->AllContexts().size(), 3u);
    EXPECT_EQ(mixed->AllContexts()[1]->Name(), "p");
    EXPECT_FALSE(mixed->AllContexts()[1]->ScannerCaseSensitive()); // placeholders start case-insensitive
    EXPECT_TRUE(mixed->AllContexts()[0]->ScannerCaseSensitive());
}

TEST(DefinitionDocuments, Files)
{
    FakeEditor editor;
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.toml"));
    EXPECT_EQ(MessageOf([&] { HighlightDefinition::FromTOMLFile(missing, &editor); }),
              "InvalidArgumentException: Cannot load a non-existent definition file.");
    EXPECT_EQ(MessageOf([&] { HighlightDefinition::FromTOMLFile(dir.path(), &editor); }),
              "InvalidArgumentException: Expected a definition file instead got a folder.");
    QFile f(dir.filePath(QStringLiteral("d.toml")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("name = 'x'\nengineVersion = '2.0.0'\n[a");
    // Closing flushes the buffered bytes to disk. Without it, the loads below could read an
    // incomplete file.
    f.close();
    // The file is also malformed, so getting this message shows that the editor is checked before
    // the contents are parsed.
    EXPECT_EQ(MessageOf([&] { HighlightDefinition::FromTOMLFile(f.fileName(), nullptr); }),
              "InvalidArgumentException: The owning editor cannot be Nil.");
    // Loading from a file wraps the parser's exception in an `InvalidArgumentException`, whereas
    // `LoadFromTOML` lets the `TCException` through unchanged.
    EXPECT_EQ(MessageOf([&] { HighlightDefinition::FromTOMLFile(f.fileName(), &editor); }),
              "InvalidArgumentException: Invalid syntax definition file: Error on row 3, column 3: Expected ']' but "
              "found '\n'");
    EXPECT_EQ(MessageOf([&] { HighlightDefinition::Create(&editor)->LoadFromTOMLFile(QString()); }),
              "InvalidArgumentException: Cannot load definition file (file is Nil).");
    // The instance method reports a missing file as one it cannot open. The existence check with
    // its own message belongs to the static function above.
    EXPECT_EQ(MessageOf([&] { HighlightDefinition::Create(&editor)->LoadFromTOMLFile(missing); }),
              "InvalidArgumentException: Cannot open the syntax definition file for reading.");
}

// ---------------------------------------------------------------------------
// Code blocks and line continuation

TEST(CodeBlocks, BraceRules)
{
    FakeEditor editor;
    auto none = Load(editor, QStringLiteral("[contexts.a]\nregex = 'a'\n"));
    QString state;
    RegExPtr rule;
    EXPECT_FALSE(none->SupportsCodeBlocks());
    // Without block rules, the incoming state is copied to the output and the rule stays null, so
    // a caller can carry the state from line to line without a special case.
    EXPECT_EQ(none->IsBlockStart(QStringLiteral("{"), QStringLiteral("s"), state, rule), 0);
    EXPECT_EQ(state, "s");
    EXPECT_FALSE(none->IsBlockEnd(QStringLiteral("}"), QStringLiteral("t"), state, rule));
    EXPECT_EQ(state, "t");
    EXPECT_FALSE(rule);

    // Rules are tried in document order and the first match wins. `if (x) {` fits both `brace` and
    // `other` but gives indent 1. In `{ x` the brace is followed by neither the line end nor `#`,
    // so `brace` fails and `other` gives 2.
    auto def = Load(editor, QStringLiteral("[blocks.brace]\nstart = '\\{\\s*(?:$|#)'\nend = '^\\s*\\}'\nindent = 1\n"
                                           "[blocks.other]\nstart = '\\{'\nend = 'zz'\nindent = 2\n"
                                           "[blocks.word]\nstart = 'BEGIN'\nend = 'END'\nindent = 0\n"));
    EXPECT_TRUE(def->SupportsCodeBlocks());
    EXPECT_EQ(def->IsBlockStart(QStringLiteral("if (x) {"), QString(), state, rule), 1);
    const RegExPtr brace = rule;
    ASSERT_TRUE(brace);
    EXPECT_EQ(def->IsBlockStart(QStringLiteral("}"), QString(), state, rule), 0);
    RegExPtr endRule;
    EXPECT_TRUE(def->IsBlockEnd(QStringLiteral("}"), QString(), state, endRule));
    // `IsBlockEnd` hands back the same rule object that `IsBlockStart` gave for this block, so a
    // caller can pair an end with its start by comparing pointers.
    EXPECT_EQ(endRule, brace);
    RegExPtr r2;
    EXPECT_EQ(def->IsBlockStart(QStringLiteral("} else {"), QString(), state, r2), 1);
    EXPECT_EQ(r2, brace);
    EXPECT_EQ(def->IsBlockStart(QStringLiteral("{ x"), QString(), state, r2), 2); // second rule
    EXPECT_EQ(def->IsBlockStart(QStringLiteral("begin"), QString(), state, r2), 0);
    EXPECT_NE(r2, brace); // matched with indent 0: rule set anyway
}

TEST(CodeBlocks, States)
{
    FakeEditor editor;
    // `php` switches the state on a match, and `fn` applies only in that state. The condition is
    // written `PHP` and the state `php`, so the comparison must ignore case.
    auto def = Load(editor, QStringLiteral("[blocks.php]\nstart = '<\\?'\nend = '\\?>'\nindent = 0\nstartState = 'php'\n"
                                           "endState = 'html'\n"
                                           "[blocks.fn]\nstart = 'function'\nend = 'end'\nindent = 1\n"
                                           "startCondition = 'PHP'\nendCondition = 'php'\n"));
    QString state;
    RegExPtr rule;
    def->IsBlockStart(QStringLiteral("<?"), QString(), state, rule);
    EXPECT_EQ(state, "php");
    // The incoming state is empty, so the condition of `fn` fails although the text matches. The
    // next call passes `php` and gets the indent of 1.
    EXPECT_EQ(def->IsBlockStart(QStringLiteral("function f"), QString(), state, rule), 0);
    EXPECT_EQ(def->IsBlockStart(QStringLiteral("function f"), QStringLiteral("php"), state, rule), 1);
    EXPECT_EQ(state, "php"); // no startState: unchanged
    EXPECT_TRUE(def->IsBlockEnd(QStringLiteral("end"), QStringLiteral("php"), state, rule));
}

TEST(CodeBlocks, LineContinuation)
{
    FakeEditor editor;
    auto def = Load(editor, QStringLiteral("[lineContinuationMarker]\nregex = '_\\s*$'\nindent = 2\n"));
    // The line end is part of the text passed in. `\s*` takes up the `\r`, so the marker is still
    // found at the end.
    EXPECT_EQ(def->IsLineContinuation(QStringLiteral("x = a + _\r")), 2);
    EXPECT_EQ(def->IsLineContinuation(QStringLiteral("x = a")), 0);
    // A marker with indent 0 gives the same result as no marker, so the return value alone cannot
    // tell the two apart.
    auto zero = Load(editor, QStringLiteral("[lineContinuationMarker]\nregex = '_'\nindent = 0\n"));
    EXPECT_EQ(zero->IsLineContinuation(QStringLiteral("_")), 0);
}

// ---------------------------------------------------------------------------
// Document symbols

TEST(DocumentSymbols, PatternAndNumbers)
{
    FakeEditor editor;
    auto one = Load(editor, QStringLiteral("[symbols.a]\nregex = 'x+'\n"));
    EXPECT_EQ(one->SymbolPattern(), "(x+)");
    EXPECT_EQ(one->SymbolCount(), 1);
    EXPECT_EQ(one->SymbolIndex(), (std::vector<qint64>{1}));

    // The wrapper of `a` is group 1. `b` is 2 with inner groups 3 and 4, which puts `c` at 5 with
    // its inner group at 6. The count of 6 leaves out group 0, unlike `SubExpressionCount()`.
    auto three = Load(editor, QStringLiteral("[symbols.a]\nregex = 'a'\n[symbols.b]\nregex = '(b)(c)'\n"
                                             "[symbols.c]\nregex = '(?:x)(d)'\n"));
    EXPECT_EQ(three->SymbolIndex(), (std::vector<qint64>{1, 2, 5}));
    EXPECT_EQ(three->SymbolCount(), 6);
    auto found = three->ScanSymbols(QStringLiteral("xd"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value(QStringLiteral("xd")).value<DocumentSymbol>().Type, "c");
}

TEST(DocumentSymbols, Scanning)
{
    FakeEditor editor;
    auto def = Load(editor, QStringLiteral("[symbols.constructor]\nregex = '^\\s*constructor\\(.*?\\)\\s*\\{'\n"
                                           "rTrim = '{'\n"
                                           "[symbols.func]\nregex = 'func \\w+'\nlTrim = 'func '\n"
                                           "[symbols.ab]\nregex = 'ABabx'\nlTrim = 'ab'\n"
                                           "[symbols.blank]\nregex = '~+'\nlTrim = '~'\n"));
    // The match starts at the indentation, so the offset is 0 although the name begins two
    // characters later. Removing `{` leaves the space before it in place, and that space is part
    // of the name and of the lookup key.
    auto found = def->ScanSymbols(QStringLiteral("  constructor(a, b) {"));
    ASSERT_TRUE(found);
    const DocumentSymbol ctor = found->value(QStringLiteral("constructor(a, b) ")).value<DocumentSymbol>();
    EXPECT_EQ(ctor.Name, "constructor(a, b) ");
    EXPECT_EQ(ctor.Offset, 0);
    EXPECT_EQ(ctor.Type, "constructor");

    // `lTrim` is removed repeatedly and without regard to case: first `AB`, then `ab`, which
    // leaves `x`.
    found = def->ScanSymbols(QStringLiteral("ABabx"));
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->contains(QStringLiteral("x")));

    // `Foo` and `foo` share one entry, and the later one wins. Its offset is 8 for `func Foo`,
    // then one each for the line end, the accented letter, the emoji and the space, making 12; in
    // UTF-16 units it would be 13. `~~~` is trimmed to nothing and dropped.
    found = def->ScanSymbols(QStringLiteral("func Foo\r\u00E9\U0001F600 func foo ~~~"));
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1);
    const DocumentSymbol later = found->value(QStringLiteral("foo")).value<DocumentSymbol>();
    EXPECT_EQ(later.Offset, 12); // code points, the line end counted
    EXPECT_FALSE(def->ScanSymbols(QStringLiteral("nothing here")));
    EXPECT_FALSE(Load(editor, QStringLiteral("[contexts.a]\nregex = 'a'"))->ScanSymbols(QStringLiteral("a")));

    // `q*` matches the empty string at every position of this text. The scan has to move on after
    // an empty match to finish at all, and such matches yield no symbol.
    auto emptyMatch = Load(editor, QStringLiteral("[symbols.e]\nregex = 'q*'\n"));
    EXPECT_FALSE(emptyMatch->ScanSymbols(QString(10000, QLatin1Char('a'))));
}

TEST(DefinitionDocuments, InvalidPatternsAreReportedAtLoad)
{
    FakeEditor editor;
    // Only the start of each message is compared, because what follows the colon is the regex
    // library's own wording. Each prefix must name the faulty part, whether a context, its end, a
    // block's start or a symbol.
    EXPECT_TRUE(LoadError(editor, kHead + QStringLiteral("[contexts.bad]\nregex = 'a(b'\n"))
                    .startsWith(QStringLiteral("InvalidArgumentException: The regular expression of `bad` is invalid: ")));
    EXPECT_TRUE(LoadError(editor, kHead + QStringLiteral("[contexts.c]\nstart = 'a'\nend = '[z'\n"))
                    .startsWith(QStringLiteral("InvalidArgumentException: The regular expression of the end of `c`")));
    EXPECT_TRUE(LoadError(editor, kHead + QStringLiteral("[blocks.b]\nstart = '('\nend = 'x'\nindent = 1\n"))
                    .startsWith(QStringLiteral("InvalidArgumentException: An error occurred whilst parsing the "
                                               "definition's blocks: The regular expression of the start of the `b` block")));
    EXPECT_TRUE(LoadError(editor, kHead + QStringLiteral("[symbols.s]\nregex = ')'\n"))
                    .startsWith(QStringLiteral("InvalidArgumentException: An error occurred whilst parsing the "
                                               "definition's symbols: The regular expression of the `s` symbol")));
}
