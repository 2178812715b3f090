/*
 * Checks that a line table kept beside a gap-buffered text agrees with that text through loads,
 * edits, folds and access from two threads. Tests drive a Model, whose Set, Insert, Remove and
 * Replace keep Buffer and Lines in step; some call the two parts directly, and then the buffer
 * goes first because the table reads from it. Results are compared with hand-written tables, with
 * a naive splitter run over the whole text, or with a second model built another way. The messages
 * sent are collected in Rec and counted by kind, so tests clear Rec.Got just before the step they
 * measure. Queued messages outlive a model, so tests that may leave some drain the queue at their
 * end.
 */
#include "FakeDefinition.h"
#include "ModelFixture.h"
#include <QCoreApplication>
#include <limits>
#include <random>
#include <thread>
#include <atomic>

using namespace SyntaxArea;
using namespace TestSupport;

namespace {
// Expected values for one line: start offset, length including the delimiter, and delimiter length
// (0, 1 or 2). Offsets and lengths count characters, not bytes, so "ab\rcd" gives {0, 3, 1} and
// {3, 2, 0}.
struct Triple {
    qint64 o, l, d;
};
// Asks for each line through GetLine, so after this call no line of the table is left unmade.
// Tests that depend on lines still being unmade must not call it first.
std::vector<Triple> Table(Model& m)
{
    std::vector<Triple> out;
    for (qint64 i = 0; i < m.Lines->Count(); ++i) {
        auto l = m.Lines->GetLine(i);
        out.push_back({l->Offset(), l->Length(), l->DelimiterLength});
    }
    return out;
}
// Comparing two vectors of Triple needs this operator. It sits in the same namespace as Triple so
// that argument-dependent lookup finds it from inside the standard library.
bool operator==(const Triple& a, const Triple& b) { return a.o == b.o && a.l == b.l && a.d == b.d; }
} // namespace

TEST(LineManagerTest, SetTextSplitsLines)
{
    struct Case { const char32_t* text; std::vector<Triple> lines; const char32_t* ending; };
    // The ending is that of the first delimiter in the text, not the most frequent one. In
    // "\r\r\n\n" the first CR is followed by another CR and stands alone, the second pairs with
    // the LF, and the last LF is a blank line of its own. Text after the final delimiter forms one
    // more line, even when it is empty.
    const Case cases[] = {
        {U"ab\rcd", {{0, 3, 1}, {3, 2, 0}}, U"\r"},
        {U"ab\r", {{0, 3, 1}, {3, 0, 0}}, U"\r"},
        {U"ab\r\ncd", {{0, 4, 2}, {4, 2, 0}}, U"\r\n"},
        {U"\u00E9\r\n", {{0, 3, 2}, {3, 0, 0}}, U"\r\n"},
        {U"a\nb\r\nc", {{0, 2, 1}, {2, 3, 2}, {5, 1, 0}}, U"\n"},
        {U"\r\r\n\n", {{0, 1, 1}, {1, 2, 2}, {3, 1, 1}, {4, 0, 0}}, U"\r"},
        {U"\U0001F600\n\U0001F600", {{0, 2, 1}, {2, 1, 0}}, U"\n"},
    };
    for (const auto& c : cases) {
        Model m;
        m.Set(Text(c.text));
        EXPECT_TRUE(Table(m) == c.lines) << ToQString(c.text).toStdString();
        EXPECT_EQ(m.Lines->LineEnding(), Text(c.ending));
    }
    // No delimiter keeps the previous ending.
    Model m;
    m.Set(Text(U"a\nb"));
    // The buffer is filled directly and the table is then told only the length, so the 3 passed
    // below must match the three characters stored here.
    m.Buffer->SetText(TextView(U"xyz"));
    m.Lines->SetText(3);
    EXPECT_EQ(m.Lines->LineEnding(), Text(U"\r")); // SetText starts over with CR
}

TEST(LineManagerTest, EmptyText)
{
    // An empty text still has one line, of length 0. That line does not count as a longest line:
    // the index is -1 and the pointer null, and callers must be ready for both.
    Model m;
    m.Set(Text());
    ASSERT_EQ(m.Lines->Count(), 1);
    EXPECT_TRUE(Table(m) == (std::vector<Triple>{{0, 0, 0}}));
    EXPECT_EQ(m.Lines->LongestLineIdx(), -1);
    EXPECT_EQ(m.Lines->GetLongestLine(), nullptr);
    ASSERT_EQ(m.Rec.OfKind(1).size(), 1u);
    EXPECT_EQ(m.Rec.OfKind(1)[0].A, 1);
    // The message about the longest line is sent even when there is none, with -1 as its index.
    ASSERT_EQ(m.Rec.OfKind(3).size(), 1u);
    EXPECT_EQ(m.Rec.OfKind(3)[0].A, -1);
    EXPECT_EQ(m.Lines->GetLineNumberForOffset(0), 0);
}

TEST(LineManagerTest, OffsetToLine)
{
    Model m;
    m.Set(Text(U"ab\r\ncd\nef"));
    EXPECT_EQ(m.Lines->GetLineNumberForOffset(0), 0);
    EXPECT_EQ(m.Lines->GetLineNumberForOffset(2), 0); // at the delimiter
    EXPECT_EQ(m.Lines->GetLineNumberForOffset(3), 0);
    EXPECT_EQ(m.Lines->GetLineNumberForOffset(4), 1); // right after it
    EXPECT_EQ(m.Lines->GetLineNumberForOffset(7), 2);
    EXPECT_EQ(m.Lines->GetLineNumberForOffset(9), 2); // TextLength
}

TEST(LineManagerTest, TypingOneCharacter)
{
    Model m;
    m.Set(Text(U"ab\rcd\ref"));
    m.Rec.Got.clear();
    m.Insert(1, Text(U"x"));
    EXPECT_TRUE(Table(m) == (std::vector<Triple>{{0, 4, 1}, {4, 3, 1}, {7, 2, 0}}));
    EXPECT_TRUE(m.Lines->GetLine(0)->IsDirty);
    EXPECT_FALSE(m.Lines->GetLine(1)->IsDirty);
    ASSERT_EQ(m.Rec.OfKind(2).size(), 1u);
    EXPECT_EQ(m.Rec.OfKind(2)[0].A, 0);
    EXPECT_EQ(m.Rec.OfKind(2)[0].B, 1);
    EXPECT_TRUE(m.Rec.OfKind(1).empty());
}

