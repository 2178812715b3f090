// Compact cells: blocks widen (1 -> 2 -> 4 bytes) only as their characters
// need, and the text always reads back as the code points written.
#include "ModelFixture.h"
#include "editor/text/GapBuffer.h"
#include <gtest/gtest.h>
#include <random>

using namespace SyntaxArea;

namespace {

constexpr qint64 kBlock = GapBuffer::kBlockCells;

// Every way of reading the buffer gives `ref`.
void ExpectText(const GapBuffer& b, const Text& ref)
{
    ASSERT_EQ(b.Length(), qint64(ref.size()));
    ASSERT_EQ(b.GetAllText(), ref);
    Text forward, backward;
    b.ForEachRun(0, b.Length(), [&](auto run, qint64 at) {
        ASSERT_EQ(at, qint64(forward.size()));
        for (size_t i = 0; i < run.size(); ++i)
            forward += run[i];
    });
    ASSERT_EQ(forward, ref);
    qint64 expectEnd = b.Length();
    b.ForEachRunBackward(0, b.Length(), [&](auto run, qint64 at) {
        ASSERT_EQ(at + qint64(run.size()), expectEnd);
        expectEnd = at;
        Text part;
        for (size_t i = 0; i < run.size(); ++i)
            part += run[i];
        backward.insert(0, part);
    });
    ASSERT_EQ(backward, ref);
    for (qint64 i = 0; i < b.Length(); i += 997)
        ASSERT_EQ(b.CharAt(i), ref[size_t(i)]) << i;
    ASSERT_TRUE(b.Equals(ToQString(ref)));
    ASSERT_EQ(b.GetQString(0, b.Length()), ToQString(ref));
    const qint64 mid = b.Length() / 3;
    ASSERT_EQ(b.GetQString(mid, 5000), ToQString(ref.substr(size_t(mid), 5000)));
    // A part read backwards run by run.
    Text part;
    b.ForEachRunBackward(mid, 5000, [&](auto run, qint64 at) {
        Text piece;
        for (size_t i = 0; i < run.size(); ++i)
            piece += run[i];
        ASSERT_EQ(piece, ref.substr(size_t(at), run.size()));
        part.insert(0, piece);
    });
    ASSERT_EQ(part, ref.substr(size_t(mid), 5000));
}

Text Ascii(qint64 n)
{
    Text t(size_t(n), U'a');
    for (qint64 i = 0; i < n; ++i)
        t[size_t(i)] = i % 61 == 60 ? U'\r' : char32_t(U'a' + i % 26);
    return t;
}

} // namespace

