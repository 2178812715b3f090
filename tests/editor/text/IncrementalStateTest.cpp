// The table keeps its longest line and its number of hidden lines up to
// date with every change; these tests compare both with full recounts.
#include "FakeDefinition.h"
#include "ModelFixture.h"
#include <random>

using namespace TestSupport;

namespace {

// Longest starts at -1 so that even a line of length 0 replaces it.
struct Truth {
    qint64 Longest = -1;
    qint64 FirstLongest = -1;
    qint64 Hidden = 0;
};

Truth Recount(Model& m)
{
    Truth t;
    for (qint64 i = 0; i < m.Lines->Count(); ++i) {
        auto l = m.Lines->GetLine(i);
        // The strict comparison keeps the first of several equally long lines.
        if (l->Length() > t.Longest) {
            t.Longest = l->Length();
            t.FirstLongest = i;
        }
        if (!l->Visible)
            ++t.Hidden;
    }
    return t;
}

::testing::AssertionResult Agrees(Model& m)
{
    const Truth t = Recount(m);
    const qint64 idx = m.Lines->LongestLineIdx();
    auto longest = m.Lines->GetLongestLine();
    // Lengths are compared, not indices, so another line of the same length passes here; the index
    // only goes into the message. A missing longest line fails as well and is shown as -1.
    if (!longest || longest->Length() != t.Longest)
        return ::testing::AssertionFailure() << "longest line " << idx << " of length "
                                             << (longest ? longest->Length() : -1) << ", want " << t.Longest;
    if (m.Lines->InvisibleLines() != t.Hidden)
        return ::testing::AssertionFailure() << "hidden " << m.Lines->InvisibleLines() << ", want " << t.Hidden;
    if (m.Lines->CalculateInvisibleLines() != t.Hidden)
        return ::testing::AssertionFailure() << "recount disagrees";
    // Row conversions (cached while lines are hidden) against a walk.
    qint64 hidden = 0;
    for (qint64 i = 0; i < m.Lines->Count(); ++i) {
        if (!m.Lines->GetLine(i)->Visible)
            ++hidden;
        if (m.Lines->GetNumberOfVisibleLinesUpToLine(i) != i - hidden)
            return ::testing::AssertionFailure() << "row of line " << i;
    }
    return ::testing::AssertionSuccess();
}

// Gives each line its current text so that its block state matches the buffer. The edits in these
// tests don't do this, so it has to run after them and before folding.
void UpdateBlocks(Model& m, FakeDefinition& def)
{
    for (qint64 i = 0; i < m.Lines->Count(); ++i)
        m.Lines->GetLine(i)->UpdateIndentationState(&def, QString(), m.LineText(i));
}

Text RandomText(std::mt19937& rng, int maxLength)
{
    static const char32_t kChars[] = U"ab {}\r\n x";
    std::uniform_int_distribution<int> len(0, maxLength);
    // The picks 0 to 8 cover the nine characters and leave out the terminating zero. The space is
    // listed twice, so it comes up twice as often.
    std::uniform_int_distribution<int> pick(0, 8);
    Text t;
    const int n = len(rng);
    for (int i = 0; i < n; ++i)
        t.push_back(kChars[pick(rng)]);
    return t;
}

} // namespace