TEST(LineManagerTest, TypingTheDelimiterAtTheEnd)
{
    Model m;
    m.Set(Text(U"abc"));
    m.Rec.Got.clear();
    m.Insert(3, Text(U"\r"));
    EXPECT_TRUE(Table(m) == (std::vector<Triple>{{0, 4, 1}, {4, 0, 0}}));
    EXPECT_TRUE(m.Lines->GetLine(0)->IsDirty);
    EXPECT_FALSE(m.Lines->GetLine(1)->IsDirty);
    ASSERT_EQ(m.Rec.OfKind(2).size(), 1u);
    EXPECT_EQ(m.Rec.OfKind(2)[0].A, 0);
    EXPECT_EQ(m.Rec.OfKind(2)[0].B, 2);
    ASSERT_EQ(m.Rec.OfKind(1).size(), 1u);
    EXPECT_EQ(m.Rec.OfKind(1)[0].A, 2);
}

TEST(LineManagerTest, RemovingADelimiterJoinsLines)
{
    // Removing the CR at offset 2 leaves one line of four characters. One line is reported as
    // changed and the new count, 1, is sent once.
    Model m;
    m.Set(Text(U"ab\rcd"));
    m.Rec.Got.clear();
    m.Remove(2, 1);
    EXPECT_TRUE(Table(m) == (std::vector<Triple>{{0, 4, 0}}));
    EXPECT_EQ(m.Buffer->GetAllText(), U"abcd");
    ASSERT_EQ(m.Rec.OfKind(2).size(), 1u);
    EXPECT_EQ(m.Rec.OfKind(2)[0].B, 1);
    ASSERT_EQ(m.Rec.OfKind(1).size(), 1u);
    EXPECT_EQ(m.Rec.OfKind(1)[0].A, 1);
    EXPECT_EQ(m.Lines->GetNumberOfAffectedLines(0, 1, 1), 1);
}

// Edits that split or join a CR LF pair rebuild the lines instead of
// taking the one-character shortcut.
TEST(LineManagerTest, CrLfPairsAreNeverSplitWrongly)
{
    struct Case { const char32_t* text; qint64 offset, length; const char32_t* insert; };
    const Case cases[] = {
        {U"ab\r\ncd", 3, 0, U"x"},    // between CR and LF
        {U"ab\r\ncd", 2, 1, U""},     // remove the CR of CR LF
        {U"ab\r\ncd", 3, 1, U""},     // remove the LF of CR LF
        {U"ab\rcd", 3, 0, U"\n"},     // LF after a lone CR joins them
        {U"ab\rx\ncd", 3, 1, U""},    // removing x joins CR and LF
        {U"ab\ncd", 2, 0, U"\r"},     // CR before LF
        {U"ab\rcd", 2, 0, U"\n"},     // LF before CR: two lines
        {U"ab\r", 3, 0, U"\n"},       // LF at the end after CR
        {U"a\r\r\nb", 2, 0, U"\n"},
        {U"a\rb", 2, 1, U"\n"},       // replace b by LF right after CR
    };
    for (const auto& c : cases) {
        Model m;
        m.Set(Text(c.text));
        // A case with an empty insert is a pure removal. The others go through Replace even when
        // their length is 0, which makes them plain insertions.
        if (Text(c.insert).empty())
            m.Remove(c.offset, c.length);
        else
            m.Replace(c.offset, c.length, Text(c.insert));
        EXPECT_TRUE(MatchesNaive(m)) << ToQString(c.text).toStdString() << " @" << c.offset;
    }
}

TEST(LineManagerTest, LongestLineFollowsEdits)
{
    Model m;
    // Lengths include the delimiter: the first two lines count 5, the third 3 and the last,
    // without a delimiter, 6.
    m.Set(Text(U"aaaa\rbbbb\rcc\rdddddd"));
    EXPECT_EQ(m.Lines->LongestLineIdx(), 3);
    m.Insert(0, Text(U"\r\r")); // lines inserted before the longest
    EXPECT_EQ(m.Lines->GetLongestLine()->Length(), 6);
    // The longest line itself was not touched, but two lines now stand before it, so its stored
    // index has to move from 3 to 5.
    EXPECT_EQ(m.Lines->LongestLineIdx(), 5);
    m.Remove(0, 2);
    EXPECT_EQ(m.Lines->LongestLineIdx(), 3);
    m.Remove(14, 1); // the longest shrinks: rescan picks the first of equals
    // The last line is now 5 long, equal to "aaaa\r" and "bbbb\r" with their delimiters, and the
    // lowest index wins.
    EXPECT_EQ(m.Lines->LongestLineIdx(), 0);

    Model eq;
    // Both lines are 4 long. A tie goes to the first one on loading too, so loading and rescanning
    // agree.
    eq.Set(Text(U"abc\rdef\r"));
    EXPECT_EQ(eq.Lines->LongestLineIdx(), 0);
}

TEST(LineManagerTest, SliceAndSymbols)
{
    Model m;
    m.Set(Text(U"@a\r@b\r@c\r@d\r@e\rf"));
    FakeDefinition def;
    for (qint64 i = 0; i < m.Lines->Count(); ++i)
        m.Lines->GetLine(i)->Highlight(&def, *m.Buffer, nullptr, 0);
    m.Rec.Got.clear();
    m.Lines->RemoveLineSymbols(0, 2);
    EXPECT_EQ(m.Rec.OfKind(4).size(), 1u);
    EXPECT_EQ(MessageCentre::QueueLength(), 0);
    m.Lines->RemoveLineSymbols(0, 3);
    EXPECT_EQ(m.Rec.OfKind(4).size(), 1u);
    EXPECT_EQ(MessageCentre::QueueLength(), 1);
    ASSERT_TRUE(MessageCentre::DeliverNextQueuedMessage());
    EXPECT_EQ(m.Rec.OfKind(4).size(), 2u);
    m.Rec.Got.clear();
    m.Lines->RemoveLineSymbols(5, 7); // line 5 has no symbols, 6 and 7 do not exist
    EXPECT_TRUE(m.Rec.OfKind(4).empty());

    // The pair (2, 2) removes nothing, whereas (2, 0) takes the count from 6 to 2. A second
    // argument of 0 therefore does not mean an empty slice.
    m.Lines->RemoveLineSlice(2, 2);
    EXPECT_EQ(m.Lines->Count(), 6);
    m.Lines->RemoveLineSlice(2, 0);
    EXPECT_EQ(m.Lines->Count(), 2);
    // The queue belongs to no single model, so messages left here would still be waiting when a
    // later test looks at its length.
    while (MessageCentre::DeliverNextQueuedMessage()) {
    }
}

