/*
 * Edits a text buffer that keeps a movable gap among its cells, and checks the text read back, the
 * length, the bounds of the gap and a version number backed by an edit log. Expected results are
 * literals or a plain string that receives the same edits. Offsets and counts are in code points,
 * so UTF-16 input from Qt strings is decoded first and a surrogate pair takes one position. Each
 * test builds its own buffers, so nothing carries over from one test to the next.
 */
#include "editor/text/GapBuffer.h"
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace SyntaxArea;

TEST(GapBufferTest, NewBufferIsEmpty)
{
    GapBuffer b;
    EXPECT_EQ(b.Length(), 0);
    EXPECT_TRUE(b.GetText(0, 5).empty());
    EXPECT_TRUE(b.GetCharAt(0).empty());
    // On an empty buffer even offset 0 is refused, whereas a buffer with text accepts an offset
    // equal to its length and removes nothing.
    EXPECT_FALSE(b.Remove(0, 1));
    b.SetText(TextView());
    EXPECT_EQ(b.Length(), 0);
}

TEST(GapBufferTest, GapGrowsAndShrinksByTheRule)
{
    GapBuffer b;
    b.Insert(0, TextView(U"abc"));
    EXPECT_EQ(b.Length(), 3);
    // Three characters in 256 cells leave the gap covering cells 3 to 255, with its end exclusive:
    // 256 - 3 = 253 free cells.
    EXPECT_EQ(b.StorageSize(), 256);
    EXPECT_EQ(b.GapStart(), 3);
    EXPECT_EQ(b.GapEnd(), 256);

    GapBuffer c;
    c.SetText(TextView(U"abcde"));
    EXPECT_EQ(c.StorageSize(), 5);
    // SetText stores exactly the characters given, so the gap is empty (start equals end) and sits
    // at half the length: 5 / 2 = 2, and 4 / 2 = 2 for the next text.
    EXPECT_EQ(c.GapStart(), 2);
    EXPECT_EQ(c.GapEnd(), 2);
    EXPECT_EQ(c.GetText(0, 5), U"abcde");
    c.SetText(TextView(U"abcd"));
    EXPECT_EQ(c.GapStart(), 2);

    // Typing at one place reallocates at the 1st, 226th, 451st character.
    GapBuffer t;
    t.SetText(TextView(U"xy"));
    qint64 size = t.StorageSize();
    std::vector<int> reallocs;
    for (int i = 1; i <= 500; ++i) {
        // The offset works out to i, so each q lands right after the previous one, between x and
        // y. The first insertion finds no gap and must reallocate; that one and the next 224 then
        // fit, which puts the following reallocation at 226.
        t.Insert(1 + i - 1, TextView(U"q"));
        if (t.StorageSize() != size) {
            reallocs.push_back(i);
            size = t.StorageSize();
        }
    }
    EXPECT_EQ(reallocs, (std::vector<int>{1, 226, 451}));

    // A big gap left by a removal is cut back at the next insertion.
    GapBuffer r;
    r.SetText(Text(2000, U'a'));
    ASSERT_TRUE(r.Remove(100, 1000));
    r.Insert(100, TextView(U"b"));
    EXPECT_EQ(r.GapLength(), 31);
}

TEST(GapBufferTest, ReplaceRemoveAndBounds)
{
    GapBuffer b;
    b.SetText(TextView(U"abcde"));
    // The count is cut to what follows the offset: 5 - 2 = 3 characters (c, d, e) go, and X takes
    // their place.
    b.Replace(2, 1000, TextView(U"X"));
    EXPECT_EQ(b.GetAllText(), U"abX");
    EXPECT_TRUE(b.Remove(b.Length(), 3));
    EXPECT_EQ(b.GetAllText(), U"abX");
    EXPECT_FALSE(b.Remove(-1, 1));
    b.Insert(b.Length(), TextView(U"yz"));
    EXPECT_EQ(b.GetAllText(), U"abXyz");
    EXPECT_TRUE(b.GetText(0, 0).empty());
    // The message is part of what is checked, so the exception is caught by hand instead of with
    // EXPECT_THROW. Its logic length is that of "abXyz".
    try {
        b.GetText(-1, 1);
        FAIL() << "no exception";
    } catch (const Gearloft::OutOfBoundsException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Tried to access the buffer at invalid index.\nLogic length = 5, index = -1"));
    }
    // Offset 5, the length, would append; 6 is the first invalid one. The text compared afterwards
    // shows that a refused insertion changes nothing.
    EXPECT_THROW(b.Insert(6, TextView(U"!")), Gearloft::OutOfBoundsException);
    EXPECT_EQ(b.GetAllText(), U"abXyz");
    // Reads past the end (also across the gap) stop at the end of the text.
    b.Insert(2, TextView(U"-"));
    // The text is now "ab-Xyz" with the gap just after the dash. The first read starts before the
    // gap and has to join both sides; the second starts behind it.
    EXPECT_EQ(b.GetText(1, 100), U"b-Xyz");
    EXPECT_EQ(b.GetText(4, 100), U"yz");
    EXPECT_EQ(b.GetCharAt(99), Text());
    // Absurd counts are clamped, never overflowed.
    b.Replace(1, std::numeric_limits<qint64>::max(), TextView(U"!"));
    EXPECT_EQ(b.GetAllText(), U"a!");
    EXPECT_EQ(b.GetText(0, std::numeric_limits<qint64>::max()), U"a!");
    EXPECT_TRUE(b.Remove(0, std::numeric_limits<qint64>::max()));
    EXPECT_EQ(b.Length(), 0);
}

