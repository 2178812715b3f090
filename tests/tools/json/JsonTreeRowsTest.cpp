/*
 * Checks the flat list of rows behind the JSON tree. Load puts the root in row 0, Expand inserts
 * the children after their parent, Collapse takes them out again, and Reveal opens the way to a
 * match trail and returns its row, or -1. These calls shift the rows below, so an index holds only
 * until the next change, and the tests look rows up afresh.
 */
#include "tools/json/JsonTreeRows.h"
#include "tools/json/JsonViewerLogic.h"
#include "tools/json/JSONParser.h"

#include <gtest/gtest.h>

namespace {

JSONNode Parse(const QByteArray& text)
{
    JSONParser parser;
    return parser.Parse(text);
}

QByteArray NumberArray(int n)
{
    QByteArray json = "[";
    for (int i = 0; i < n; ++i)
        json += i ? ",1" : "1";
    return json + "]";
}

} // namespace

TEST(JsonTreeRowsTest, LoadAndExpandTheSample)
{
    JsonTreeRows rows;
    rows.Load(JsonViewerLogic::Load(JsonViewerLogic::Sample()).root);
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.At(0).label, "(root)");
    EXPECT_EQ(rows.At(0).path, "$");
    EXPECT_TRUE(rows.Expand(0));
    ASSERT_EQ(rows.Count(), 4);
    EXPECT_EQ(rows.At(1).label, "[0]");
    EXPECT_EQ(rows.At(3).path, "$[2]");
    EXPECT_EQ(rows.At(3).depth, 1);
    // Expand, collapse, expand: children never doubled.
    EXPECT_TRUE(rows.Expand(1));
    // A second Expand on an open row must return false and add nothing; doubled children would
    // make the count 8 instead of 6.
    EXPECT_FALSE(rows.Expand(1));
    EXPECT_EQ(rows.Count(), 6);
    EXPECT_EQ(rows.At(2).path, "$[0].players");
    EXPECT_EQ(rows.At(3).label, "Team");
    EXPECT_TRUE(rows.Collapse(1));
    EXPECT_EQ(rows.Count(), 4);
    EXPECT_TRUE(rows.Expand(1));
    EXPECT_EQ(rows.Count(), 6);
}

TEST(JsonTreeRowsTest, ScalarAndEmptyRootsDoNotExpand)
{
    JsonTreeRows rows;
    for (const char* json : {"42", "{}", "[]"}) {
        rows.Load(Parse(json));
        ASSERT_EQ(rows.Count(), 1);
        EXPECT_FALSE(rows.At(0).expandable);
        EXPECT_FALSE(rows.Expand(0));
    }
    // The rows still hold the last text of the loop, the empty array. A nil root differs from it
    // by giving no row at all.
    EXPECT_EQ(rows.At(0).node.ValueSummary(), "[0 items]");
    rows.Load(JSONNode());
    EXPECT_EQ(rows.Count(), 0);
}

TEST(JsonTreeRowsTest, LargeContainerShowsFiveThousandRowsAndASummary)
{
    JsonTreeRows rows;
    rows.Load(Parse(NumberArray(12345)));
    rows.Expand(0);
    ASSERT_EQ(rows.Count(), 1 + 5000 + 1);
    // Row 0 is the root, so child 4999 sits at row 5000 and the summary, which stands for no node,
    // at 5001.
    EXPECT_EQ(rows.At(5000).label, "[4999]");
    const JsonTreeRows::Row& summary = rows.At(5001);
    EXPECT_FALSE(summary.IsNodeRow());
    EXPECT_EQ(summary.label, QString(QChar(0x2026)) + " 7,345 more not shown");
    // A match beyond the first 5,000 children has no row.
    EXPECT_EQ(rows.Reveal("6000"), -1);
    EXPECT_EQ(rows.Reveal("4999"), 5000);
}

