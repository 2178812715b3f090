// Released lines: the table lets line objects go and keeps their state as
// the number of an interned LineState; lines made again are equal to the
// ones that went.
#include "FakeDefinition.h"
#include "ModelFixture.h"
#include <functional>
#include <set>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Everything a line shows the editor besides its runs.
struct Snapshot {
    qint64 Offset, Length, Delimiter;
    bool Dirty, Highlighted, Dropped, BlockStart, BlockEnd, HasSymbols;
    HighlightContextPtr Context;
    RegExPtr StartRule, EndRule;
    QString StateIn, StateOut;
    qint64 BlockIndent, Indent;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const TextLine& l)
{
    return {l.Offset(), l.Length(), l.DelimiterLength, l.IsDirty, l.IsHighlighted(), l.RunsDropped(),
            l.IsBlockStart(), l.IsBlockEnd(), l.LineSymbols != nullptr, l.Context, l.BlockStartRule(),
            l.BlockEndRule(), l.IndentationStateIn(), l.IndentationStateOut(), l.BlockIndentation(), l.Indent()};
}

std::vector<Snapshot> TakeAll(Model& m)
{
    std::vector<Snapshot> out;
    for (qint64 i = 0; i < m.Lines->Count(); ++i)
        out.push_back(Take(*m.Lines->GetLine(i)));
    return out;
}

// Blocks, a comment spanning lines, plain lines; many lines alike.
Text BlockText(int groups)
{
    Text t;
    for (int g = 0; g < groups; ++g)
        t += U"item {\rvalue a\rvalue b\r(\rpaired\r)\r/* note\rinside\r*/ done\r}\r";
    return t + U"end";
}

// Highlights every line as the background highlighter does and lets the
// runs go, as it does for lines far from the screen.
void HighlightAll(Model& m, FakeDefinition& def)
{
    HighlightContextPtr previous;
    QString state;
    for (qint64 i = 0; i < m.Lines->Count(); ++i) {
        TextLinePtr line = m.Lines->GetLine(i);
        previous = line->Highlight(&def, *m.Buffer, previous, 0);
        line->UpdateIndentationState(&def, state, m.LineText(i));
        state = line->IndentationStateOut();
        line->DropRuns();
    }
}

} // namespace

// Equal states get one number; any field that differs gets another.
TEST(LineStatesTest, InterningComparesEveryField)
{
    FakeDefinition def;
    LineState base;
    base.Flags = LineState::Highlighted | LineState::RunsDropped | LineState::HasBlockInfo | LineState::BlockStart;
    base.Context = def.Comment;
    base.StateIn = QStringLiteral("paren");
    base.StartRule = def.Brace;
    base.BlockIndent = 1;
    const std::vector<std::pair<const char*, std::function<void(LineState&)>>> changes = {
        {"context", [](LineState& s) { s.Context = std::make_shared<HighlightContext>(); }},
        {"no context", [](LineState& s) { s.Context.reset(); }},
        {"flags", [](LineState& s) { s.Flags |= LineState::BlockEnd; }},
        {"state in, other case", [](LineState& s) { s.StateIn = QStringLiteral("PAREN"); }},
        {"state out", [](LineState& s) { s.StateOut = QStringLiteral("x"); }},
        {"start rule", [&def](LineState& s) { s.StartRule = def.Paren; }},
        {"end rule", [&def](LineState& s) { s.EndRule = def.Brace; }},
        {"block indent", [](LineState& s) { s.BlockIndent = 2; }},
        {"indent", [](LineState& s) { s.Indent = 4; }},
    };
    LineStateTable table;
    const quint32 first = table.Intern(base);
    LineState same = base; // another line with the same context and block state
    EXPECT_EQ(table.Intern(same), first);
    std::set<quint32> numbers{first};
    for (const auto& [name, change] : changes) {
        LineState other = base;
        change(other);
        const quint32 n = table.Intern(other);
        EXPECT_TRUE(numbers.insert(n).second) << name;
        EXPECT_EQ(table.At(n), other) << name;
        EXPECT_EQ(table.Intern(other), n) << name;
    }
    EXPECT_EQ(table.Count(), changes.size() + 1);
    EXPECT_EQ(table.Intern(LineState()), LineStateTable::kNone); // a new line's state needs no entry
}