TEST(GapBufferTest, NonBmpAndQStringInput)
{
    GapBuffer b;
    // Five UTF-16 units go in: a, a surrogate pair, b and a lone high surrogate. The pair becomes
    // one character, hence length 4, and the lone surrogate is stored as U+FFFD.
    b.SetText(QStringView(u"a\U0001F600b\xD800"));
    EXPECT_EQ(b.Length(), 4);
    EXPECT_EQ(b.CharAt(1), U'\U0001F600');
    EXPECT_EQ(b.GetCharAt(1), Text(U"\U0001F600"));
    EXPECT_EQ(b.CharAt(3), U'\uFFFD');
    EXPECT_EQ(ToQString(b.GetAllText()), QString::fromUtf16(u"a\U0001F600b\uFFFD"));
}

TEST(GapBufferTest, RandomEditsMatchPlainString)
{
    // A fixed seed makes a failing step repeatable.
    std::mt19937_64 rng(42);
    GapBuffer b;
    Text ref;
    for (int step = 0; step < 5000; ++step) {
        const qint64 len = static_cast<qint64>(ref.size());
        // The range includes len itself, so edits at the very end are tried too.
        const qint64 at = std::uniform_int_distribution<qint64>(0, len)(rng);
        const int op = std::uniform_int_distribution<int>(0, 3)(rng);
        // When the text is empty, op 0 falls through to the insertion branch.
        if (op == 0 && len > 0) {
            const qint64 n = std::uniform_int_distribution<qint64>(0, 40)(rng);
            b.Remove(at, n);
            ref.erase(static_cast<size_t>(at), static_cast<size_t>(std::min(n, len - at)));
        } else {
            // Op 3 inserts up to 600 characters at once to force the storage to grow; the other
            // ops stay at 5 or fewer, like typing.
            Text ins(static_cast<size_t>(std::uniform_int_distribution<int>(0, op == 3 ? 600 : 5)(rng)), U'x');
            for (auto& c : ins)
                c = U'a' + static_cast<char32_t>(std::uniform_int_distribution<int>(0, 25)(rng));
            // Only op 2 replaces existing characters; the rest pass a count of 0, which makes
            // Replace a pure insertion.
            const qint64 n = op == 2 ? std::uniform_int_distribution<qint64>(0, 10)(rng) : 0;
            b.Replace(at, n, ins);
            ref.replace(static_cast<size_t>(at), static_cast<size_t>(std::min(n, len - at)), ins);
        }
        ASSERT_EQ(b.Length(), static_cast<qint64>(ref.size()));
        // Lengths are compared at each step, but the full text only every 97th, because that
        // copies the whole buffer.
        if (step % 97 == 0) {
            ASSERT_EQ(b.GetAllText(), ref);
            const qint64 s = std::uniform_int_distribution<qint64>(0, b.Length())(rng);
            ASSERT_EQ(b.GetText(s, 50), ref.substr(static_cast<size_t>(s), 50));
        }
    }
    EXPECT_EQ(b.GetAllText(), ref);
}