TEST(IncrementalStateTest, RandomEditsAndFoldsMatchFullRecount)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        Model m;
        FakeDefinition def;
        Text start;
        for (int i = 0; i < 60; ++i)
            start += (i % 7 == 2 ? Text(U"s{") : i % 7 == 5 ? Text(U"}") : Text(static_cast<size_t>(i % 11), U'w')) +
                     Text(U"\r");
        m.Set(start);
        ASSERT_TRUE(Agrees(m));
        qint64 mostHidden = 0;
        for (int step = 0; step < 1500; ++step) {
            const qint64 length = m.Buffer->Length();
            std::uniform_int_distribution<qint64> at(0, length);
            // Twelve equally likely operations: 0 to 3 type a character, 4 and 5 delete one, 6
            // breaks a line, 7 removes a range, 8 replaces one, 9 and 10 toggle a fold, and 11
            // folds or unfolds everything.
            const int op = std::uniform_int_distribution<int>(0, 11)(rng);
            const qint64 offset = at(rng);
            if (op <= 3) {
                m.Insert(offset, Text(1, op == 0 ? U'y' : U'z')); // a typed character
            } else if (op <= 5) {
                if (offset < length)
                    m.Remove(offset, 1); // backspace / delete
            } else if (op == 6) {
                m.Insert(offset, Text(1, U'\r')); // Enter
            } else if (op == 7) {
                // The count is limited to the text after the offset; at the end of the text it
                // becomes 0 and the step changes nothing.
                const qint64 n = std::min<qint64>(length - offset, std::uniform_int_distribution<qint64>(0, 12)(rng));
                if (n > 0)
                    m.Remove(offset, n);
            } else if (op == 8) {
                const qint64 n = std::min<qint64>(length - offset, std::uniform_int_distribution<qint64>(0, 8)(rng));
                m.Replace(offset, n, RandomText(rng, 10));
            } else if (op <= 10) {
                // Earlier steps may have added or removed braces, so the block state is refreshed
                // before a random line is toggled.
                UpdateBlocks(m, def);
                if (m.Lines->Count() > 0)
                    m.Lines->ToggleLineFolding(
                        std::uniform_int_distribution<qint64>(0, m.Lines->Count() - 1)(rng));
            } else if (step % 5 == 0) {
                m.Lines->UnfoldAll();
            } else {
                UpdateBlocks(m, def);
                m.Lines->FoldAll();
            }
            // Checking after every step ties a failure to the single operation that caused it.
            ASSERT_TRUE(Agrees(m)) << "seed " << seed << " step " << step << " op " << op;
            ASSERT_TRUE(MatchesNaive(m)) << "seed " << seed << " step " << step;
            mostHidden = std::max(mostHidden, m.Lines->InvisibleLines());
        }
        EXPECT_GT(mostHidden, 5) << "seed " << seed; // folds really happened
    }
}

TEST(IncrementalStateTest, LongestLinePicksTheFirstOfEqualsAfterItShrinks)
{
    Model m;
    m.Set(Text(U"abc\rabcdef\rabcde\rabcdef\rab"));
    EXPECT_EQ(m.Lines->LongestLineIdx(), 1);
    m.Remove(5, 1); // line 1 shrinks; line 3 is now the first of the longest
    EXPECT_EQ(m.Lines->LongestLineIdx(), 3);
    m.Remove(m.Lines->LineOffset(3), 1); // line 3 shrinks too: lines 1, 2 and 3 share 6
    EXPECT_EQ(m.Lines->LongestLineIdx(), 1);
    // The last line has no delimiter: 7 + 2 = 9 characters, more than the 6 shared by the others.
    m.Insert(m.Lines->LineOffset(4), Text(U"xxxxxxx")); // the last line grows past them
    EXPECT_EQ(m.Lines->LongestLineIdx(), 4);
    auto kind3 = m.Rec.OfKind(3);
    ASSERT_FALSE(kind3.empty());
    // The latest record of kind 3 must carry the new index.
    EXPECT_EQ(kind3.back().A, 4);
    m.Remove(m.Lines->LineOffset(4), 7); // back to the tie: the first of equals
    EXPECT_EQ(m.Lines->LongestLineIdx(), 1);
    EXPECT_TRUE(Agrees(m));
}

TEST(IncrementalStateTest, HiddenLineCountFollowsEditsInsideFolds)
{
    Model m;
    FakeDefinition def;
    m.Set(Text(U"s{\ra\rb\rc\r}\rtail"));
    UpdateBlocks(m, def);
    m.Lines->ToggleLineFolding(0);
    EXPECT_EQ(m.Lines->InvisibleLines(), 4);
    // Joining two hidden lines removes one of them.
    m.Remove(m.Lines->LineOffset(2) - 1, 1);
    EXPECT_TRUE(Agrees(m));
    // Removing the whole block and the line after it.
    m.Remove(m.Lines->LineOffset(1), m.Lines->LineOffset(m.Lines->Count() - 1) - m.Lines->LineOffset(1));
    EXPECT_TRUE(Agrees(m));
    m.Lines->UnfoldAll();
    EXPECT_EQ(m.Lines->InvisibleLines(), 0);
    EXPECT_TRUE(Agrees(m));
}