TEST(LineStatesTest, EqualStatesShareOneEntryAndLinesComeBackEqual)
{
    Model m;
    FakeDefinition def;
    m.Set(BlockText(300));
    HighlightAll(m, def);
    const std::vector<Snapshot> before = TakeAll(m);
    const qint64 count = m.Lines->Count();
    ASSERT_EQ(m.Lines->MadeLineCount(), count);

    EXPECT_EQ(m.Lines->ReleaseLines(0, count), count - 1); // all but the longest line
    EXPECT_EQ(m.Lines->MadeLineCount(), 1);
    // 3000 lines, a handful of distinct states: the block opener, closer,
    // "(" with its state name, the comment lines, the plain lines...
    EXPECT_LE(m.Lines->LineStates().Count(), 10u);

    // Block walks read the released lines without making them.
    EXPECT_EQ(m.Lines->NextBlockEndLine(0, false), 9);
    EXPECT_EQ(m.Lines->PreviousBlockStartLine(15, false), 13);
    EXPECT_EQ(m.Lines->NextBlockEndLine(2990, false), 2999);
    EXPECT_EQ(m.Lines->MadeLineCount(), 4);

    EXPECT_EQ(TakeAll(m), before);
    EXPECT_TRUE(MatchesNaive(m));
}

TEST(LineStatesTest, FoldingWorksAcrossReleasedLines)
{
    Model plain, released;
    FakeDefinition def;
    for (Model* m : {&plain, &released}) {
        m->Set(BlockText(40));
        HighlightAll(*m, def);
    }
    released.Lines->ReleaseLines(0, released.Lines->Count());
    for (qint64 line : {0, 13, 100, 109, 250}) {
        EXPECT_EQ(released.Lines->NextBlockEndLine(line, true), plain.Lines->NextBlockEndLine(line, true)) << line;
        EXPECT_EQ(released.Lines->PreviousBlockStartLine(line, true), plain.Lines->PreviousBlockStartLine(line, true))
            << line;
    }
    for (Model* m : {&plain, &released}) {
        m->Lines->ToggleLineFolding(100);
        m->Lines->ToggleLineFolding(110);
    }
    EXPECT_EQ(released.Lines->InvisibleLines(), plain.Lines->InvisibleLines());
    for (qint64 row : {0, 95, 100, 101, 150})
        EXPECT_EQ(released.Lines->GetNumberOfLinesNeededToView(row), plain.Lines->GetNumberOfLinesNeededToView(row))
            << row;
    EXPECT_EQ(TakeAll(released), TakeAll(plain));
}

// A line keeps its object whenever it holds more than a LineState can say,
// or somebody holds it.
TEST(LineStatesTest, LinesWithMoreThanTheirStateAreKept)
{
    struct Case {
        const char* name;
        // Sets line 5 up; `held` and `kept` stand for what a caller or an undo record holds.
        std::function<void(Model&, TextLinePtr& held, TextLineAttributesList& kept)> setUp;
        bool released;
    };
    const Case cases[] = {
        {"plain highlighted line", [](Model&, TextLinePtr&, TextLineAttributesList&) {}, true},
        {"runs not dropped yet", [](Model& m, TextLinePtr&, TextLineAttributesList&) {
             FakeDefinition def;
             m.Lines->GetLine(5)->Highlight(&def, *m.Buffer, nullptr, 0);
         }, true},
        {"held by a caller", [](Model& m, TextLinePtr& held, TextLineAttributesList&) { held = m.Lines->GetLine(5); }, false},
        {"symbols", [](Model& m, TextLinePtr&, TextLineAttributesList&) {
             m.Lines->GetLine(5)->LineSymbols = std::make_shared<SymbolDictionary>();
             m.Lines->GetLine(5)->LineSymbols->insert(QStringLiteral("s"), true);
         }, false},
        {"icon", [](Model& m, TextLinePtr&, TextLineAttributesList&) { m.Lines->GetLine(5)->SetIcon(QVariant(1)); }, false},
        {"empty attributes", [](Model& m, TextLinePtr&, TextLineAttributesList&) { m.Lines->GetLine(5)->GetAttributes(); }, true},
        {"attributes held for undo", [](Model& m, TextLinePtr&, TextLineAttributesList& kept) {
             kept = m.Lines->GetAttributesOfLinesInRange(m.Lines->LineOffset(5), 1);
         }, false},
        {"folded", [](Model& m, TextLinePtr&, TextLineAttributesList&) { m.Lines->GetLine(5)->Folded = true; }, false},
        {"hidden", [](Model& m, TextLinePtr&, TextLineAttributesList&) { m.Lines->GetLine(5)->Visible = false; }, false},
        {"needs indentation", [](Model& m, TextLinePtr&, TextLineAttributesList&) { m.Lines->GetLine(5)->NeedsIndentation = true; }, false},
        {"continued line", [](Model& m, TextLinePtr&, TextLineAttributesList&) { m.Lines->GetLine(5)->IsContinuedFromLine = 4; }, false},
        {"plain runs", [](Model& m, TextLinePtr&, TextLineAttributesList&) { m.Lines->GetLine(5)->ParseLine(*m.Buffer, 0); }, false},
        {"placeholder", [](Model& m, TextLinePtr&, TextLineAttributesList&) {
             m.Replace(m.Lines->LineOffset(5), 0, Text(U"<ph> "));
             FakeDefinition def;
             m.Lines->GetLine(5)->Highlight(&def, *m.Buffer, nullptr, 0);
             m.Lines->GetLine(5)->NeedsIndentation = false;
         }, false},
        {"indent", [](Model& m, TextLinePtr&, TextLineAttributesList&) { m.Lines->GetLine(5)->SetIndent(3); }, true},
        {"tab width of its own", [](Model& m, TextLinePtr&, TextLineAttributesList&) { m.Lines->GetLine(5)->SetTabWidth(9); }, false},
    };
    for (const Case& c : cases) {
        Model m;
        FakeDefinition def;
        m.Set(BlockText(10) + U"\rthe longest line of them all");
        HighlightAll(m, def);
        TextLinePtr held;
        TextLineAttributesList kept;
        c.setUp(m, held, kept);
        const Snapshot before = Take(*m.Lines->GetLine(5));
        const TextLine* object = m.Lines->GetLine(5).get();
        m.Lines->ReleaseLines(0, m.Lines->Count());
        const TextLinePtr after = m.Lines->GetLine(5);
        EXPECT_EQ(after.get() != object, c.released) << c.name;
        Snapshot expected = before;
        expected.Dropped = expected.Dropped || (c.released && expected.Highlighted);
        EXPECT_EQ(Take(*after), expected) << c.name;
    }
}

