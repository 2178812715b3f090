/*
 * Checks how a TextLine turns its stretch of a GapBuffer into runs, by plain splitting in
 * ParseLine or through a definition in Highlight, and how it keeps indent, widths, block state and
 * placeholders. Lines are mostly built by hand from an offset and a length, which have to match
 * the text where a buffer is read. Segs copies the runs into plain values for comparison. The
 * tests of edits use a model whose line manager follows inserts and removals, and compare the
 * edited line with one built fresh from the same text.
 */
#include "FakeDefinition.h"
#include "ModelFixture.h"
#include "editor/text/TextLine.h"
#include <gtest/gtest.h>
#include <algorithm>

using namespace SyntaxArea;
using TestSupport::FakeDefinition;

namespace {
// Offsets count from the line's start, not the buffer's. In the expected tables type 0 is a text
// run, 1 a space, 2 a tab and 3 a line end.
struct Seg { qint64 offset, length, type; };

std::vector<Seg> Segs(const TextLine& line)
{
    std::vector<Seg> out;
    for (const auto& w : line.Words())
        out.push_back({w->Offset(), w->Length(), w->Type});
    return out;
}

// Found by argument-dependent lookup when vectors of Seg are compared, so it has to stay in the
// namespace of Seg.
bool operator==(const Seg& a, const Seg& b) { return a.offset == b.offset && a.length == b.length && a.type == b.type; }
} // namespace

TEST(TextLineTest, ParseLineSegments)
{
    struct Case { const char32_t* text; std::vector<Seg> segs; };
    // Each space is a run of its own, so two spaces give {2, 1, 1} and {3, 1, 1}, while CR LF is
    // one run of length 2. Lengths count code points: the emoji, U+00A0 and x make one text run of
    // 3, so a no-break space does not split text.
    const Case cases[] = {
        {U"ab  c\t\r", {{0, 2, 0}, {2, 1, 1}, {3, 1, 1}, {4, 1, 0}, {5, 1, 2}, {6, 1, 3}}},
        {U"abc", {{0, 3, 0}}},
        {U"ab\r\n", {{0, 2, 0}, {2, 2, 3}}},
        {U"ab\n", {{0, 2, 0}, {2, 1, 3}}},
        {U"\u00E9 z", {{0, 1, 0}, {1, 1, 1}, {2, 1, 0}}},
        {U"\U0001F600\u00A0x", {{0, 3, 0}}},
        {U"", {}},
    };
    for (const auto& c : cases) {
        GapBuffer buffer;
        const Text t(c.text);
        // The two extra characters put the line at buffer offset 2, so runs that reported buffer
        // offsets would not match the table.
        buffer.SetText(Text(U"zz") + t);
        TextLine line(2, static_cast<qint64>(t.size()), 0, 4, 0);
        line.ParseLine(buffer, Rgb(0, 0, 0));
        EXPECT_TRUE(Segs(line) == c.segs) << ToQString(t).toStdString();
    }
}

TEST(TextLineTest, HighlightWithAndWithoutDefinition)
{
    GapBuffer buffer;
    buffer.SetText(TextView(U"a [b] c@sym\r/* x\r"));
    FakeDefinition def;
    TextLine empty(0, 0, 0, 4, 0);
    EXPECT_EQ(empty.Highlight(&def, buffer, nullptr, 0), nullptr);
    EXPECT_EQ(def.HighlightCalls, 0);
    EXPECT_TRUE(empty.Words().empty());

    TextLine line(0, 12, 1, 4, 0);
    auto prev = std::make_shared<HighlightContext>();
    EXPECT_EQ(line.Highlight(&def, buffer, prev, 0), nullptr);
    // The definition gets the line's 12 characters plus one CR that is not in the buffer. The loop
    // below makes sure that no run starting at that extra character, offset 12, stays in the line.
    EXPECT_EQ(def.LastText, Text(U"a [b] c@sym\r\r"));
    EXPECT_EQ(def.LastPrevious, prev);
    EXPECT_TRUE(line.IsHighlighted());
    for (const auto& w : line.Words())
        EXPECT_LT(w->Offset(), line.Length());
    ASSERT_TRUE(line.LineSymbols);
    EXPECT_TRUE(line.LineSymbols->contains(QStringLiteral("sym\r")));
    std::vector<CharSelectionPtr> sels;
    line.AppendHighlightedWords(sels, 7);
    ASSERT_EQ(sels.size(), 1u);
    EXPECT_EQ(sels[0]->Offset(), 2);
    EXPECT_EQ(sels[0]->Length(), 3);
    EXPECT_EQ(sels[0]->StartLine, 7);

    TextLine second(12, 5, 1, 4, 0);
    EXPECT_EQ(second.Highlight(&def, buffer, nullptr, 0), def.Comment);
    EXPECT_EQ(second.Context, def.Comment);

    TextLine plain(0, 12, 1, 4, 0);
    // Without a definition Highlight falls back to the runs of plain splitting, and the line does
    // not count as highlighted.
    EXPECT_EQ(plain.Highlight(nullptr, buffer, nullptr, 0), nullptr);
    EXPECT_FALSE(plain.IsHighlighted());
    TextLine parsed(0, 12, 1, 4, 0);
    parsed.ParseLine(buffer, 0);
    EXPECT_TRUE(Segs(plain) == Segs(parsed));
}

