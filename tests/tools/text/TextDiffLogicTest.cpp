/*
 * Checks the line comparison in three ways: tables of small texts with their exact listing, a
 * plain table algorithm as reference for random texts, and large inputs whose counts can be worked
 * out by hand. A comparison splits both texts into lines, matches them by a key that may ignore
 * case or spaces, and lists the original lines marked as kept, removed or added. The other tests
 * cover how it ends early: by the cancel flag or by the bound on the search.
 */
#include "tools/text/TextDiffLogic.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct SplitCase {
    const char* text;
    QStringList lines;
};

TEST(TextDiffSplitLines, LineEnds)
{
    // A line end closes a line and does not open another, so "a" and "a\n" both give one line,
    // while "\n" gives one empty line and the empty text gives none. CRLF counts as one line end,
    // and a lone CR is a line end too.
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"a\r\nb\rc", {"a", "b", "c"}},
        {"a\r\n\r\n", {"a", ""}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(TextDiff::SplitLines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

TEST(TextDiffKeyOf, Options)
{
    EXPECT_EQ(TextDiff::KeyOf("A b\tC", false, false), "A b\tC");
    EXPECT_EQ(TextDiff::KeyOf("A b\tC", true, false), "a b\tc");
    EXPECT_EQ(TextDiff::KeyOf("A b\tC", false, true), "AbC");
    // Ignoring spaces drops blanks and tabs but keeps U+00A0, so lines that differ by a no-break
    // space still differ.
    EXPECT_EQ(TextDiff::KeyOf(QString("a") + QChar(0xA0) + "b", false, true), QString("a") + QChar(0xA0) + "b");
}

struct CompareCase {
    const char* name;
    const char* left;
    const char* right;
    bool ignoreCase;
    bool ignoreSpace;
    const char* text;
    const char* summary;
    const char* status;
};

TEST(TextDiffCompare, Cases)
{
    // Kept lines are printed as they stand in the left text, so "Hello" against "hello" with case
    // ignored lists "Hello". Where removing and adding are equally good, the removal comes first:
    // "a, b" against "b, a" gives "- a", "  b", "+ a". A last line end makes no difference, but an
    // extra empty line does, even with spaces ignored.
    const CompareCase cases[] = {
        {"both empty", "", "", false, false, "", "", "Enter or paste the two texts to compare."},
        {"left empty", "", "1\n2\n3\n4\n5", false, false, "+ 1\n+ 2\n+ 3\n+ 4\n+ 5", "+5 added   -0 removed   0 unchanged",
         "Compared 0 and 5 lines."},
        {"right empty", "1\n2", "", false, false, "- 1\n- 2", "+0 added   -2 removed   0 unchanged", "Compared 2 and 0 lines."},
        {"identical", "a\nb\nc", "a\nb\nc\n", false, false, "  a\n  b\n  c", "No differences", "Compared 3 and 3 lines."},
        {"swap", "a\nb", "b\na", false, false, "- a\n  b\n+ a", "+1 added   -1 removed   1 unchanged", "Compared 2 and 2 lines."},
        {"changed", "x", "y", false, false, "- x\n+ y", "+1 added   -1 removed   0 unchanged", "Compared 1 and 1 lines."},
        {"case on", "Hello", "hello", true, false, "  Hello", "No differences", "Compared 1 and 1 lines."},
        {"case off", "Hello", "hello", false, false, "- Hello\n+ hello", "+1 added   -1 removed   0 unchanged",
         "Compared 1 and 1 lines."},
        {"space on", "a b\t", "ab", false, true, "  a b\t", "No differences", "Compared 1 and 1 lines."},
        {"extra empty line", "a", "a\n\n", false, true, "  a\n+ ", "+1 added   -0 removed   1 unchanged", "Compared 1 and 2 lines."},
        {"sample", "Gearloft\nA toolbox for programmers\nVersion 1\nJSON, Base64\nEnd", "Gearloft\nA toolbox for developers\nVersion 2\nJSON, Base64, Hash\nEnd",
         false, false,
         "  Gearloft\n- A toolbox for programmers\n- Version 1\n- JSON, Base64\n+ A toolbox for developers\n+ Version 2\n+ JSON, Base64, Hash\n  End",
         "+3 added   -3 removed   2 unchanged", "Compared 5 and 5 lines."},
    };
    for (const CompareCase& c : cases) {
        const TextDiff::Result r = TextDiff::Compare(QString::fromUtf8(c.left), QString::fromUtf8(c.right), c.ignoreCase, c.ignoreSpace);
        EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(r.summary, QString::fromUtf8(c.summary)) << c.name;
        EXPECT_EQ(r.status, QString::fromUtf8(c.status)) << c.name;
        EXPECT_FALSE(r.isError) << c.name;
    }
}

TEST(TextDiffCompare, SamplesGiveThreeChangedLines)
{
    const auto r = TextDiff::Compare(TextDiff::OriginalSample(), TextDiff::ChangedSample(), false, false);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.removed, 3);
    EXPECT_EQ(r.unchanged, 2);
    // One entry per listed line: 0 is a kept line, 2 a removed one and 1 an added one, with the
    // removals of a changed block before its additions.
    EXPECT_EQ(r.kinds, (std::vector<quint8>{0, 2, 2, 2, 1, 1, 1, 0}));
}

QString Lines(int count, const char* prefix)
{
    // Joined without a final line end; each line carries its number, so no line repeats within one
    // text.
    QStringList l;
    for (int i = 0; i < count; ++i)
        l << QString::fromUtf8(prefix) + QString::number(i);
    return l.join('\n');
}

TEST(TextDiffCompare, SizeLimit)
{
    const auto ok = TextDiff::Compare(Lines(2000, "a"), Lines(2000, "a"), false, false);
    EXPECT_EQ(ok.state, TextDiff::Result::Compared);
    EXPECT_EQ(ok.status, "Compared 2,000 and 2,000 lines.");
    EXPECT_EQ(ok.summary, "No differences");

    // Line counts alone no longer refuse a comparison.
    const auto over = TextDiff::Compare(Lines(2001, "a"), Lines(2000, "a"), false, false);
    EXPECT_EQ(over.state, TextDiff::Result::Compared);
    EXPECT_FALSE(over.isError);
    // The extra line is the left text's last, "a2000".
    EXPECT_EQ(over.summary, "+0 added   -1 removed   2,000 unchanged");

    const auto same3000 = TextDiff::Compare(Lines(3000, "a"), Lines(3000, "a"), false, false);
    EXPECT_EQ(same3000.state, TextDiff::Result::Compared);
    EXPECT_EQ(same3000.summary, "No differences");

    // One empty side never hits the limit.
    const auto oneSide = TextDiff::Compare(QString(), Lines(5000, "a"), false, false);
    EXPECT_EQ(oneSide.state, TextDiff::Result::Compared);
    EXPECT_EQ(oneSide.summary, "+5,000 added   -0 removed   0 unchanged");
}

TEST(TextDiffCompare, ColouringLimit)
{
    // With one side empty, the listing has exactly as many lines as the other side, which places
    // the input right at the limit of 4,000 and one past it.
    EXPECT_TRUE(TextDiff::Compare(QString(), Lines(4000, "a"), false, false).coloured);
    EXPECT_FALSE(TextDiff::Compare(QString(), Lines(4001, "a"), false, false).coloured);
}

TEST(TextDiffCompare, CancelStopsTheFill)
{
    // The flag is set before the call, and the texts share no line, so the comparison has real
    // work to abandon.
    std::atomic<bool> cancel{true};
    const auto r = TextDiff::Compare(Lines(1000, "a"), Lines(1000, "b"), false, false, &cancel);
    EXPECT_EQ(r.state, TextDiff::Result::Cancelled);
}

// The listing as the full longest-common-subsequence table gives it: the
// reference for the search on inputs small enough for a table.
QString TableListing(const QString& left, const QString& right, bool ignoreCase, bool ignoreSpace)
{
    // Splitting and keys come from the code under test, so this reference checks only the choice
    // and order of the listed lines.
    const QStringList a = TextDiff::SplitLines(left);
    const QStringList b = TextDiff::SplitLines(right);
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    QStringList ka, kb;
    for (const QString& l : a)
        ka << TextDiff::KeyOf(l, ignoreCase, ignoreSpace);
    for (const QString& l : b)
        kb << TextDiff::KeyOf(l, ignoreCase, ignoreSpace);
    // L[i][j] is the length of the longest common subsequence of a from line i and b from line j.
    // The extra row and column stay 0 for the empty remainders, and filling from the back lets the
    // walk below go forwards.
    std::vector<std::vector<int>> L(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            L[i][j] = ka[i] == kb[j] ? L[i + 1][j + 1] + 1 : std::max(L[i + 1][j], L[i][j + 1]);
    QStringList out;
    qsizetype i = 0, j = 0;
    // For "a, b" against "b, a", L[0][1] and L[1][0] are both 1. The tie is settled by removing
    // "a" first, then "b" matches and "a" is added at the end. Compare must settle ties the same
    // way for the listings to be equal.
    while (i < n && j < m) {
        if (ka[i] == kb[j]) {
            out << "  " + a[i++];
            ++j;
        } else if (L[i][j + 1] <= L[i + 1][j]) {
            out << "- " + a[i++];
        } else {
            out << "+ " + b[j++];
        }
    }
    for (; i < n; ++i)
        out << "- " + a[i];
    for (; j < m; ++j)
        out << "+ " + b[j];
    return out.join('\n');
}

TEST(TextDiffCompare, SameListingAsTheTableOnRandomTexts)
{
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937_64 rng(43);
    const char* words[] = {"a", "b", "c", "A", "a ", "d", "e", ""};
    int unique = 0;
    for (int round = 0; round < 4000; ++round) {
        // Lines are drawn from the first 2 to 7 words. Few distinct words mean many repeated lines
        // and so many ties, where a wrong order would show.
        const int alphabet = 2 + int(rng() % 6);
        auto text = [&](int lines) {
            QStringList l;
            for (int k = 0; k < lines; ++k) {
                // Some lines occur in one text only.
                if (rng() % 7 == 0)
                    l << QString("u%1").arg(unique++);
                else
                    l << QString::fromUtf8(words[rng() % alphabet]);
            }
            return l.join(rng() % 5 == 0 ? "\r\n" : "\n");
        };
        const QString left = text(int(rng() % 30));
        const QString right = text(int(rng() % 30));
        const bool ic = rng() % 4 == 0;
        const bool is = rng() % 4 == 0;
        const TextDiff::Result r = TextDiff::Compare(left, right, ic, is);
        if (left.isEmpty() && right.isEmpty())
            continue;
        ASSERT_EQ(r.text, TableListing(left, right, ic, is)) << left.toStdString() << "\n--\n" << right.toStdString();
    }
}

TEST(TextDiffCompare, LargeTextsWithFewChanges)
{
    // 40,000 lines against 40,000 with every 25th line changed, one block
    // moved and a run of repeated lines: far past the old table's reach.
    QStringList a, b;
    for (int i = 0; i < 40000; ++i)
        a << QString("line %1").arg(i % 5000 == 0 ? 0 : i);
    b = a;
    for (int i = 0; i < b.size(); i += 25)
        b[i] = QString("changed %1").arg(i);
    for (int i = 0; i < 30; ++i)
        b.insert(20000, "same");
    // The block holds two lines already changed, at 1000 and 1025. Moving it therefore costs 48
    // more removals and additions, not 50, which is the "- 2" in the counts below.
    const QStringList moved = b.mid(1000, 50);
    b.remove(1000, 50);
    for (int i = 0; i < moved.size(); ++i)
        b.insert(30000 + i, moved[i]);
    const auto r = TextDiff::Compare(a.join('\n'), b.join('\n'), false, false);
    ASSERT_EQ(r.state, TextDiff::Result::Compared);
    // Every changed line is one removal and one addition; the moved block is
    // removed once and added once; the repeated lines are added.
    EXPECT_EQ(r.added, 1600 + 30 + 50 - 2);
    EXPECT_EQ(r.removed, 1600 + 50 - 2);
    // Each left line is either kept or removed, and each right line either kept or added, so the
    // two sums must give the lengths of the texts.
    EXPECT_EQ(r.unchanged + r.removed, 40000);
    EXPECT_EQ(r.unchanged + r.added, b.size());
}

TEST(TextDiffCompare, SearchBoundRefusesWithItsMessage)
{
    // Lines shared by both texts but in another order: the search has many
    // differences to resolve, more than this small bound allows.
    QStringList a, b;
    // 7 and 50 have no common factor, so each run of 50 lines holds the same 50 values on both
    // sides, in different orders.
    for (int i = 0; i < 3000; ++i) {
        a << QString::number(i % 50);
        b << QString::number((i * 7) % 50);
    }
    const auto r = TextDiff::Compare(a.join('\n'), b.join('\n'), false, false, nullptr, 100000);
    EXPECT_EQ(r.state, TextDiff::Result::TooLarge);
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.status, "These texts are too long to compare: they differ in too many places.");
    // A refusal leaves no partial listing behind.
    EXPECT_TRUE(r.text.isEmpty());
    EXPECT_TRUE(r.summary.isEmpty());
    // The default bound compares them.
    EXPECT_EQ(TextDiff::Compare(a.join('\n'), b.join('\n'), false, false).state, TextDiff::Result::Compared);
}

} // namespace