// The edit log lets offset-keyed caches follow changes instead of starting over.
TEST(GapBufferTest, EditsSinceReportTheChangesInOrder)
{
    GapBuffer b;
    b.SetText(TextView(U"hello world"));
    const quint64 start = b.Version();
    b.Insert(5, TextView(U","));
    b.Remove(0, 1);
    b.Replace(2, 3, TextView(U"LLOX"));
    b.Remove(b.Length(), 1); // nothing removed: no edit
    std::vector<GapBuffer::Edit> edits;
    ASSERT_TRUE(b.EditsSince(start, edits));
    struct E { qint64 offset, removed, inserted; };
    // Each offset refers to the text as it stood just before that edit, so a cache must replay
    // them in order: "hello, world", then "ello, world", then "elLLOX world", where "lo," gave way
    // to "LLOX".
    const E expected[] = {{5, 0, 1}, {0, 1, 0}, {2, 3, 4}};
    ASSERT_EQ(edits.size(), std::size(expected));
    for (size_t i = 0; i < edits.size(); ++i) {
        EXPECT_EQ(edits[i].Offset, expected[i].offset) << i;
        EXPECT_EQ(edits[i].Removed, expected[i].removed) << i;
        EXPECT_EQ(edits[i].Inserted, expected[i].inserted) << i;
    }
    // Asking from the current version succeeds with no edits, and the vector still holding the
    // three earlier ones is emptied.
    ASSERT_TRUE(b.EditsSince(b.Version(), edits));
    EXPECT_TRUE(edits.empty());

    // Unknown: before a SetText, too far back, or a version not reached yet.
    const quint64 beforeSet = b.Version();
    b.SetText(TextView(U"new"));
    EXPECT_FALSE(b.EditsSince(beforeSet, edits));
    const quint64 afterSet = b.Version();
    // The log keeps a limited number of edits. After 200 insertions the version right after
    // SetText is out of reach, while the last 10 can still be listed.
    for (int i = 0; i < 200; ++i)
        b.Insert(0, TextView(U"x"));
    EXPECT_FALSE(b.EditsSince(afterSet, edits));
    EXPECT_TRUE(b.EditsSince(b.Version() - 10, edits));
    EXPECT_EQ(edits.size(), 10u);
    EXPECT_FALSE(b.EditsSince(b.Version() + 1, edits));
    GapBuffer other;
    EXPECT_NE(other.Id(), b.Id());
}

// Moving the gap toward a place changes neither the text nor its version,
// and stops at the limit.
TEST(GapBufferTest, MoveGapTowardKeepsTheText)
{
    GapBuffer b;
    Text text;
    for (int i = 0; i < 5000; ++i)
        text += static_cast<char32_t>(U'a' + i % 26);
    text += U"\U0001F600\u00E9";
    b.SetText(text);
    const quint64 version = b.Version();
    // Limit is the most cells one call may move the gap; Done tells whether the target was reached
    // within it.
    struct Case {
        qint64 Target, Limit, WantGap;
        bool Done;
    };
    const qint64 n = b.Length();
    b.MoveGapToward(0, n); // a known start
    // The cases run in order, each from where the last one left the gap. From 0 toward 4000 with
    // limit 1000 it stops at 1000; from 4000 toward 10 it stops at 3000. Targets outside the text
    // are clamped to 0 or n.
    const Case cases[] = {
        {4000, 1000, 1000, false}, {4000, 5000, 4000, true}, {10, 1000, 3000, false},
        {-5, 100000, 0, true},     {n + 9, 100000, n, true}, {n, 1, n, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.MoveGapToward(c.Target, c.Limit), c.Done) << c.Target;
        EXPECT_EQ(b.GapStart(), c.WantGap) << c.Target;
        EXPECT_EQ(b.GetAllText(), text) << c.Target;
    }
    EXPECT_EQ(b.Version(), version);
    // An edit away from the gap's resting place, at the end of the text, shows that the cells are
    // still in order after the moves.
    b.Replace(1234, 3, Text(U"xyz"));
    text.replace(1234, 3, U"xyz");
    EXPECT_EQ(b.GetAllText(), text);
}

TEST(GapBufferTest, SetTextWithCRLineEndsMakesEachLineEndOneCR)
{
    // CR, LF and CR LF each become one CR, and so does the character with code 3. In "\r\r\n\n\r"
    // the ends are CR, CR LF, LF and CR, giving four. A lone low surrogate becomes U+FFFD.
    struct Case {
        QString in;
        std::u32string out;
    } cases[] = {
        {QString(), U""},
        {QStringLiteral("plain"), U"plain"},
        {QStringLiteral("a\nb\r\nc\rd"), U"a\rb\rc\rd"},
        {QStringLiteral("\r\r\n\n\r"), U"\r\r\r\r"},
        {QStringLiteral("x") + QChar(3) + QStringLiteral("\ny"), U"x\r\ry"},
        {QString::fromUtf16(u"\U0001F600\r\n") + QChar(0xDC00) + QStringLiteral("z"), U"\U0001F600\r\uFFFDz"},
    };
    for (const Case& c : cases) {
        GapBuffer b;
        b.SetTextWithCRLineEnds(c.in);
        EXPECT_EQ(b.GetAllText(), c.out) << c.in.toStdString();
        EXPECT_EQ(b.Length(), qint64(c.out.size()));
    }
    // Past the scaled-gap size the text still splits around the gap.
    QString big;
    std::u32string expected;
    for (int i = 0; i < 200000; ++i) {
        big += QStringLiteral("ab\r\n");
        expected += U"ab\r";
    }
    GapBuffer b;
    b.SetTextWithCRLineEnds(big);
    // The 800,000 units shrink to 600,000 characters because each CR LF gives one CR.
    EXPECT_GT(b.GapLength(), 0);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long strings.
    EXPECT_TRUE(b.GetAllText() == expected);
}