TEST(LineManagerTest, AttributesIndentationAndDirtyMarks)
{
    Model m;
    m.Set(Text(U"one\rtwo\rthree"));
    auto attrs = m.Lines->GetAttributesOfLinesInRange(1, 5);
    ASSERT_EQ(attrs.size(), 2u);
    // The returned attributes are shared with the line, not copies: the icon set here is read back
    // through the line itself.
    attrs[0]->Icon = 7;
    EXPECT_EQ(m.Lines->GetLine(0)->Icon().toInt(), 7);
    // Attributes survive a rebuild of the line.
    m.Replace(0, 2, Text(U"O\rN"));
    EXPECT_EQ(m.Lines->GetLine(0)->Icon().toInt(), 7);
    auto fresh = std::make_shared<TextLineAttributes>();
    fresh->Icon = 9;
    m.Lines->SetAttributesOfLinesInRange(0, 0, {fresh});
    EXPECT_EQ(m.Lines->GetLine(0)->Icon().toInt(), 9);

    m.Lines->IndentationFinished();
    EXPECT_EQ(m.Lines->FirstLineForIndentation(), m.Lines->Count());
    EXPECT_EQ(m.Lines->LastLineForIndentation(), -1);
    m.Insert(m.Lines->LineOffset(2), Text(U"x"));
    EXPECT_EQ(m.Lines->FirstLineForIndentation(), 2);
    EXPECT_EQ(m.Lines->LastLineForIndentation(), 2);
    EXPECT_TRUE(m.Lines->GetLine(2)->NeedsIndentation);
    // Only the first bound advances, to 3, while the last stays 2. First greater than last again
    // means that no line is waiting.
    m.Lines->LineIsIndented(2);
    EXPECT_EQ(m.Lines->FirstLineForIndentation(), 3);
    m.Lines->LineNeedsIndentation(99);
    EXPECT_EQ(m.Lines->LastLineForIndentation(), 2);

    EXPECT_TRUE(m.Lines->GetLine(2)->IsDirty);
    m.Rec.Got.clear();
    // Clearing dirty marks sends no message, whereas marking all lines sends a single one covering
    // the whole table.
    m.Lines->ClearDirtyLines();
    EXPECT_FALSE(m.Lines->GetLine(2)->IsDirty);
    EXPECT_TRUE(m.Rec.Got.empty());
    m.Lines->MarkAllLinesAsChanged();
    ASSERT_EQ(m.Rec.OfKind(2).size(), 1u);
    EXPECT_EQ(m.Rec.OfKind(2)[0].B, m.Lines->Count());
}

TEST(LineManagerTest, ContextSurvivesAMerge)
{
    Model m;
    m.Set(Text(U"a\rb /*\rc"));
    FakeDefinition def;
    HighlightContextPtr ctx;
    for (qint64 i = 0; i < m.Lines->Count(); ++i)
        ctx = m.Lines->GetLine(i)->Highlight(&def, *m.Buffer, ctx, 0);
    ASSERT_EQ(m.Lines->GetLine(1)->Context, def.Comment);
    m.Remove(1, 1); // join lines 0 and 1
    EXPECT_EQ(m.Lines->GetLine(0)->Context, def.Comment);
}

// Thousands of random edits against a plain string and a naive splitter.
class RandomEdits : public ::testing::TestWithParam<int> {};

// Applies each edit to the model and to a plain string, then compares them. The seed comes from
// the test parameter, so a failing step can be repeated with the same seed.
TEST_P(RandomEdits, MatchNaiveSplit)
{
    const char32_t alphabet[] = {U'a', U'b', U' ', U'\t', U'\r', U'\n', U'\U0001F600', U'\u00E9'};
    std::mt19937_64 rng(static_cast<unsigned>(GetParam()));
    auto pick = [&](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); };
    auto randomText = [&](qint64 n) {
        Text t;
        for (qint64 i = 0; i < n; ++i) {
            // One token in ten is a whole CR LF, so a text of n tokens can be longer than n
            // characters. Single CR and LF come up as well and can pair by chance.
            if (pick(0, 9) == 0)
                t += U"\r\n";
            else
                t += alphabet[pick(0, 7)];
        }
        return t;
    };
    Model m;
    Text ref = randomText(300);
    m.Set(ref);
    ASSERT_TRUE(MatchesNaive(m));
    for (int step = 0; step < 6000; ++step) {
        const qint64 len = static_cast<qint64>(ref.size());
        qint64 at = pick(0, len);
        // Often edit right at line boundaries, where CR LF pairs form.
        if (pick(0, 3) == 0 && m.Lines->Count() > 1)
            at = m.Lines->LineOffset(pick(0, m.Lines->Count() - 1)) - pick(0, 1);
        // The first line starts at 0 and the nudge above may subtract 1, giving -1, so the
        // position has to be brought back into the text.
        at = std::clamp<qint64>(at, 0, len);
        const int op = static_cast<int>(pick(0, 5));
        if (op <= 1) {
            const Text t = randomText(1);
            m.Insert(at, t);
            ref.insert(static_cast<size_t>(at), t);
        } else if (op == 2 && len > 0 && at < len) {
            m.Remove(at, 1);
            ref.erase(static_cast<size_t>(at), 1);
        } else if (op == 3) {
            const qint64 n = std::min(pick(0, 10), len - at);
            const Text t = randomText(pick(0, 12));
            m.Replace(at, n, t);
            ref.replace(static_cast<size_t>(at), static_cast<size_t>(n), t);
        } else if (op == 4 && len > 0) {
            const qint64 n = std::min(pick(1, 20), len - at);
            m.Remove(at, n);
            if (len > 0)
                ref.erase(static_cast<size_t>(at), static_cast<size_t>(n));
        } else {
            // Reached for op 5, and also when op 2 has no character to remove at the end of the
            // text or op 4 meets an empty text.
            const Text t = randomText(pick(2, 40));
            m.Insert(at, t);
            ref.insert(static_cast<size_t>(at), t);
        }
        // The text is compared after every edit, the lines only at every fifth step or while the
        // text is short. A failure in the lines may thus come from one of the few steps before the
        // one reported.
        ASSERT_EQ(m.Buffer->GetAllText(), ref) << "step " << step;
        if (step % 5 == 0 || ref.size() < 50)
            ASSERT_TRUE(MatchesNaive(m)) << "step " << step;
        // Keeps the text, and with it the cost of each full comparison, bounded. It is also a
        // large removal at offset 0 that moves the start of every line left.
        if (ref.size() > 3000) {
            m.Remove(0, 1500);
            ref.erase(0, 1500);
        }
    }
    ASSERT_TRUE(MatchesNaive(m));
    // Guards against a run that has shrunk to a few lines and would pass without testing much.
    EXPECT_GT(m.Lines->Count(), 20);
    while (MessageCentre::DeliverNextQueuedMessage()) {
    }
}

