// Bracket partner search: span scans and the chunk index give the same
// answers as a character-by-character scan, also across the buffer's gap,
// for unmatched brackets and after edits.
#include "editor/core/EditorCore.h"
#include "editor/core/EditorCoreBrackets.h"
#include <gtest/gtest.h>
#include <random>

using namespace SyntaxArea;

namespace {

// Compares the fast bracket searches with two plain scans that read one character at a time and
// count the nesting depth. An offset is the answer and -1 means no partner; the search starts next
// to the given offset, so the character there does not count. BracketIndex keeps state between
// queries, so the tests change the buffer first and then report the change with Replaced before
// they ask again. The last test edits through EditorCore, which has to keep text and index in step
// itself. The random generators have fixed seeds, so a failure can be repeated.
qint64 SlowNext(const GapBuffer& t, char32_t bracket, char32_t partner, qint64 offset)
{
    // Depth counts the brackets opened since the start that still wait for a partner. In "(()"
    // from offset 0 it goes to 1 and back to 0, the text ends, and the result is -1.
    qint64 depth = 0;
    for (qint64 pos = offset + 1; pos < t.Length(); ++pos) {
        const char32_t c = t.CharAt(pos);
        if (c == bracket) {
            ++depth;
        } else if (c == partner) {
            if (depth == 0)
                return pos;
            --depth;
        }
    }
    return -1;
}

// The mirror of SlowNext: bracket is the closing character here and partner the opening one.
qint64 SlowPrevious(const GapBuffer& t, char32_t bracket, char32_t partner, qint64 offset)
{
    qint64 depth = 0;
    // An offset beyond the end starts at the last character: with length 3 and offset 4 the scan
    // begins at 2. An offset of 0 or less leaves nothing to scan and gives -1.
    for (qint64 pos = std::min(offset, t.Length()) - 1; pos >= 0; --pos) {
        const char32_t c = t.CharAt(pos);
        if (c == bracket) {
            ++depth;
        } else if (c == partner) {
            if (depth == 0)
                return pos;
            --depth;
        }
    }
    return -1;
}

// The two arrays belong together: the same position in both gives a pair.
const char32_t kOpen[3] = {U'(', U'[', U'{'};
const char32_t kClose[3] = {U')', U']', U'}'};

// Every offset (and a few outside the text) against the slow scans.
void CheckAll(const GapBuffer& t, BracketIndex& index, const char* what)
{
    for (qint64 o = -2; o <= t.Length() + 1; ++o) {
        for (int p = 0; p < 3; ++p) {
            const qint64 next = SlowNext(t, kOpen[p], kClose[p], o);
            const qint64 prev = SlowPrevious(t, kClose[p], kOpen[p], o);
            // A failed ASSERT returns only from CheckAll, so the calling test still goes on to its
            // next case.
            ASSERT_EQ(ScanNextBracket(t, kOpen[p], kClose[p], o), next) << what << " offset " << o;
            ASSERT_EQ(ScanPreviousBracket(t, kClose[p], kOpen[p], o), prev) << what << " offset " << o;
            ASSERT_EQ(index.Next(t, kOpen[p], kClose[p], o), next) << what << " offset " << o;
            ASSERT_EQ(index.Previous(t, kClose[p], kOpen[p], o), prev) << what << " offset " << o;
        }
    }
}

TEST(BracketScan, TableOfCases)
{
    struct Case {
        const char* text;
        qint64 gapAt; // -1: no edit before the scan
    };
    // Brackets of another kind are ignored, not treated as errors. In "([)]" the round pair
    // matches at 0 and 2 although the square bracket between them is still open.
    const Case cases[] = {
        {"", -1},
        {"(", -1},
        {")", -1},
        {"()", -1},
        {"(()", -1},
        {"())", -1},
        {"a(b[c{d}e]f)g", -1},
        {"a(b[c{d}e]f)g", 5},
        {"((((", 2},
        {"))))", 2},
        {"([)]", 2},
        {"{ [ ( ) ] } ( [ { } ] )", 7},
        {"x = f(a, g(b), [1, 2, {3: 4}])", 12},
        {"]]][[[", 3},
    };
    for (const Case& c : cases) {
        GapBuffer t;
        t.SetText(QString::fromLatin1(c.text));
        if (c.gapAt >= 0) {
            // Moves the gap into the middle of the text.
            t.Insert(c.gapAt, QStringView(u"x"));
            // Taking the x out again restores the text, so the expected answers stay the same and
            // only the place of the gap differs.
            t.Remove(c.gapAt, 1);
        }
        // Each text needs a fresh index, as nothing tells an old one that the text was exchanged.
        BracketIndex index;
        CheckAll(t, index, c.text);
    }
}

TEST(BracketScan, PartnerAcrossTheGap)
{
    GapBuffer t;
    t.SetText(QStringView(u"(abc[def]ghi)"));
    t.Insert(6, QStringView(u"("));
    t.Insert(10, QStringView(u")"));
    // The text is now "(abc[d(ef])ghi)" with the gap after the inner closing bracket. The outer
    // pair, 0 and 14, lies across it; the pairs 6 and 10 and 4 and 9 lie before it.
    ASSERT_EQ(t.GapStart(), 11);
    BracketIndex index;
    EXPECT_EQ(index.Next(t, U'(', U')', 0), 14);
    EXPECT_EQ(index.Previous(t, U')', U'(', 14), 0);
    EXPECT_EQ(index.Next(t, U'(', U')', 6), 10);
    EXPECT_EQ(index.Previous(t, U')', U'(', 10), 6);
    EXPECT_EQ(index.Next(t, U'[', U']', 4), 9);
}

TEST(BracketScan, OtherCharactersFallBackToThePlainScan)
{
    GapBuffer t;
    t.SetText(QStringView(u"<a<b>c>d>"));
    BracketIndex index;
    // From 0 the depth rises at 2, falls at 4, and the bracket at 6 is the partner. Backwards from
    // 8 the two closing brackets use up both opening ones, so nothing is left and the result is
    // -1.
    EXPECT_EQ(index.Next(t, U'<', U'>', 0), 6);
    EXPECT_EQ(index.Previous(t, U'>', U'<', 8), -1);
    EXPECT_EQ(index.Previous(t, U'>', U'<', 6), 0);
}

// Long texts span many chunks; random edits reported through Replaced keep
// the index in step with the text.
TEST(BracketScan, IndexFollowsEdits)
{
    std::mt19937 rng(7);
    const QString alphabet = QStringLiteral("()[]{}ab \r");
    auto randomText = [&](qint64 n) {
        QString s;
        for (qint64 i = 0; i < n; ++i)
            s += alphabet.at(qsizetype(rng() % alphabet.size()));
        return s;
    };
    GapBuffer t;
    // Three full chunks and a shorter rest, so searches cross chunk borders and also meet a last
    // chunk that is not full.
    t.SetText(randomText(3 * BracketIndex::kChunk + 123));
    BracketIndex index;
    auto check = [&](int step) {
        for (int k = 0; k < 200; ++k) {
            // Gives offsets from -1 to the length itself, both ends included. The added 2 also
            // keeps the divisor above zero when the text is empty.
            const qint64 o = qint64(rng() % quint64(t.Length() + 2)) - 1;
            const int p = int(rng() % 3);
            ASSERT_EQ(index.Next(t, kOpen[p], kClose[p], o), SlowNext(t, kOpen[p], kClose[p], o))
                << "step " << step << " offset " << o;
            ASSERT_EQ(index.Previous(t, kClose[p], kOpen[p], o), SlowPrevious(t, kClose[p], kOpen[p], o))
                << "step " << step << " offset " << o;
        }
    };
    check(-1);
    for (int step = 0; step < 60; ++step) {
        const qint64 len = t.Length();
        // The position may equal the length, so text is appended at times.
        const qint64 at = qint64(rng() % quint64(len + 1));
        const int kind = int(rng() % 4);
        // The kinds are a large removal, a large insertion, a short replacement and a single
        // character. A removal drawn for an empty text falls through to the single character.
        if (kind == 0 && len > 0) {
            const qint64 n = std::min<qint64>(len - at, qint64(rng() % 20000));
            // Replaced takes the offset, the removed length and the added length, and must only be
            // called for a change that took place.
            if (n > 0 && t.Remove(at, n))
                index.Replaced(at, n, 0);
        } else if (kind == 1) {
            const QString s = randomText(qint64(rng() % 40000));
            t.Insert(at, QStringView(s));
            index.Replaced(at, 0, s.size());
        } else if (kind == 2) {
            const qint64 n = std::min<qint64>(len - at, qint64(rng() % 50));
            const QString s = randomText(qint64(rng() % 3));
            t.Replace(at, n, QStringView(s));
            index.Replaced(at, n, s.size());
        } else {
            const QString s = randomText(1);
            t.Insert(at, QStringView(s));
            index.Replaced(at, 0, 1);
        }
        check(step);
    }
    // Emptied and filled again.
    const qint64 all = t.Length();
    // The index must also survive having no text at all and then take new text from an ordinary
    // report.
    t.Remove(0, all);
    index.Replaced(0, all, 0);
    EXPECT_EQ(index.Next(t, U'(', U')', 0), -1);
    t.Insert(0, QStringView(u"(x)"));
    index.Replaced(0, 0, 3);
    EXPECT_EQ(index.Next(t, U'(', U')', 0), 2);
    EXPECT_EQ(index.Previous(t, U')', U'(', 2), 0);
}

// Brackets among characters stored 1, 2 and 4 bytes wide (blocks of each
// width), and a non-ASCII pair that the scans read decoded.
TEST(BracketScan, BracketsAmongWideCells)
{
    std::mt19937 rng(11);
    // As UTF-32 each character is one element, the emoji too, so positions in this string and in
    // the buffer can agree.
    const std::u32string alphabet = U"()[]{}ab \r\u00e9\u00ab\u00bb\u65e5\u300c\u300d\U0001F680";
    std::u32string text;
    for (int block = 0; block < 6; ++block) {
        // Each stretch keeps to a few kinds of characters, so widths vary.
        const size_t kinds = block % 3 == 0 ? 9 : block % 3 == 1 ? 14 : alphabet.size();
        for (int i = 0; i < 5000; ++i)
            text += alphabet[rng() % kinds];
    }
    // Fill the narrow table first, so the CJK stretches take 2-byte cells.
    std::u32string filler;
    for (char32_t k = 0; k < 128; ++k)
        filler += char32_t(0x400 + k);
    GapBuffer t;
    t.SetText(filler + text);
    // Asks for the gap near the middle, so that partners can lie on different sides of it.
    t.MoveGapToward(t.Length() / 2 + 77, t.Length());
    BracketIndex index;
    const char32_t open[] = {U'(', U'[', U'{', U'\u00ab', U'\u300c'};
    const char32_t close[] = {U')', U']', U'}', U'\u00bb', U'\u300d'};
    for (int k = 0; k < 400; ++k) {
        const qint64 o = qint64(rng() % quint64(t.Length() + 2)) - 1;
        const int p = int(rng() % 5);
        ASSERT_EQ(ScanNextBracket(t, open[p], close[p], o), SlowNext(t, open[p], close[p], o)) << o;
        ASSERT_EQ(ScanPreviousBracket(t, close[p], open[p], o), SlowPrevious(t, close[p], open[p], o)) << o;
        ASSERT_EQ(index.Next(t, open[p], close[p], o), SlowNext(t, open[p], close[p], o)) << o;
        ASSERT_EQ(index.Previous(t, close[p], open[p], o), SlowPrevious(t, close[p], open[p], o)) << o;
    }
}

// The length changed from 3 to 8 without a report, and the index must notice this and not answer
// from old data. An edit that keeps the length is not covered here, so edits still have to be
// reported.
TEST(BracketScan, UnreportedChangeOfLengthRebuilds)
{
    GapBuffer t;
    t.SetText(QStringView(u"(a)"));
    BracketIndex index;
    EXPECT_EQ(index.Next(t, U'(', U')', 0), 2);
    t.Insert(1, QStringView(u"((b))"));
    EXPECT_EQ(index.Next(t, U'(', U')', 0), 7);
}

TEST(BracketScan, LongGrownChunkIsSplit)
{
    GapBuffer t;
    t.SetText(QStringView(u"()"));
    BracketIndex index;
    EXPECT_EQ(index.Next(t, U'(', U')', 0), 1);
    // The inserted text is ten chunks long and lands inside a single short one. The outer partner
    // then stands at big.size() + 1, behind all the square brackets, and the index must have split
    // into at least ten chunks.
    const QString big = QString(5 * BracketIndex::kChunk, QLatin1Char('[')) + QString(5 * BracketIndex::kChunk, QLatin1Char(']'));
    t.Insert(1, QStringView(big));
    index.Replaced(1, 0, big.size());
    EXPECT_EQ(index.Next(t, U'(', U')', 0), big.size() + 1);
    EXPECT_EQ(index.Previous(t, U')', U'(', big.size() + 1), 0);
    EXPECT_EQ(index.Previous(t, U']', U'[', big.size()), 1);
    EXPECT_GE(index.ChunkCount(), 10);
}

} // namespace