// Edits around released lines keep the table exact, and the lines the edit
// did not touch keep their states.
TEST(LineStatesTest, EditsAroundReleasedLines)
{
    Model m;
    FakeDefinition def;
    m.Set(BlockText(20));
    HighlightAll(m, def);
    std::vector<Snapshot> before = TakeAll(m);
    m.Lines->ReleaseLines(0, m.Lines->Count());

    m.Insert(m.Lines->LineOffset(50), Text(U"new\rlines\r")); // two lines more above line 50
    m.Remove(m.Lines->LineOffset(120), m.Lines->GetLine(120)->Length()); // line 120 (was 118) goes
    m.Insert(m.Lines->LineOffset(150), Text(U"x")); // one character in line 150
    ASSERT_TRUE(MatchesNaive(m));
    ASSERT_EQ(m.Lines->Count(), qint64(before.size()) + 1);
    auto sameState = [](Snapshot a, const Snapshot& b) {
        a.Offset = b.Offset;
        return a == b;
    };
    // Line 50 became "new" (keeping the old line's block state), old line 50
    // is a new line 52; line 120 joined the next one;
    // line 150 was typed in.
    for (qint64 i = 0; i < 50; ++i)
        EXPECT_TRUE(sameState(Take(*m.Lines->GetLine(i)), before[size_t(i)])) << i;
    for (qint64 i = 53; i < 120; ++i)
        EXPECT_TRUE(sameState(Take(*m.Lines->GetLine(i)), before[size_t(i - 2)])) << i;
    for (qint64 i = 121; i < m.Lines->Count(); ++i)
        if (i != 150)
            EXPECT_TRUE(sameState(Take(*m.Lines->GetLine(i)), before[size_t(i - 1)])) << i;
}

// Past the compaction threshold the numbers change; every line still gets
// its own state back.
TEST(LineStatesTest, ManyDistinctStatesSurviveCompaction)
{
    Model m;
    Text t;
    for (int i = 0; i < 6000; ++i)
        t += U"value\r";
    m.Set(t);
    const qint64 count = m.Lines->Count();
    auto setIndents = [&](qint64 upTo, const std::function<qint64(qint64)>& indent) {
        for (qint64 i = 0; i < upTo; ++i)
            m.Lines->GetLine(i)->SetIndent(indent(i));
        m.Lines->ReleaseLines(0, count);
        EXPECT_LE(m.Lines->MadeLineCount(), 1); // the longest line
    };
    auto expectIndents = [&](const std::function<qint64(qint64)>& indent) {
        for (qint64 i = 0; i < count; ++i)
            ASSERT_EQ(m.Lines->GetLine(i)->Indent(), indent(i)) << i;
        m.Lines->ReleaseLines(0, count);
    };
    // 6000 distinct states, then 7 that replace them: the first ones stay
    // in the table, unused, until a compaction.
    setIndents(count, [](qint64 i) { return i; });
    expectIndents([](qint64 i) { return i; });
    const quint32 full = m.Lines->LineStates().Count();
    EXPECT_GE(full, 5999u);
    setIndents(count, [](qint64 i) { return i % 7 + 1; });
    expectIndents([](qint64 i) { return i % 7 + 1; });
    // New states for the first 2500 lines pass the threshold: the unused
    // entries go and the rest are numbered anew.
    auto mixed = [](qint64 i) { return i < 2500 ? 20000 + i : i % 7 + 1; };
    setIndents(2500, mixed);
    EXPECT_LT(m.Lines->LineStates().Count(), full);
    expectIndents(mixed);
    m.Set(Text(U"a\rb"));
    EXPECT_EQ(m.Lines->LineStates().Count(), 0u);
}