// Four seeds with 6000 steps each.
INSTANTIATE_TEST_SUITE_P(LineManagerTest, RandomEdits, ::testing::Values(7, 8, 9, 10));

// Texts of many lines are loaded without line objects; the objects are made
// when asked for. Offsets, counts and lookups must agree with a naive split
// while most lines have never been made, through edits and pastes of many lines.
TEST(LineManagerTest, LinesNotYetMadeFollowBulkEdits)
{
    std::mt19937_64 rng(42);
    auto pick = [&](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); };
    const char32_t alphabet[] = {U'a', U' ', U'{', U'\u00E9', U'\U0001F600'};
    auto randomLines = [&](qint64 lines) {
        Text t;
        for (qint64 i = 0; i < lines; ++i) {
            for (qint64 k = pick(0, 12); k > 0; --k)
                t += alphabet[pick(0, 4)];
            const qint64 d = pick(0, 5);
            // One line in six ends with CR, one in six with CR LF and the rest with LF. Every line
            // gets a delimiter, so a pasted block adds whole lines.
            t += d == 0 ? Text(U"\r") : d == 1 ? Text(U"\r\n") : Text(U"\n");
        }
        return t;
    };
    Model m;
    Text ref = randomLines(3000);
    m.Set(ref);
    // Reads counts and offsets of all lines but asks for one line object only, so the table stays
    // mostly unmade between edits. Calling GetLine in the loop over all lines would defeat the
    // test.
    auto lightCheck = [&](int step) {
        const auto want = NaiveSplit(ref);
        ASSERT_EQ(m.Lines->Count(), static_cast<qint64>(want.size())) << "step " << step;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(m.Lines->LineOffset(static_cast<qint64>(i)), want[i].Offset) << "step " << step << " line " << i;
        for (int k = 0; k < 3; ++k) {
            const qint64 i = pick(0, static_cast<qint64>(want.size()) - 1);
            ASSERT_EQ(m.Lines->GetLineNumberForOffset(want[static_cast<size_t>(i)].Offset), i);
            if (k == 0) { // makes one line object
                auto l = m.Lines->GetLine(i);
                ASSERT_EQ(l->Offset(), want[static_cast<size_t>(i)].Offset);
                ASSERT_EQ(l->Length(), want[static_cast<size_t>(i)].Length);
                ASSERT_EQ(l->DelimiterLength, want[static_cast<size_t>(i)].Delimiter);
            }
        }
    };
    lightCheck(-1);
    for (int step = 0; step < 300; ++step) {
        const qint64 len = static_cast<qint64>(ref.size());
        const qint64 at = std::clamp<qint64>(pick(0, len), 0, len);
        const int op = static_cast<int>(pick(0, 3));
        if (op == 0) {
            // Pastes bring 64 to 400 lines at once and may land in the middle of a line or between
            // a CR and its LF.
            const Text t = randomLines(pick(64, 400)); // a paste of many lines
            m.Insert(at, t);
            ref.insert(static_cast<size_t>(at), t);
        } else if (op == 1 && len > 0) {
            const qint64 n = std::min(pick(1, 3000), len - at);
            m.Remove(at, n);
            ref.erase(static_cast<size_t>(at), static_cast<size_t>(n));
        } else {
            const Text t(1, alphabet[pick(0, 4)]);
            m.Insert(at, t);
            ref.insert(static_cast<size_t>(at), t);
        }
        // A fatal assertion inside the lambda only leaves the lambda. This wrapper stops the test
        // as well, so that later steps do not run on a table already known to be wrong.
        ASSERT_NO_FATAL_FAILURE(lightCheck(step));
    }
    ASSERT_TRUE(MatchesNaive(m));
    while (MessageCentre::DeliverNextQueuedMessage()) {
    }
}

// A line made late looks as it would have if it had been made at once:
// the table's tab width, and the dirty mark of a pasted line.
TEST(LineManagerTest, LinesMadeLateMatchLinesMadeAtOnce)
{
    // A short and a long paste must look the same from outside, however each of them creates its
    // lines.
    for (const qint64 pasted : {10, 200}) {
        Model m;
        m.Set(Text(U"first\rsecond"));
        Text t;
        for (qint64 i = 0; i < pasted; ++i)
            t += U"line\r";
        // Offset 6 is the start of "second". The pasted lines become 1 to `pasted`, and "second"
        // moves to line pasted + 1.
        m.Insert(6, t);
        // The width is set before any line is asked for, so lines made later must take it from the
        // table instead of a default.
        m.Lines->SetTabWidth(7);
        ASSERT_EQ(m.Lines->Count(), pasted + 2);
        for (qint64 i = 0; i < m.Lines->Count(); ++i) {
            auto l = m.Lines->GetLine(i);
            EXPECT_EQ(l->TabWidth(), 7) << pasted << " line " << i;
            // Pasted lines are marked; the line the paste ends in is not.
            EXPECT_EQ(l->IsDirty, i >= 1 && i <= pasted) << pasted << " line " << i;
        }
        m.Lines->ClearDirtyLines();
        EXPECT_FALSE(m.Lines->GetLine(pasted / 2)->IsDirty);
    }
}