// Through the editor: typing, replacing, removing and undoing keep the
// partner search in step with the text.
TEST(BracketScan, EditorEditsKeepPartnersExact)
{
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("{\"a\": [1, (2)], \"b\": {}}\r");
    EditorCore e;
    e.SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    e.SetText(QStringLiteral("[") + text + QStringLiteral("]"));
    std::mt19937 rng(11);
    auto check = [&](int step) {
        const GapBuffer& t = *e.TextStorage();
        for (int k = 0; k < 40; ++k) {
            // The offset need not stand on a bracket, as the search only counts from there. The
            // text must not be empty, since its length is the divisor.
            const qint64 o = qint64(rng() % quint64(t.Length()));
            QString partner;
            ASSERT_EQ(e.NextBlockCharacter(QStringLiteral("["), o, partner), SlowNext(t, U'[', U']', o))
                << "step " << step;
            // The partner character is filled in for each offset, whatever the search finds.
            ASSERT_EQ(partner, QStringLiteral("]"));
            ASSERT_EQ(e.PreviousBlockCharacter(QStringLiteral("}"), o, partner), SlowPrevious(t, U'}', U'{', o))
                << "step " << step;
            ASSERT_EQ(partner, QStringLiteral("{"));
        }
    };
    check(-1);
    const QString pieces[] = {QStringLiteral("["), QStringLiteral("]"), QStringLiteral("{"), QStringLiteral("}"),
                              QStringLiteral("x"), QStringLiteral("[[{\r}")};
    for (int step = 0; step < 30; ++step) {
        const qint64 at = qint64(rng() % quint64(e.TextLength()));
        // The steps take turns: insert, replace, remove, undo. Undo matters because it changes the
        // text on a path of its own, and the index must hear of that change too.
        switch (step % 4) {
        case 0: e.Insert(at, pieces[rng() % std::size(pieces)]); break;
        case 1: e.Replace(at, qint64(rng() % 20000), pieces[rng() % std::size(pieces)], true); break;
        case 2: e.PrivateRemove(at, qint64(rng() % 30000) + 1, false); break;
        default: e.Undo(); break;
        }
        check(step);
    }
}