// Where a character lands decides which block widens, and how far.
TEST(GapBufferWidthTest, InsertWidensOnlyTheBlockThatNeedsIt)
{
    enum Where { Start, Middle, AtGap, AfterFarMove, End };
    struct Case {
        const char* Name;
        Where At;
        char32_t Inserted;
        int Width;
    };
    const Case cases[] = {
        {"ascii in the middle", Middle, U'z', 1},
        {"latin-1 in the middle", Middle, U'\u00e9', 1},
        {"bmp at the start", Start, U'\u65e5', 2},
        {"bmp at the gap", AtGap, U'\u0416', 2},
        {"astral in the middle", Middle, U'\U0001F680', 1},
        {"bmp after a far move", AfterFarMove, U'\u20ac', 2},
        {"astral at the end", End, U'\U0001D11E', 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fill the narrow table first, so that only ASCII stays one byte wide
        // for characters not seen yet.
        Text ref = Ascii(10 * kBlock);
        GapBuffer b;
        b.SetText(ref);
        if (c.Inserted >= 0x100 && c.Inserted < 0x10000) {
            Text filler;
            for (char32_t k = 0; k < 128; ++k)
                filler += char32_t(0x3000 + k);
            b.Insert(0, filler);
            ref.insert(0, filler);
        }
        qint64 at = 0;
        switch (c.At) {
        case Start: at = 0; break;
        case Middle: at = b.Length() / 2 + 7; break;
        case AtGap: at = b.GapStart(); break;
        case AfterFarMove:
            b.MoveGapToward(b.Length(), b.Length());
            at = 3 * kBlock + 5;
            break;
        case End: at = b.Length(); break;
        }
        const qint64 bytesBefore = b.CellBytes();
        b.Insert(at, Text(1, c.Inserted));
        ref.insert(size_t(at), 1, c.Inserted);
        ExpectText(b, ref);
        EXPECT_EQ(b.CellWidthAt(at), c.Width);
        // One block at most changed width (the filler's own block aside).
        EXPECT_LE(b.CellBytes() - bytesBefore, 4 * kBlock);
        // A far block keeps one byte a cell.
        EXPECT_EQ(b.CellWidthAt(at < b.Length() / 2 ? b.Length() - 1 : kBlock), 1);
    }
}

// ASCII, Latin-1, the BMP and beyond each take the width they need, and a
// text of one kind keeps one width throughout.
TEST(GapBufferWidthTest, SetTextChoosesTheNarrowestWidth)
{
    struct Case {
        const char* Name;
        std::u32string Alphabet;
        int Width;
    };
    Text latin;
    for (char32_t k = 0xA0; k < 0x100; ++k)
        latin += k; // 96 distinct: fits the narrow table
    Text cjk;
    for (char32_t k = 0x4E00; k < 0x4E00 + 500; ++k)
        cjk += k;
    Text astral;
    for (char32_t k = 0x1F300; k < 0x1F300 + 3000; ++k)
        astral += k; // more than the wide table holds
    const Case cases[] = {
        {"ascii", U"abc xyz\r{}[]", 1},
        {"latin-1", latin + U"ab ", 1},
        {"cjk", cjk + U"a ", 2},
        {"many astral", astral, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::mt19937_64 rng(7);
        Text ref(size_t(5 * kBlock + 123), U' ');
        for (auto& ch : ref)
            ch = c.Alphabet[size_t(std::uniform_int_distribution<size_t>(0, c.Alphabet.size() - 1)(rng))];
        GapBuffer b;
        b.SetText(ref);
        ExpectText(b, ref);
        EXPECT_EQ(b.CellWidthAt(b.Length() - 1), c.Width);
        EXPECT_EQ(b.CellBytes(), (b.StorageSize() + kBlock - 1) / kBlock * kBlock * c.Width);
        GapBuffer q;
        q.SetText(ToQString(ref));
        ExpectText(q, ref);
        GapBuffer cr;
        cr.SetTextWithCRLineEnds(ToQString(ref));
        ExpectText(cr, ref);
    }
}

// Random edits over several blocks, with far gap moves, against a plain
// u32string: characters of every class, more distinct ones than the tables
// hold, line ends of all kinds.
TEST(GapBufferWidthTest, RandomEditsAcrossWidthsMatchPlainString)
{
    for (quint64 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937_64 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        auto randomChar = [&]() -> char32_t {
            const int k = pick(0, 99);
            if (k < 80)
                return char32_t(pick(0x20, 0x7E));
            if (k < 84)
                return k % 2 ? U'\r' : U'\n';
            if (k < 90)
                return char32_t(pick(0xA0, 0x24F)); // more than 128 distinct
            if (k < 96)
                return char32_t(pick(0x400, 0x9FFF));
            return char32_t(pick(0x10000, 0x10000 + 3000)); // more than 2048 distinct
        };
        // Above 64 K characters the gap grows by whole blocks.
        Text ref = Ascii(seed == 1 ? 3 * kBlock + 17 : 20 * kBlock + 17);
        GapBuffer b;
        b.SetText(ref);
        for (int step = 0; step < 3000; ++step) {
            const qint64 len = qint64(ref.size());
            const qint64 at = std::uniform_int_distribution<qint64>(0, len)(rng);
            const int op = pick(0, 9);
            if (op == 0) {
                b.MoveGapToward(std::uniform_int_distribution<qint64>(0, len)(rng), pick(1, int(len) + 1));
            } else if (op <= 3 && len > 0) {
                const qint64 n = pick(0, op == 3 ? 3 * int(kBlock) : 30);
                ASSERT_TRUE(b.Remove(at, n));
                ref.erase(size_t(at), size_t(std::min(n, len - at)));
            } else {
                Text ins(size_t(pick(0, op == 9 ? 2 * int(kBlock) : 8)), U' ');
                for (auto& c : ins)
                    c = randomChar();
                const qint64 n = op == 8 ? pick(0, 20) : 0;
                b.Replace(at, n, ins);
                ref.replace(size_t(at), size_t(std::min(n, len - at)), ins);
            }
            ASSERT_EQ(b.Length(), qint64(ref.size()));
            if (step % 151 == 0)
                ExpectText(b, ref);
        }
        ExpectText(b, ref);
    }
}

// A wide block does not spread as the gap sweeps back and forth over it.
TEST(GapBufferWidthTest, FarGapMovesKeepWideBlocksFew)
{
    Text ref = Ascii(200 * kBlock);
    ref[size_t(100 * kBlock + 5)] = U'\u65e5';
    for (char32_t k = 0; k < 200; ++k) // past the narrow table
        ref[size_t(100 * kBlock + 6 + k)] = char32_t(0x4E00 + k);
    GapBuffer b;
    b.SetText(ref);
    const qint64 start = b.CellBytes();
    EXPECT_LE(start, b.StorageSize() + 2 * kBlock);
    for (int i = 0; i < 20; ++i) {
        b.MoveGapToward(i % 2 ? 0 : b.Length(), b.Length());
        b.Insert(b.GapStart(), Text(U"x"));
        ref.insert(size_t(b.GapStart() - 1), U"x");
    }
    ExpectText(b, ref);
    EXPECT_LE(b.CellBytes(), b.StorageSize() + 4 * kBlock);
}

// Removing a wide stretch gives its blocks back at one byte a cell.
TEST(GapBufferWidthTest, RemovingWideTextNarrowsItsBlocks)
{
    Text ref = Ascii(40 * kBlock);
    for (qint64 i = 10 * kBlock; i < 20 * kBlock; i += 7)
        ref[size_t(i)] = char32_t(0x4E00 + i % 1000);
    GapBuffer b;
    b.SetText(ref);
    const qint64 wide = b.CellBytes();
    EXPECT_GE(wide, b.StorageSize() + 9 * kBlock);
    ASSERT_TRUE(b.Remove(10 * kBlock - 3, 10 * kBlock + 6));
    ref.erase(size_t(10 * kBlock - 3), size_t(10 * kBlock + 6));
    ExpectText(b, ref);
    EXPECT_LE(b.CellBytes(), b.StorageSize() + 2 * kBlock);
}

// Typing in a big text grows the gap by whole blocks: no block is copied
// but the one or two at the gap.
TEST(GapBufferWidthTest, BigTextTypingKeepsTextAndNarrowCells)
{
    Text ref = Ascii(64 * kBlock);
    GapBuffer b;
    b.SetText(ref);
    const qint64 at = 5 * kBlock + 9;
    for (int i = 0; i < 5000; ++i) {
        const char32_t c = i % 100 == 0 ? U'\u00e4' : U'q';
        b.Insert(at + i, Text(1, c));
        ref.insert(size_t(at + i), 1, c);
    }
    ExpectText(b, ref);
    EXPECT_LE(b.CellBytes(), b.StorageSize() + kBlock);
}

// CR LF pairs are one line end when the pair straddles a block edge, the
// gap, or a batch of the UTF-16 conversion.
TEST(GapBufferWidthTest, CrLfAcrossBlockEdgesAndTheGap)
{
    using namespace TestSupport;
    for (qint64 cut : {kBlock - 1, 2 * kBlock - 1, 2 * kBlock, 3 * kBlock + 1}) {
        SCOPED_TRACE(cut);
        Text t = Ascii(4 * kBlock);
        for (auto& c : t)
            if (c == U'\r')
                c = U'x';
        t[size_t(cut)] = U'\r';
        t[size_t(cut + 1)] = U'\n';
        t[size_t(cut + 3)] = U'\u00fc';
        t[size_t(cut - 2)] = U'\U0001F600';
        for (qint64 gapAt : {qint64(0), cut + 1, qint64(t.size())}) {
            Model m;
            m.Buffer->SetText(t);
            m.Buffer->MoveGapToward(gapAt, qint64(t.size()));
            m.Lines->SetText(m.Buffer->Length());
            const auto naive = NaiveSplit(t);
            ASSERT_EQ(m.Lines->Count(), qint64(naive.size()));
            for (size_t k = 0; k < naive.size(); ++k) {
                EXPECT_EQ(m.Lines->LineOffset(qint64(k)), naive[k].Offset);
                EXPECT_EQ(m.Lines->GetLine(qint64(k))->DelimiterLength, naive[k].Delimiter);
            }
        }
        // The editor's loader makes each line end one CR, also across batches.
        QString q = ToQString(t);
        GapBuffer b;
        b.SetTextWithCRLineEnds(q);
        Text expect = t;
        expect.erase(size_t(cut + 1), 1);
        ExpectText(b, expect);
    }
}

// One block goes 1 -> 2 -> 4 bytes as the tables fill up, and reads the same
// at every step.
TEST(GapBufferWidthTest, OneBlockWidensStepByStep)
{
    Text ref = Ascii(8 * kBlock);
    GapBuffer b;
    b.SetText(ref);
    const qint64 at = 4 * kBlock + 10;
    struct Step {
        Text Inserted;
        int Width;
    };
    Text narrowFill, astralFill;
    for (char32_t k = 0; k < 128; ++k)
        narrowFill += char32_t(0xC0 + k); // Latin-1 and beyond: fills the narrow table
    for (char32_t k = 0; k < 2048; ++k)
        astralFill += char32_t(0x20000 + k); // fills the wide table
    const Step steps[] = {
        {Text(U"\u00e9"), 1},       // Latin-1: the table
        {narrowFill, 1},            // the narrow table is now full
        {Text(U"\u0416"), 2},       // a BMP character not in it
        {astralFill, 2},            // astral through the wide table, now full
        {Text(U"\U0001F680"), 4},   // one more astral character
    };
    for (const Step& s : steps) {
        b.Insert(at, s.Inserted);
        ref.insert(size_t(at), s.Inserted);
        ExpectText(b, ref);
        EXPECT_EQ(b.CellWidthAt(at), s.Width);
        EXPECT_EQ(b.CellWidthAt(0), 1);
        EXPECT_EQ(b.CellWidthAt(b.Length() - 1), 1);
    }
}