// A table prepared beside the text (as a worker does) and installed whole is
// the table SetText builds: lines, offsets, longest line, line ending, the
// messages sent, and the way it follows edits afterwards.
TEST(LineManagerTest, PreparedLinesEqualSetText)
{
    struct Case {
        const char* name;
        qint64 lines;    // random lines, or -1 for `text`
        qint64 maxWidth; // characters per line at most
        const char32_t* text;
    };
    const Case cases[] = {
        {"empty", -1, 0, U""},
        {"one line", -1, 0, U"abc"},
        {"ends with CR", -1, 0, U"a\rb\r"},
        {"CR LF and blank lines", -1, 0, U"\r\n\r\n\n\r\rx"},
        {"lone LF first", -1, 0, U"a\nb\r\nc\rd"},
        {"few lines", 20, 12, nullptr},
        {"many short lines", 3000, 6, nullptr},
        {"many lines", 3000, 40, nullptr},
        {"long lines", 40, 20000, nullptr},
    };
    std::mt19937_64 rng(99);
    auto pick = [&](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); };
    const char32_t alphabet[] = {U'a', U' ', U'{', U'}', U'\u00E9', U'\U0001F600', U'\t'};
    // CR LF is listed twice, so half of the lines end with it.
    const Text endings[] = {U"\r", U"\n", U"\r\n", U"\r\n"};
    for (const Case& c : cases) {
        for (int gapAt : {0, 1, 2}) {
            Text text;
            if (c.lines < 0) {
                text = c.text;
            } else {
                for (qint64 i = 0; i < c.lines; ++i) {
                    for (qint64 k = pick(0, c.maxWidth); k > 0; --k)
                        text += alphabet[pick(0, 6)];
                    text += endings[pick(0, 3)];
                }
                // About half of the random texts end without a delimiter, which leaves a last line
                // with content instead of an empty one.
                if (pick(0, 1))
                    text += U"tail";
            }
            SCOPED_TRACE(std::string(c.name) + " gap " + std::to_string(gapAt));
            Model plain;
            plain.Set(text);

            // The prepared text comes with its gap anywhere, e.g. inside a CR LF.
            auto cells = std::make_shared<GapBuffer>();
            cells->SetText(text);
            const size_t crlf = text.find(U"\r\n");
            // Gap 0 is the start of the text. Gap 2 is between the CR and LF of the first pair: in
            // "a\nb\r\nc\rd" the pair is found at 3, so the gap goes to 4. Without a pair, gap 2
            // falls back to the middle, like gap 1.
            const qint64 gap = gapAt == 0 ? 0 : gapAt == 2 && crlf != Text::npos ? qint64(crlf + 1) : qint64(text.size() / 2);
            cells->MoveGapToward(gap, qint64(text.size()) + 1);
            PreparedLines prepared;
            // Must run before TakeText below, while `cells` still holds the text the table is made
            // from.
            prepared.Prepare(*cells);
            EXPECT_EQ(prepared.Count(), plain.Lines->Count());
            EXPECT_EQ(prepared.TextLength(), qint64(text.size()));

            Model m;
            // The model starts with other lines and endings, so anything left over from the old
            // table shows up in the comparisons.
            m.Set(Text(U"old\rtext\r\nbefore"));
            m.Rec.Got.clear();
            // The text goes in first: the table is accepted only if its length fits the text the
            // storage holds at that moment.
            m.Buffer->TakeText(*cells);
            m.Lines->SetPreparedLines(prepared);
            // Installing hands the lines over and leaves the prepared object empty, so it cannot
            // be installed a second time.
            EXPECT_EQ(prepared.Count(), 0);

            ASSERT_TRUE(MatchesNaive(m));
            ASSERT_TRUE(Table(m) == Table(plain));
            EXPECT_EQ(m.Lines->LineEnding(), plain.Lines->LineEnding());
            EXPECT_EQ(m.Lines->LongestLineIdx(), plain.Lines->LongestLineIdx());
            for (qint64 i = 0; i < m.Lines->Count(); ++i) {
                auto a = m.Lines->GetLine(i);
                auto b = plain.Lines->GetLine(i);
                ASSERT_EQ(a->IsDirty, b->IsDirty) << i;
                ASSERT_EQ(a->TabWidth(), b->TabWidth()) << i;
                ASSERT_EQ(a->Visible, b->Visible) << i;
            }
            // Texts of up to 193 characters are probed at every offset. Longer ones use a stride
            // of a 97th of their length, which keeps the number of lookups below 200.
            for (qint64 o = 0; o <= qint64(text.size()); o += std::max<qint64>(1, qint64(text.size()) / 97))
                ASSERT_EQ(m.Lines->GetLineNumberForOffset(o), plain.Lines->GetLineNumberForOffset(o)) << o;
            // The messages a view relies on: all lines changed, the new count,
            // the longest line last.
            const auto changed = m.Rec.OfKind(LineManager::LinesChanged);
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_EQ(changed[0].A, 0);
            EXPECT_EQ(changed[0].B, plain.Lines->Count());
            const auto counted = m.Rec.OfKind(LineManager::LineCountChanged);
            // Only the last count and the last longest-line message are compared, so earlier ones
            // with interim values are allowed.
            ASSERT_FALSE(counted.empty());
            EXPECT_EQ(counted.back().A, plain.Lines->Count());
            const auto longest = m.Rec.OfKind(LineManager::MaxLineLengthChanged);
            ASSERT_FALSE(longest.empty());
            EXPECT_EQ(longest.back().A, plain.Lines->LongestLineIdx());

            // Both tables follow the same edits alike (spare room, lazy offsets).
            for (int step = 0; step < 40; ++step) {
                // Both models hold the same text, so one position and one length serve for both.
                // The removal is cut at the end of the text.
                const qint64 len = plain.Buffer->Length();
                const qint64 at = pick(0, len);
                const qint64 n = std::min(pick(0, 30), len - at);
                Text t;
                for (qint64 k = pick(0, 90); k > 0; --k)
                    t += pick(0, 5) == 0 ? endings[pick(0, 3)] : Text(1, alphabet[pick(0, 6)]);
                plain.Replace(at, n, t);
                m.Replace(at, n, t);
            }
            ASSERT_TRUE(MatchesNaive(m));
            ASSERT_TRUE(Table(m) == Table(plain));
            EXPECT_EQ(m.Lines->LongestLineIdx(), plain.Lines->LongestLineIdx());
        }
    }
    while (MessageCentre::DeliverNextQueuedMessage()) {
    }
}

