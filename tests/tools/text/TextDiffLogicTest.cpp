#include "tools/text/TextDiffLogic.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* text;
    QStringList lines;
};

TEST(TextDiffSplitLines, LineEnds)
{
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
    EXPECT_EQ(r.kinds, (std::vector<quint8>{0, 2, 2, 2, 1, 1, 1, 0}));
}

QString Lines(int count, const char* prefix)
{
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

    const auto over = TextDiff::Compare(Lines(2001, "a"), Lines(2000, "a"), false, false);
    EXPECT_EQ(over.state, TextDiff::Result::TooLarge);
    EXPECT_TRUE(over.isError);
    EXPECT_EQ(over.status, "These texts are too long to compare (about 2,000 lines each is the limit).");
    EXPECT_TRUE(over.text.isEmpty());
    EXPECT_TRUE(over.summary.isEmpty());

    const auto same3000 = TextDiff::Compare(Lines(3000, "a"), Lines(3000, "a"), false, false);
    EXPECT_EQ(same3000.state, TextDiff::Result::TooLarge);

    // One empty side never hits the limit.
    const auto oneSide = TextDiff::Compare(QString(), Lines(5000, "a"), false, false);
    EXPECT_EQ(oneSide.state, TextDiff::Result::Compared);
    EXPECT_EQ(oneSide.summary, "+5,000 added   -0 removed   0 unchanged");
}

TEST(TextDiffCompare, ColouringLimit)
{
    EXPECT_TRUE(TextDiff::Compare(QString(), Lines(4000, "a"), false, false).coloured);
    EXPECT_FALSE(TextDiff::Compare(QString(), Lines(4001, "a"), false, false).coloured);
}

TEST(TextDiffCompare, CancelStopsTheFill)
{
    std::atomic<bool> cancel{true};
    const auto r = TextDiff::Compare(Lines(1000, "a"), Lines(1000, "b"), false, false, &cancel);
    EXPECT_EQ(r.state, TextDiff::Result::Cancelled);
}

} // namespace