TEST(JsonTreeRowsTest, ExpandAllStopsAtTheRowLimit)
{
    QByteArray json = "[";
    for (int o = 0; o < 10; ++o) {
        json += o ? ",{" : "{";
        for (int m = 0; m < 3000; ++m)
            json += (m ? ",\"k" : "\"k") + QByteArray::number(m) + "\":" + QByteArray::number(m);
        json += "}";
    }
    json += "]";
    JsonTreeRows rows;
    rows.Load(Parse(json));
    rows.Expand(0);
    EXPECT_TRUE(rows.ExpandAll());
    // The limit of 20,000 rows is tested between containers. The root and ten objects make 11
    // rows; six open objects bring 18,011, still below it, so the seventh opens in full and gives
    // 21,011 before the pass stops.
    EXPECT_EQ(rows.Count(), 21011);
    // An open object fills 3,001 rows, itself included, so [6] is at row 18,007 and [7], the first
    // one left closed, at 21,008.
    EXPECT_EQ(rows.At(1 + 6 * 3001).label, "[6]");
    EXPECT_TRUE(rows.At(1 + 6 * 3001).expanded);
    EXPECT_FALSE(rows.At(1 + 7 * 3001).expanded);

    JsonTreeRows small;
    small.Load(JsonViewerLogic::Load(JsonViewerLogic::Sample()).root);
    EXPECT_FALSE(small.ExpandAll());
    // A team takes nine rows: itself, players, two players of three rows each, and Team. Three
    // teams and the root make 28.
    EXPECT_EQ(small.Count(), 1 + 3 * (1 + 1 + 2 * 3 + 1));
    EXPECT_EQ(small.At(small.Count() - 1).path, "$[2].Team");
}

TEST(JsonTreeRowsTest, ExpandAllOnManySmallContainersIsOnePass)
{
    // 5,000 one-element arrays: expanding each one by insertion would shift
    // the whole list every time.
    QByteArray json = "[";
    for (int i = 0; i < 5000; ++i)
        json += i ? ",[[1]]" : "[[1]]";
    json += "]";
    JsonTreeRows rows;
    rows.Load(Parse(json));
    EXPECT_FALSE(rows.ExpandAll());
    // Three rows per element and the root make 15,001, under the row limit, so ExpandAll runs to
    // the end and returns false.
    EXPECT_EQ(rows.Count(), 1 + 5000 * 3);
    EXPECT_EQ(rows.At(3).path, "$[0][0][0]");
}

TEST(JsonTreeRowsTest, CollapseAllKeepsTheRootAndItsChildren)
{
    JsonTreeRows rows;
    rows.Load(JsonViewerLogic::Load(JsonViewerLogic::Sample()).root);
    rows.ExpandAll();
    rows.CollapseAll();
    ASSERT_EQ(rows.Count(), 4);
    EXPECT_TRUE(rows.At(0).expanded);
    EXPECT_FALSE(rows.At(1).expanded);
    EXPECT_TRUE(rows.Expand(1));   // collapsed rows expand again
}

TEST(JsonTreeRowsTest, RevealFollowsMatchTrails)
{
    const JSONNode root = JsonViewerLogic::Load(JsonViewerLogic::Sample()).root;
    JsonTreeRows rows;
    rows.Load(root);
    const QStringList hits = JsonViewerLogic::CollectMatches(root, "1b");
    ASSERT_EQ(hits.size(), 3);
    const qint64 first = rows.Reveal(hits[0]);
    ASSERT_GE(first, 0);
    EXPECT_EQ(rows.At(first).path, "$[0].players[0].position");
    EXPECT_EQ(JsonViewerLogic::MatchStatus(0, hits.size(), rows.At(first).path),
              "Match 1 of 3   $[0].players[0].position");
    const qint64 third = rows.Reveal(hits[2]);
    EXPECT_EQ(rows.At(third).path, "$[2].players[0].position");
    // Collapsing in between does no harm: rows are found again from the trail.
    rows.CollapseAll();
    EXPECT_EQ(rows.At(rows.Reveal(hits[0])).path, "$[0].players[0].position");
    // An empty trail is the root, row 0. The sample has three elements, so step 7 has no row.
    EXPECT_EQ(rows.Reveal(""), 0);
    EXPECT_EQ(rows.Reveal("7"), -1);
}