// A table made for another text length is not taken: the table is built
// from the text the storage holds.
TEST(LineManagerTest, PreparedLinesForAnotherTextAreRefused)
{
    GapBuffer other;
    // This text has 5 characters and three lines, the one stored below 7 characters and two lines.
    // The different length is what gives the mismatch away, and the count of 2 shows that the
    // table came from the stored text.
    other.SetText(TextView(U"a\rb\rc"));
    PreparedLines prepared;
    prepared.Prepare(other);
    Model m;
    m.Buffer->SetText(TextView(U"one\rtwo"));
    m.Lines->SetPreparedLines(prepared);
    EXPECT_TRUE(MatchesNaive(m));
    EXPECT_EQ(m.Lines->Count(), 2);
    // A refused table is emptied just like an accepted one.
    EXPECT_EQ(prepared.Count(), 0);
    PreparedLines none; // never prepared
    m.Lines->SetPreparedLines(none);
    EXPECT_TRUE(MatchesNaive(m));
    while (MessageCentre::DeliverNextQueuedMessage()) {
    }
}

// ---- folding

namespace {
// Lines: 0 l0, 1 l1, 2 s{, 3 a, 4 x{, 5 b, 6 }, 7 }, 8 l8, 9 l9
void MakeBlocks(Model& m, FakeDefinition& def)
{
    // Folding relies on the block state of each line, which is normally found while highlighting.
    // Here it is set directly from the line's text, so no highlighter has to run.
    m.Set(Text(U"l0\rl1\rs{\ra\rx{\rb\r}\r}\rl8\rl9"));
    for (qint64 i = 0; i < m.Lines->Count(); ++i)
        m.Lines->GetLine(i)->UpdateIndentationState(&def, QString(), m.LineText(i));
}
} // namespace

TEST(FoldingTest, FoldAndRowConversions)
{
    Model m;
    FakeDefinition def;
    MakeBlocks(m, def);
    EXPECT_EQ(m.Lines->NextBlockEndLine(2, false), 7);
    EXPECT_EQ(m.Lines->PreviousBlockStartLine(7, false), 2);
    EXPECT_EQ(m.Lines->NextBlockEndLine(3, false), -1);
    m.Rec.Got.clear();
    EXPECT_EQ(m.Lines->ToggleLineFolding(2), 2);
    EXPECT_EQ(m.Rec.OfKind(1).size(), 1u);
    EXPECT_EQ(m.Lines->InvisibleLines(), 5);
    EXPECT_EQ(m.Lines->GetNumberOfVisibleLinesUpToLine(8), 3);
    EXPECT_EQ(m.Lines->GetNumberOfLinesNeededToView(3), 8);
    EXPECT_EQ(m.Lines->GetNumberOfLinesNeededToView(2), 2);
    EXPECT_EQ(m.Lines->GetNumberOfLinesNeededToView(50), 9);
    EXPECT_EQ(m.Lines->GetNumberOfVisibleLinesUpToLine(5), 2);
    EXPECT_EQ(m.Lines->NextVisibleLine(4), 8);
    EXPECT_EQ(m.Lines->PreviousVisibleLine(4), 2);
    // The end line of a block toggles the same fold as its start, and the start line is what comes
    // back.
    EXPECT_EQ(m.Lines->ToggleLineFolding(7), 2);
    EXPECT_EQ(m.Lines->InvisibleLines(), 0);
    EXPECT_EQ(m.Lines->GetNumberOfVisibleLinesUpToLine(8), 8);

    m.Rec.Got.clear();
    EXPECT_EQ(m.Lines->ToggleLineFolding(3), -1);
    EXPECT_TRUE(m.Rec.Got.empty());
    m.Lines->UnfoldAll();
    EXPECT_TRUE(m.Rec.Got.empty());
}

TEST(FoldingTest, LineClosingAndOpeningFoldsAsStart)
{
    Model m;
    FakeDefinition def;
    m.Set(Text(U"if {\ra\r} else {\rb\r}\rz"));
    for (qint64 i = 0; i < m.Lines->Count(); ++i)
        m.Lines->GetLine(i)->UpdateIndentationState(&def, QString(), m.LineText(i));
    EXPECT_EQ(m.Lines->NextBlockEndLine(0, false), 2);
    EXPECT_EQ(m.Lines->ToggleLineFolding(2), 2);
    EXPECT_TRUE(m.Lines->GetLine(2)->Folded);
    EXPECT_FALSE(m.Lines->GetLine(3)->Visible);
    EXPECT_FALSE(m.Lines->GetLine(4)->Visible);
    EXPECT_TRUE(m.Lines->GetLine(5)->Visible);
}

TEST(LineManagerTest, AbsurdRangesAreClamped)
{
    Model m;
    m.Set(Text(U"ab\rcd"));
    // Start plus length would overflow here, so both calls must limit the length to the rest of
    // the text, which leaves "a". The same range goes to the buffer first and then to the line
    // table.
    m.Buffer->Remove(1, std::numeric_limits<qint64>::max());
    m.Lines->Remove(1, std::numeric_limits<qint64>::max());
    EXPECT_TRUE(MatchesNaive(m));
    // The range runs from -5 to -2 and lies wholly before the text.
    m.Lines->Replace(-5, 3, TextView()); // nothing there: no change, no crash
    EXPECT_TRUE(MatchesNaive(m));
}