TEST(GapBufferTest, EqualsComparesCodePointsAcrossTheGap)
{
    GapBuffer b;
    b.SetText(QStringView(u"ab\U0001F600cd"));
    b.Insert(2, TextView(U"-"));
    b.Remove(2, 1);   // the gap now sits inside the text
    // The buffer holds 5 characters but the equal QString has 6 units, so lengths can't be
    // compared directly. "abXcd" also has 5 characters and differs only in content; the others are
    // a prefix, an extension and an empty string.
    struct Case {
        QString text;
        bool equal;
    } cases[] = {
        {QString::fromUtf16(u"ab\U0001F600cd"), true},
        {QString::fromUtf16(u"ab\U0001F600c"), false},
        {QString::fromUtf16(u"ab\U0001F600cde"), false},
        {QStringLiteral("abXcd"), false},
        {QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.Equals(c.text), c.equal) << c.text.toStdString();
    GapBuffer lone;
    lone.SetText(QStringView(u"a\uFFFD"));
    // The lone surrogate is decoded to U+FFFD before comparing, just as SetText would store it.
    EXPECT_TRUE(lone.Equals(QStringLiteral("a") + QChar(0xD800)));
    GapBuffer empty;
    EXPECT_TRUE(empty.Equals(QString()));
}

TEST(GapBufferTest, TakeTextMovesTheCellsAndEmptiesTheSource)
{
    GapBuffer source;
    source.SetText(QStringView(u"made elsewhere \U0001F600"));
    GapBuffer target;
    target.SetText(QStringView(u"old"));
    const quint64 version = target.Version();
    target.TakeText(source);
    EXPECT_EQ(target.GetAllText(), std::u32string(U"made elsewhere \U0001F600"));
    // The version must rise and the log must refuse the old one, so that a cache keyed by offsets
    // starts over instead of keeping positions from "old".
    EXPECT_GT(target.Version(), version);
    std::vector<GapBuffer::Edit> edits;
    EXPECT_FALSE(target.EditsSince(version, edits));
    EXPECT_EQ(source.Length(), 0);
    // Both buffers must stay editable after the handover, the emptied source included.
    target.Insert(0, TextView(U">"));
    EXPECT_EQ(target.GetText(0, 5), std::u32string(U">made"));
    source.Insert(0, TextView(U"again"));
    EXPECT_EQ(source.GetAllText(), std::u32string(U"again"));
}

// A copy holds the same characters (narrow, wide and astral cells, tables
// included) and stays as it was while the original changes.
TEST(GapBufferTest, CopyToIsASnapshot)
{
    GapBuffer b;
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("ab\r\u00e9\u65e5\U0001F600\n");
    b.SetText(QStringView(text));
    b.Insert(5000, ToText(QStringLiteral("x\u0416y")));
    text.insert(5000, QStringLiteral("x\u0416y"));
    GapBuffer copy;
    copy.SetText(QStringView(u"old"));
    b.CopyTo(copy);
    EXPECT_EQ(copy.Length(), b.Length());
    EXPECT_EQ(copy.GetQString(0, copy.Length()), b.GetQString(0, b.Length()));
    // The expected text is taken before the original is edited, as the copy is compared with it
    // afterwards.
    const QString before = b.GetQString(0, b.Length());
    b.Replace(10, 4000, ToText(QStringLiteral("\U0001F601")));
    b.Insert(0, ToText(QStringLiteral("\u3042")));
    EXPECT_EQ(copy.GetQString(0, copy.Length()), before);
    // The copy is then edited itself, at offset 1, to show that it can be changed like any other
    // buffer.
    copy.Insert(1, ToText(QStringLiteral("\u0101")));
    EXPECT_EQ(copy.GetQString(0, 3), before.left(1) + QStringLiteral("\u0101") + before.mid(1, 1));
}