TEST(TextLineTest, IndentTabWidthAndWidth)
{
    TextLine line(0, 5, 1, 4, 2);
    EXPECT_EQ(line.Width, 0);
    EXPECT_FALSE(line.IsDirty);
    line.NeedsIndentation = true;
    try {
        line.SetIndent(-1);
        FAIL();
    } catch (const UnsupportedOperationException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot set a line's indent to < 0."));
    }
    // The refused value must change neither the indent nor the flag; a valid one, 0 included,
    // clears the flag.
    EXPECT_EQ(line.Indent(), 2);
    EXPECT_TRUE(line.NeedsIndentation);
    line.SetIndent(0);
    EXPECT_FALSE(line.NeedsIndentation);
    EXPECT_EQ(line.VisualIndent(true), 0);
    EXPECT_THROW(TextLine(0, 1, 0, 4, -3), UnsupportedOperationException);

    GapBuffer buffer;
    buffer.SetText(TextView(U"a\tb\r"));
    line.ParseLine(buffer, 0);
    for (const auto& w : line.Words())
        w->Width = 10;
    line.SetTabWidth(4);
    EXPECT_EQ(line.TabChar(), QStringLiteral("    "));
    for (const auto& w : line.Words())
        EXPECT_EQ(w->Width, -1);
    line.SetTabWidth(0);
    EXPECT_TRUE(line.TabChar().isEmpty());
    line.Width = 123.9;
    // The total is cut to a whole number: rounding 123.9 would give 124.
    EXPECT_EQ(line.TotalWidth(), 123);
    line.SetLength(7);
    EXPECT_TRUE(line.IsDirty);
}

TEST(TextLineTest, IndentationStateAndBlocks)
{
    FakeDefinition def;
    TextLine line(0, 3, 1, 4, 0);
    line.UpdateIndentationState(&def, QString(), TextView(U"x {"));
    EXPECT_TRUE(line.ChangedIndentStateAndReset()); // first call: initial flag
    EXPECT_TRUE(line.IsBlockStart());
    EXPECT_TRUE(line.IsBlockStart(def.Brace));
    EXPECT_FALSE(line.IsBlockStart(def.Paren));
    EXPECT_FALSE(line.IsBlockEnd());
    line.UpdateIndentationState(&def, QString(), TextView(U"x {"));
    EXPECT_FALSE(line.ChangedIndentStateAndReset());

    // Start changes the state, end changes it back: flagged on every call.
    TextLine both(0, 3, 1, 4, 0);
    both.UpdateIndentationState(&def, QStringLiteral("s"), TextView(U") ("));
    // Reading the flag clears it, so the check after the second update sees only what that update
    // set.
    both.ChangedIndentStateAndReset();
    both.UpdateIndentationState(&def, QStringLiteral("S"), TextView(U") ("));
    EXPECT_TRUE(both.ChangedIndentStateAndReset());
    EXPECT_TRUE(both.IsBlockStart(def.Paren));
    EXPECT_TRUE(both.IsBlockEnd(def.Paren));

    // Adopted lines share attributes and keep the block state.
    TextLine fresh(0, 3, 1, 4, 0);
    GapBuffer buffer;
    buffer.SetText(TextView(U"x {\r"));
    fresh.ParseLine(buffer, 0);
    // The adoption drops the runs parsed just before. The icon is set on line only afterwards, so
    // reading 42 through fresh proves sharing and not a copy made here.
    fresh.AdoptLine(line);
    EXPECT_TRUE(fresh.Words().empty());
    EXPECT_TRUE(fresh.IsBlockStart(def.Brace));
    line.SetIcon(42);
    EXPECT_EQ(fresh.Icon().toInt(), 42);
}