TEST(FoldingTest, EditAtTheEndOfAFoldedLineUnfoldsIt)
{
    Model m;
    FakeDefinition def;
    MakeBlocks(m, def);
    m.Lines->ToggleLineFolding(2);
    ASSERT_EQ(m.Lines->InvisibleLines(), 5);
    const auto line = m.Lines->GetLine(2);
    m.Insert(line->Offset() + line->Length() - line->DelimiterLength, Text(U"xy"));
    EXPECT_FALSE(m.Lines->GetLine(2)->Folded);
    EXPECT_EQ(m.Lines->InvisibleLines(), 0);
    EXPECT_TRUE(MatchesNaive(m));
}

TEST(FoldingTest, FoldedLineThatNoLongerOpensABlockUnfolds)
{
    Model m;
    FakeDefinition def;
    MakeBlocks(m, def);
    m.Lines->ToggleLineFolding(2);
    ASSERT_EQ(m.Lines->InvisibleLines(), 5);
    // Line 2 loses its "{" (as the highlighter would find after an edit).
    m.Lines->GetLine(2)->UpdateIndentationState(&def, QString(), Text(U"s"));
    ASSERT_FALSE(m.Lines->GetLine(2)->IsBlockStart());
    EXPECT_EQ(m.Lines->ToggleLineFolding(2), 2);
    EXPECT_FALSE(m.Lines->GetLine(2)->Folded);
    EXPECT_EQ(m.Lines->InvisibleLines(), 0);
}

TEST(FoldingTest, NestedFoldsAndReveal)
{
    Model m;
    FakeDefinition def;
    MakeBlocks(m, def);
    m.Lines->ToggleLineFolding(4);
    m.Lines->ToggleLineFolding(2);
    m.Lines->ToggleLineFolding(2); // unfold the outer block only
    std::vector<bool> visible;
    for (qint64 i = 0; i < 10; ++i)
        visible.push_back(m.Lines->GetLine(i)->Visible);
    EXPECT_EQ(visible, (std::vector<bool>{true, true, true, true, true, false, false, true, true, true}));

    m.Lines->ToggleLineFolding(2);
    m.Lines->RevealLine(5);
    EXPECT_TRUE(m.Lines->GetLine(5)->Visible);
    EXPECT_FALSE(m.Lines->GetLine(2)->Folded);
    EXPECT_FALSE(m.Lines->GetLine(4)->Folded);
    m.Lines->RevealLine(-1);

    m.Lines->FoldAll();
    EXPECT_TRUE(m.Lines->GetLine(2)->Folded);
    EXPECT_TRUE(m.Lines->GetLine(4)->Folded);
    EXPECT_EQ(m.Lines->InvisibleLines(), 5);
    m.Rec.Got.clear();
    m.Lines->UnfoldAll();
    // Opening several folds is reported by one message, not one for each block.
    EXPECT_EQ(m.Rec.OfKind(1).size(), 1u);
    EXPECT_EQ(m.Lines->InvisibleLines(), 0);
}

TEST(FoldingTest, NoVisibleLineBelowOrAbove)
{
    Model m;
    FakeDefinition def;
    m.Set(Text(U"s{\ra\r}"));
    for (qint64 i = 0; i < m.Lines->Count(); ++i)
        m.Lines->GetLine(i)->UpdateIndentationState(&def, QString(), m.LineText(i));
    m.Lines->ToggleLineFolding(0);
    // No line below is visible, so the search turns to the lines above and finds the fold line
    // itself.
    EXPECT_EQ(m.Lines->NextVisibleLine(1), 0);
    m.Lines->GetLine(0)->Visible = false; // force: nothing visible
    m.Lines->UnfoldAll();
    m.Lines->ToggleLineFolding(0);
    m.Lines->GetLine(0)->Visible = false;
    EXPECT_EQ(m.Lines->PreviousVisibleLine(2), -1);
}

TEST(FoldingTest, RowCachesClearedWhenLinesChange)
{
    Model m;
    FakeDefinition def;
    MakeBlocks(m, def);
    m.Lines->ToggleLineFolding(4);
    EXPECT_EQ(m.Lines->GetNumberOfVisibleLinesUpToLine(5), 4);
    EXPECT_EQ(m.Lines->GetNumberOfLinesNeededToView(5), 7);
    m.Insert(0, Text(U"new\r"));
    EXPECT_EQ(m.Lines->GetNumberOfVisibleLinesUpToLine(5), 5);
    EXPECT_EQ(m.Lines->GetNumberOfLinesNeededToView(5), 5);
}

// The highlighter thread reads and folds lines under LinesLock while the UI
// thread edits; messages flow both ways. Must not deadlock or corrupt.
TEST(LinesLockTest, ConcurrentEditsAndReads)
{
    Model m;
    FakeDefinition def;
    Text text;
    for (int i = 0; i < 200; ++i)
        text += U"line {\rbody\r}\r";
    m.Set(text);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        std::mt19937 rng(1);
        while (!stop) {
            LinesLock guard(*m.Lines);
            // The count is taken under the same lock as the GetLine calls below. Read before
            // locking, it could be out of date and lead to an index that no longer exists.
            const qint64 n = m.Lines->Count();
            for (int k = 0; k < 20; ++k) {
                const qint64 i = std::uniform_int_distribution<qint64>(0, n - 1)(rng);
                auto line = m.Lines->GetLine(i);
                line->Highlight(&def, *m.Buffer, nullptr, 0);
                m.Lines->NextBlockEndLine(i, true);
                auto msg = Message::Create(&def);
                msg->AddInfo(1, 1);
                MessageCentre::SendMessage(msg);
            }
            ++reads;
        }
    });
    std::mt19937 rng(2);
    for (int step = 0; step < 3000; ++step) {
        LinesLock guard(*m.Lines);
        // The thread already holds the lock from the line above. Taking it again must succeed at
        // once, because methods that lock may call each other.
        LinesLock again(*m.Lines); // recursive
        const qint64 len = m.Buffer->Length();
        const qint64 at = std::uniform_int_distribution<qint64>(0, len)(rng);
        if (step % 3 == 0 && len > 10)
            m.Remove(at, 1);
        else
            m.Insert(at, step % 7 == 0 ? Text(U"\r") : Text(U"z"));
    }
    // The main thread holds no lock here, so the reader can go on. Waiting for five rounds makes
    // sure the reader really ran before the test ends.
    while (reads < 5)
        std::this_thread::yield();
    stop = true;
    // The reader uses the model and the definition by reference, so it must end before they are
    // destroyed and before the table is compared without a lock.
    reader.join();
    EXPECT_TRUE(MatchesNaive(m));
    EXPECT_GE(reads.load(), 5);
}

// A caller that must not block (the painter) waits a bounded time as a
// counted waiter: background work that steps aside when the lock is wanted
// lets it in; work that never lets go leaves it without the lock.
TEST(LineManagerTest, TryLockForCountsAsAWaiter)
{
    Model m;
    m.Set(Text(U"a\rb"));
    std::atomic<bool> holding{false};
    std::atomic<bool> stepAside{true};
    std::thread worker([&] {
        // The worker takes the lock itself, since a recursive mutex belongs to the thread that
        // locked it.
        std::unique_lock<std::recursive_mutex> held(m.Lines->LinesMutex());
        holding = true;
        // Holds the table until somebody waits for it (if allowed to step aside).
        while (!(stepAside && m.Lines->LockWanted()))
            std::this_thread::yield();
    });
    // Without this wait the attempt below could come before the worker has the lock and succeed
    // without ever having to wait.
    while (!holding)
        std::this_thread::yield();
    // Created unlocked: TryLockFor takes the mutex through this object, and owns_lock() then tells
    // whether it did.
    std::unique_lock<std::recursive_mutex> lock(m.Lines->LinesMutex(), std::defer_lock);
    EXPECT_TRUE(m.Lines->TryLockFor(lock, 60000));
    EXPECT_TRUE(lock.owns_lock());
    // The waiter is no longer counted once it has the lock. A count left behind would make
    // background work keep stepping aside for nobody.
    EXPECT_FALSE(m.Lines->LockWanted());
    lock.unlock();
    worker.join();

    holding = false;
    stepAside = false;
    std::atomic<bool> release{false};
    std::thread stubborn([&] {
        std::unique_lock<std::recursive_mutex> held(m.Lines->LinesMutex());
        holding = true;
        // This worker never looks at LockWanted(), so it keeps the lock until the test releases it
        // and the short wait has to run out.
        while (!release)
            std::this_thread::yield();
    });
    while (!holding)
        std::this_thread::yield();
    std::unique_lock<std::recursive_mutex> second(m.Lines->LinesMutex(), std::defer_lock);
    EXPECT_FALSE(m.Lines->TryLockFor(second, 5));
    // Giving up must also take the waiter off the count, just like getting the lock.
    EXPECT_FALSE(m.Lines->LockWanted());
    release = true;
    stubborn.join();
}

// Stored offsets beyond 32 bits survive shifts (across the gap, below zero
// and back), gap moves, growth, erasing and setting.
TEST(LineSlotsTest, OffsetsAbove32BitsFollowShiftsAndGapMoves)
{
    constexpr qint64 k4G = qint64(1) << 32;
    Detail::LineSlots table;
    std::vector<qint64> want;
    // Puts the same entries into the table and into a plain vector that serves as the reference.
    // Offsets rise by 3 from `first`, so each entry is different and a misplaced one is noticed.
    auto insert = [&](size_t pos, size_t n, qint64 first) {
        std::vector<Detail::LineSlot> items(n);
        Detail::LineOffsets offsets;
        for (size_t k = 0; k < n; ++k) {
            offsets.push_back(first + qint64(k) * 3);
            want.insert(want.begin() + static_cast<std::ptrdiff_t>(pos + k), first + qint64(k) * 3);
        }
        table.insert(pos, items, offsets);
    };
    auto check = [&](int step) {
        ASSERT_EQ(table.size(), want.size()) << step;
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(table.Offset(i), want[i]) << "step " << step << " entry " << i;
    };
    // With 300 entries from 2^32 - 450 in steps of 3, entry 150 is exactly 2^32, so the table
    // holds offsets on both sides of the border.
    insert(0, 300, k4G - 450); // straddles 2^32
    check(-1);
    struct Op {
        char kind; // s: shift, i: insert, e: erase, o: set offset
        // For 's' and 'e' these are a range from a up to but not including b. For 'i' they are a
        // position and a number of entries, and 'o' uses a only.
        size_t a, b;
        qint64 value;
    };
    // The order matters, as each step works on the table the previous ones left. In the first
    // shift entry 145 holds 2^32 - 15; adding 17 carries the low 32 bits over, so its high part
    // rises by 6 rather than 5.
    const Op ops[] = {
        {'s', 0, 300, 5 * k4G + 17},           // carries into the high byte
        {'i', 120, 40, 9 * k4G - 1},           // gap moves to the middle
        {'s', 100, 250, -(5 * k4G + 17)},      // back down across the gap
        {'s', 0, 340, -(10 * k4G)},            // below zero
        {'s', 50, 340, 10 * k4G + 123456789},  // and back up
        {'e', 10, 60, 0},
        {'i', 5, 200, 100 * k4G},              // grows the table
        {'o', 7, 0, 120 * k4G + 1},           // near the top of 40 bits
        {'s', 0, 490, k4G - 1},
        {'e', 0, 3, 0},
        {'s', 1, 2, -1},
    };
    int step = 0;
    for (const Op& op : ops) {
        switch (op.kind) {
        case 's':
            table.Shift(op.a, op.b, op.value);
            for (size_t i = op.a; i < op.b; ++i)
                want[i] += op.value;
            break;
        case 'i':
            insert(op.a, op.b, op.value);
            break;
        case 'e':
            table.erase(op.a, op.b);
            want.erase(want.begin() + static_cast<std::ptrdiff_t>(op.a), want.begin() + static_cast<std::ptrdiff_t>(op.b));
            break;
        case 'o':
            table.SetOffset(op.a, op.value);
            want[op.a] = op.value;
            break;
        }
        // All entries are compared after each step, so a failure names the operation that caused
        // it and not a later one.
        check(step++);
    }
}