TEST(TextLineTest, PlaceholderLookup)
{
    GapBuffer buffer;
    // The 100 dots move the line away from offset 0. This separates the placeholders' own offsets,
    // 5 and 20 within the line, from the buffer offsets that the lookups take, 105 and 120.
    Text t(100, U'.');
    t += U"1234 <abc> 12345678 <efg> x";
    buffer.SetText(t);
    FakeDefinition def;
    TextLine line(100, static_cast<qint64>(t.size()) - 100, 0, 4, 0);
    line.Highlight(&def, buffer, nullptr, 0);
    ASSERT_TRUE(line.HasPlaceholders());
    ASSERT_EQ(line.Placeholders().size(), 2u);
    const auto first = line.Placeholders()[0];
    const auto second = line.Placeholders()[1];
    EXPECT_EQ(first->Offset(), 5);
    EXPECT_EQ(second->Offset(), 20);
    // Only a placeholder that starts after the given offset counts: 104 finds the one at 105, 105
    // already skips to the one at 120, and 120 finds none.
    EXPECT_EQ(line.NextPlaceholderFromOffset(104), first);
    EXPECT_EQ(line.NextPlaceholderFromOffset(105), second);
    EXPECT_EQ(line.NextPlaceholderFromOffset(120), nullptr);
    // The start itself does not belong to the placeholder: 105 is still in front of <abc>, 106 is
    // within it.
    EXPECT_EQ(line.PlaceholderForOffset(105), nullptr);
    EXPECT_EQ(line.PlaceholderForOffset(106), first);
}

namespace {
// The fake definition with a line length limit.
class LimitedDefinition : public FakeDefinition {
public:
    qint64 HighlightLimit() const override { return 8; }
    Color PlainTextColor() const override { return Rgb(9, 9, 9); }
};
} // namespace

TEST(TextLineTest, LongLineIsHighlightedUpToTheDefinitionsLimit)
{
    GapBuffer buffer;
    buffer.SetText(TextView(U"ab cd ef gh ij\rshort\r"));
    LimitedDefinition def;
    TextLine line(0, 15, 1, 4, 0);
    line.Highlight(&def, buffer, nullptr, 0);
    // The definition sees the first 8 characters and the added CR only.
    EXPECT_EQ(def.LastText, Text(U"ab cd ef\r"));
    // The first 8 characters split as usual. The other 15 - 8 = 7 become one text run that
    // includes the line's CR, so this line has no run of type 3.
    const std::vector<Seg> want{{0, 2, 0}, {2, 1, 1}, {3, 2, 0}, {5, 1, 1}, {6, 2, 0}, {8, 7, 0}};
    EXPECT_EQ(Segs(line), want);
    EXPECT_EQ(line.Words().back()->TextColor, Rgb(9, 9, 9));
    EXPECT_TRUE(line.IsHighlighted());

    // A line within the limit is handed over whole.
    TextLine shortLine(15, 6, 1, 4, 0);
    shortLine.Highlight(&def, buffer, nullptr, 0);
    EXPECT_EQ(def.LastText, Text(U"short\r\r"));
    EXPECT_EQ(shortLine.Words().back()->Type, SegmentLineEnd);
}

// A huge line is split only at its start; the rest is one text run and the
// line end keeps a run of its own.
TEST(TextLineTest, ParseLineSplitsOnlyTheStartOfAHugeLine)
{
    constexpr qint64 cut = TextLine::kMaxParsedLength;
    struct Case { qint64 length; Text delimiter; };
    // These lengths leave out the delimiter. At exactly cut the line is still split throughout;
    // one character more is enough for the shortened form.
    const Case cases[] = {{cut, U"\r"}, {cut + 1, U"\r"}, {3 * cut + 7, U"\r\n"}, {2 * cut, U""}};
    for (const auto& c : cases) {
        Text t;
        while (static_cast<qint64>(t.size()) < c.length)
            t += U"ab c\t";
        t.resize(static_cast<size_t>(c.length));
        GapBuffer buffer;
        buffer.SetText(t + c.delimiter);
        const qint64 delimiter = static_cast<qint64>(c.delimiter.size());
        TextLine line(0, c.length + delimiter, delimiter, 4, 0);
        line.ParseLine(buffer, 0);
        const auto segs = Segs(line);
        ASSERT_FALSE(segs.empty());
        // The runs cover the line without gaps.
        qint64 at = 0;
        for (const auto& s : segs) {
            EXPECT_EQ(s.offset, at) << c.length;
            at += s.length;
        }
        EXPECT_EQ(at, c.length + delimiter) << c.length;
        if (c.length <= cut) {
            // The runs ab, space, c and tab make 4 for every 5 characters, so a fully split line
            // has clearly more than length / 5.
            EXPECT_GT(segs.size(), size_t(c.length / 5)) << c.length;
            continue;
        }
        // Past the cut: one text run up to the line end, then the line end.
        const Seg& last = segs.back();
        const Seg& tail = delimiter > 0 ? segs[segs.size() - 2] : last;
        EXPECT_EQ(tail.type, 0) << c.length;
        EXPECT_EQ(tail.offset + tail.length, c.length) << c.length;
        EXPECT_LE(tail.offset, cut) << c.length;
        if (delimiter > 0)
            EXPECT_TRUE(last == (Seg{c.length, delimiter, 3})) << c.length;
        // Past the cut only the line end may start a run; without a delimiter nothing does.
        const auto afterCut = std::count_if(segs.begin(), segs.end(), [](const Seg& s) { return s.offset > cut; });
        EXPECT_EQ(afterCut, delimiter > 0 ? 1 : 0) << c.length;
    }
}

// One typed or removed character in the plain tail of a huge line (past the
// part that was split or highlighted) keeps the runs before it, and the next
// highlighting from the same context does not run the definition again; an
// edit before the limit rebuilds everything. Either way the runs equal those
// of a line built fresh from the new text.
TEST(TextLineTest, EditsInTheTailOfAHugeLineKeepTheRuns)
{
    struct Case {
        qint64 at;
        bool insert;
        bool kept;
    };
    // The limit is 8. An insert at 8 lies just behind the highlighted characters and keeps the
    // runs; one at 7 lies among them and does not.
    const Case cases[] = {{12, true, true}, {8, true, true}, {30, false, true}, {7, true, false}, {3, false, false}};
    for (const Case& c : cases) {
        TestSupport::Model m;
        m.Set(Text(U"ab cd ef gh ij kl mn op qr st uv wx yz"));
        LimitedDefinition def;
        auto line = m.Lines->GetLine(0);
        line->Highlight(&def, *m.Buffer, nullptr, 0);
        // Compared by identity later: a rebuilt first run would again be {0, 2, 0}, but another
        // object.
        const auto firstRun = line->Words().front();
        const int calls = def.HighlightCalls;
        if (c.insert)
            m.Insert(c.at, Text(U"Q"));
        else
            m.Remove(c.at, 1);
        line = m.Lines->GetLine(0);
        EXPECT_EQ(!line->Words().empty() && line->Words().front() == firstRun, c.kept) << c.at;
        line->Highlight(&def, *m.Buffer, nullptr, 0);
        // With the same null context as before, kept runs answer this call without the definition;
        // rebuilt ones cost one more call.
        EXPECT_EQ(def.HighlightCalls, c.kept ? calls : calls + 1) << c.at;
        LimitedDefinition freshDef;
        TextLine fresh(0, line->Length(), 0, 4, 0);
        fresh.Highlight(&freshDef, *m.Buffer, nullptr, 0);
        EXPECT_EQ(Segs(*line), Segs(fresh)) << c.at;
        // Another starting context means highlighting again.
        line->Highlight(&def, *m.Buffer, def.Comment, 0);
        EXPECT_EQ(def.HighlightCalls, c.kept ? calls + 1 : calls + 2) << c.at;
    }

    // Plain splitting of a huge line: the same for an edit past the split.
    constexpr qint64 cut = TextLine::kMaxParsedLength;
    Text t;
    while (static_cast<qint64>(t.size()) < cut + 500)
        t += U"ab c\t";
    TestSupport::Model m;
    m.Set(t + U"\r\n");
    auto line = m.Lines->GetLine(0);
    line->ParseLine(*m.Buffer, 0);
    const auto firstRun = line->Words().front();
    // Both edits are past the cut and no ParseLine follows them on this line, so the runs compared
    // below are those that the edits themselves left behind.
    m.Insert(cut + 100, Text(U"Z"));
    m.Remove(cut + 3, 1);
    line = m.Lines->GetLine(0);
    ASSERT_FALSE(line->Words().empty());
    EXPECT_EQ(line->Words().front(), firstRun);
    TextLine fresh(0, line->Length(), 2, 4, 0);
    fresh.ParseLine(*m.Buffer, 0);
    EXPECT_EQ(Segs(*line), Segs(fresh));
}
