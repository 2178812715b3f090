/*
 * Checks the logic behind the JSON formatter, the tree viewer and the JSON/CSV converter without
 * opening a widget: literal texts go into free functions, and outputs, status texts and error
 * places are compared. The viewer tests chain calls: Load or Parse gives a node tree,
 * CollectMatches turns a search text into trails of child positions, and PathForTrail or
 * NodeAtTrail follows a trail back into the same tree. The using directives must stay inside the
 * tests, since the logic namespaces reuse names such as Tab, Sample and Detect.
 */
#include "tools/json/JsonCsvLogic.h"
#include "tools/json/JsonFormatterLogic.h"
#include "tools/json/JsonViewerLogic.h"
#include "tools/json/JSONParser.h"

#include <gtest/gtest.h>

namespace {

JSONNode Parse(const QString& text)
{
    // The parser is gone once this returns, so the tests rely on a node staying usable without it.
    JSONParser parser;
    return parser.Parse(text);
}

} // namespace

TEST(JsonFormatterLogicTest, FormatsWithEachMode)
{
    using namespace JsonFormatterLogic;
    for (int mode : {0, 1, 2, 3, -1}) {
        const Result r = Reformat("{}", mode, false, false);
        EXPECT_EQ(r.output, "{}");
        EXPECT_EQ(r.status, "Valid JSON: object with 0 top-level entries (2 bytes)");
    }
    // The status counts the bytes of the output, not of the input: [1] is 3 bytes, but bracket,
    // line feed, tab, digit, line feed and bracket make 6.
    const Result tab = Reformat("[1]", Tab, false, false);
    EXPECT_EQ(tab.output, "[\n\t1\n]");
    EXPECT_EQ(tab.status, "Valid JSON: array with 1 top-level entry (6 bytes)");
    EXPECT_EQ(Reformat("\"abc\"", FourSpaces, false, false).status, "Valid JSON: string (5 bytes)");
    // Two quotes plus two UTF-8 bytes for é make 4, although the text has 3 characters.
    EXPECT_EQ(Reformat("\"\u00e9\"", FourSpaces, false, false).status, "Valid JSON: string (4 bytes)");
    EXPECT_EQ(Reformat(" { \"b\" : 1 , \"a\" : [ 1 , 2 ] } ", Minify, true, false).output, "{\"a\":[1,2],\"b\":1}");
    const Result initial = Reformat(InitialDocument(), FourSpaces, false, false);
    EXPECT_EQ(initial.status, QStringLiteral("Valid JSON: object with 3 top-level entries (%1 bytes)")
                                  .arg(initial.output.toUtf8().size()));
}

TEST(JsonFormatterLogicTest, EmptyAndErrors)
{
    using namespace JsonFormatterLogic;
    const Result empty = Reformat(" \n\t ", FourSpaces, false, false);
    EXPECT_TRUE(empty.isEmpty);
    EXPECT_FALSE(empty.isError);
    EXPECT_EQ(empty.output, "");
    EXPECT_EQ(empty.status, "Paste or open some JSON to format it.");

    // Offsets run from 0 and count the line feed, which puts the closing bracket at 6. The excerpt
    // shows the line feed as one space, so six spaces bring the caret sign under that same
    // bracket.
    const Result strict = Reformat("[1,\n2,]", FourSpaces, false, false);
    EXPECT_TRUE(strict.isError);
    EXPECT_EQ(strict.status, "Line 2, column 3: Trailing commas are not allowed");
    EXPECT_EQ(strict.output, "Line 2, column 3: Trailing commas are not allowed\n\n[1, 2,]\n      ^");
    EXPECT_EQ(strict.errorChar, 6);

    const Result lenient = Reformat("[1, // one\n 2, /* two */]", TwoSpaces, false, true);
    EXPECT_FALSE(lenient.isError);
    EXPECT_EQ(lenient.output, "[\n  1,\n  2\n]");

    // Lines of the editor's text that end in a lone CR: a comment stops there.
    const Result classicMac = Reformat("{\"keep\": 1, // note\r\"also\": 2\r}", Minify, false, true);
    EXPECT_FALSE(classicMac.isError) << classicMac.status.toStdString();
    EXPECT_EQ(classicMac.output, "{\"keep\":1,\"also\":2}");
}

TEST(JsonFormatterLogicTest, Detect)
{
    using JsonFormatterLogic::Detect;
    // A complete object scores 90, text that starts like JSON but breaks off scores 25, and a bare
    // number scores 0 even though 42 is valid JSON.
    EXPECT_EQ(Detect("  \n{\"a\": 1}\n"), 90);
    EXPECT_EQ(Detect("[1,"), 25);
    EXPECT_EQ(Detect("plain prose"), 0);
    EXPECT_EQ(Detect("42"), 0);
    EXPECT_EQ(Detect(""), 0);
    EXPECT_EQ(Detect(JsonFormatterLogic::Sample()), 90);
}

TEST(JsonViewerLogicTest, Paths)
{
    using namespace JsonViewerLogic;
    struct Case {
        QString key;
        bool isIndex;
        qint64 index;
        QString path;
    };
    // Keys made of underscores and cased letters follow a dot; a leading digit, a space, a hyphen,
    // a dollar sign, an empty key or a caseless letter such as U+4E2D calls for quoted brackets.
    // Keys come in still escaped, so a\"b goes into the path unchanged: escaping it again would
    // double the backslash.
    const Case cases[] = {
        {"", true, 0, "$[0]"},
        {"user_name", false, 0, "$.user_name"},
        {"_id", false, 0, "$._id"},
        {"\u00e9t\u00e9", false, 0, "$.\u00e9t\u00e9"},
        {"2fa", false, 0, "$[\"2fa\"]"},
        {"", false, 0, "$[\"\"]"},
        {"first name", false, 0, "$[\"first name\"]"},
        {"a-b", false, 0, "$[\"a-b\"]"},
        {"$ref", false, 0, "$[\"$ref\"]"},
        {"\u4e2d", false, 0, "$[\"\u4e2d\"]"},
        {"\u015e\u0130\u015e", false, 0, "$.\u015e\u0130\u015e"},   // İ is a letter
        {"\u1fb3", false, 0, "$.\u1fb3"},
        {"a\\\"b", false, 0, "$[\"a\\\"b\"]"},
        {"tab\\there", false, 0, "$[\"tab\\there\"]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChildPath("$", c.key, c.isIndex, c.index), c.path) << c.key.toStdString();
    EXPECT_EQ(RowLabel("k", false, 3), "k");
    EXPECT_EQ(RowLabel("", true, 12), "[12]");
    EXPECT_TRUE(IsDigitChar("7"));
    EXPECT_FALSE(IsDigitChar("77"));
    EXPECT_FALSE(IsDigitChar("\u0663"));
}

TEST(JsonViewerLogicTest, RowsAndStatuses)
{
    using namespace JsonViewerLogic;
    // The viewer shows at most 5,000 children of a container, so 12,345 leaves 7,345 and 6,250
    // leaves 1,250; at exactly 5,000 the text is empty.
    EXPECT_EQ(MoreNotShownText(12345), QString(QChar(0x2026)) + " 7,345 more not shown");
    EXPECT_EQ(MoreNotShownText(6250), QString(QChar(0x2026)) + " 1,250 more not shown");
    EXPECT_EQ(MoreNotShownText(5000), "");
    EXPECT_EQ(SelectionStatus("$[0].players", "array"), "$[0].players   (array)");
    EXPECT_EQ(ExpandAllStoppedStatus(), "Stopped expanding at 20,000 rows.");
    // The match index counts from 0 and is shown from 1. A total of 1,000 is the cap of
    // CollectMatches, so it gets a plus sign because more may exist; 999 is exact.
    EXPECT_EQ(MatchStatus(0, 3, "$.a"), "Match 1 of 3   $.a");
    EXPECT_EQ(MatchStatus(11, 1000, "$.a"), "Match 12 of 1,000+   $.a");
    EXPECT_EQ(MatchStatus(0, 999, "$"), "Match 1 of 999   $");
    EXPECT_EQ(ValueColour(JSONNode::String), 0x2EA043u);
    EXPECT_FALSE(ValueColour(JSONNode::Object).has_value());

    const LoadResult blank = Load(" \n ");
    EXPECT_TRUE(blank.root.IsNil());
    EXPECT_EQ(blank.status, "Open a file or paste some JSON.");
    const LoadResult bad = Load("[1,]");
    EXPECT_TRUE(bad.isError);
    EXPECT_EQ(bad.status, "Line 1, column 4: Trailing commas are not allowed");
    EXPECT_EQ(Load("42").status, "$   (number)");
    const LoadResult sample = Load(Sample());
    EXPECT_EQ(sample.status, "$   (array)");
    EXPECT_EQ(sample.root.Count(), 3);
    EXPECT_EQ(ChildRowCount(sample.root), 3);
}

TEST(JsonViewerLogicTest, FindInSample)
{
    using namespace JsonViewerLogic;
    const JSONNode root = Load(Sample()).root;
    // Trail 0/0/0/1 reads as element 0, its member 0 (players), player 0, member 1 (position). The
    // search ignores case, so 1b finds 1B.
    const QStringList hits = CollectMatches(root, "1b");
    EXPECT_EQ(hits, (QStringList{"0/0/0/1", "1/0/0/1", "2/0/0/1"}));
    EXPECT_EQ(PathForTrail(root, hits[0]), "$[0].players[0].position");
    EXPECT_EQ(NodeAtTrail(root, hits[2]).Raw(), "1B");
    EXPECT_EQ(CollectMatches(root, "players").size(), 3);   // containers match by key
    EXPECT_EQ(CollectMatches(root, "  NaMe ").size(), 6);
    EXPECT_TRUE(CollectMatches(root, "1").isEmpty());        // too short
    EXPECT_TRUE(CollectMatches(JSONNode(), "players").isEmpty());
    // The root has three elements, so step 9 leads nowhere: the path comes back empty, and a node
    // that cannot be reached comes back nil.
    EXPECT_EQ(PathForTrail(root, "9"), "");
    EXPECT_TRUE(NodeAtTrail(root, "0/7").IsNil());
    // Empty steps between slashes are skipped, and an empty trail has no steps, which makes it the
    // trail of the root itself.
    EXPECT_EQ(TrailSteps("2//0/1"), (QList<qint64>{2, 0, 1}));
    EXPECT_TRUE(TrailSteps("").isEmpty());
}

TEST(JsonViewerLogicTest, FindMatchesTextAsWritten)
{
    using namespace JsonViewerLogic;
    // In the raw string the backslash sequences reach the parser as JSON escapes. The search runs
    // over the document's own spelling, so 1e3 is found but 1000 is not, and an escaped é is found
    // by its escape, not by the letter.
    const JSONNode doc = Parse(R"({"n":1e3,"s":"caf\u00e9","k\u00c9y":"x","u":"\u00c9COLE","t":true})");
    EXPECT_EQ(CollectMatches(doc, "1e3"), (QStringList{"0"}));
    EXPECT_TRUE(CollectMatches(doc, "1000").isEmpty());
    EXPECT_EQ(CollectMatches(doc, "\\u00e9"), (QStringList{"1"}));   // escapes as written
    EXPECT_EQ(CollectMatches(doc, "\\U00C9"), (QStringList{"2", "3"}));   // in any case
    EXPECT_TRUE(CollectMatches(doc, "caf\u00e9").isEmpty());
    EXPECT_EQ(CollectMatches(doc, "TRUE"), (QStringList{"4"}));
    const JSONNode accented = Parse(QStringLiteral("[\"\u00c9COLE\", \"\u00e9cole\"]"));
    EXPECT_EQ(CollectMatches(accented, "\u00e9co"), (QStringList{"0", "1"}));
    const JSONNode scalar = Parse(R"("find me")");
    // A match on the root gives a list holding one empty trail, which differs from the empty list
    // for no match.
    EXPECT_EQ(CollectMatches(scalar, "me"), (QStringList{""}));
    EXPECT_EQ(PathForTrail(scalar, ""), "$");
}

// The needle and the document are lower-cased alike, one code point to one,
// so a dotted capital I (whose full lower case is two code points) matches
// itself and its simple lower case.
TEST(JsonViewerLogicTest, FindFoldsEachCodePointAlike)
{
    using namespace JsonViewerLogic;
    // Members are numbered 0 city, 1 the ŞİŞ key, 2 town, 3 old, 4 d, 5 the Greek key. In old the
    // İ is a written escape, so a typed İzmir misses it while the escape text finds it.
    const JSONNode doc = Parse(QStringLiteral(
        "{\"city\":\"\u0130stanbul\",\"\u015e\u0130\u015e\":1,\"town\":\"ISTANBUL\","
        "\"old\":\"\\u0130zmir\",\"d\":\"\U00010428\U00010429x\",\"\u1f80\u03b9\":2}"));
    struct Case {
        QString find;
        QStringList trails;
    };
    const Case cases[] = {
        {"\u0130stanbul", {"0", "2"}},
        {"\u0130st", {"0", "2"}},
        {"ist", {"0", "2"}},
        {"stanbul", {"0", "2"}},
        {" \u0130STANBUL ", {"0", "2"}},
        {"\u015e\u0130\u015e", {"1"}},
        {"\u015f\u0130\u015f", {"1"}},
        {"\u015fi\u015f", {"1"}},
        {"\u015eI\u015e", {"1"}},
        {"i\u0307st", {}},                     // the full lower case is another text
        {"\\u0130z", {"3"}},                  // escapes as written
        {"\u0130zmir", {}},
        {"\U00010400\U00010401", {"4"}},      // outside the BMP, either case
        {"\U00010428\U00010429", {"4"}},
        {"\U00010401X", {"4"}},
        {"\u1f88\u0399", {"5"}},
        {"\u0130", {}},                        // one code point: too short
    };
    for (const Case& c : cases)
        EXPECT_EQ(CollectMatches(doc, c.find), c.trails) << c.find.toStdString();
    EXPECT_EQ(Needle(" \u0130St "), "ist");
    EXPECT_EQ(Needle("\U00010400A"), "\U00010428a");
}

TEST(JsonViewerLogicTest, MatchesAreCappedAndSearchIsLinear)
{
    using namespace JsonViewerLogic;
    // 1,500 hits meet a cap of 1,000: the search keeps the first ones in document order, so the
    // last trail is 999.
    QByteArray json = "[";
    for (int i = 0; i < 1500; ++i)
        json += i ? ",\"hit\"" : "\"hit\"";
    json += "]";
    JSONParser parser;
    const QStringList hits = CollectMatches(parser.Parse(json), "hit");
    EXPECT_EQ(hits.size(), 1000);
    EXPECT_EQ(hits.back(), "999");
    // A needle that almost matches everywhere must not go quadratic.
    const QByteArray text = "[\"" + QByteArray(2'000'000, 'a') + "\"]";
    // Comparing afresh from each start would take about 1,000 steps at nearly 2,000,000 places,
    // some 2 billion in all.
    EXPECT_TRUE(CollectMatches(parser.Parse(text), QString(1000, QLatin1Char('a')) + "b").isEmpty());
}

TEST(JsonViewerLogicTest, CopyValue)
{
    using namespace JsonViewerLogic;
    const JSONNode doc = Parse(R"({"o":{"a":[1]},"s":"a\u0041","n":1e3})");
    // A container is printed anew with four spaces, a string is copied decoded and without quotes,
    // and a number keeps its spelling.
    EXPECT_EQ(CopyValueText(doc.ChildAt(0)), "{\n    \"a\": [\n        1\n    ]\n}");
    EXPECT_EQ(CopyValueText(doc.ChildAt(1)), "aA");
    EXPECT_EQ(CopyValueText(doc.ChildAt(2)), "1e3");
}

TEST(JsonCsvLogicTest, Detect)
{
    using JsonCsvLogic::Detect;
    // A score of 45 needs two or more lines that a delimiter splits into equally many fields. A
    // blank line between them or an opening [ or < gives 0.
    EXPECT_EQ(Detect("a,b\n1,2"), 45);
    EXPECT_EQ(Detect("a,b\n1"), 0);
    EXPECT_EQ(Detect("a,b"), 0);
    EXPECT_EQ(Detect("[a,b]\n1,2"), 0);
    EXPECT_EQ(Detect("<a,b>\n1,2"), 0);
    EXPECT_EQ(Detect("a,b\n\n1,2"), 0);
    EXPECT_EQ(Detect("a;b\r\n1;2\r3;4"), 45);
    // An odd seventh line is ignored, while the odd sixth line in the next check still gives 0.
    EXPECT_EQ(Detect("a,b\n1,2\n3,4\n5,6\n7,8\n9,0\nonly one"), 45);
    EXPECT_EQ(Detect("a,b\n1,2\n3,4\n5,6\n7,8\nnot two"), 0);
    EXPECT_EQ(Detect(JsonCsvLogic::Sample(JsonCsvLogic::CsvToJson)), 0);
    EXPECT_EQ(Detect("plain words\nmore words"), 0);
}

TEST(JsonCsvLogicTest, DirectionDelimiterAndLabels)
{
    using namespace JsonCsvLogic;
    EXPECT_EQ(DirectionForText("  [1]"), JsonToCsv);
    EXPECT_EQ(DirectionForText("\n{"), JsonToCsv);
    EXPECT_EQ(DirectionForText("a,b"), CsvToJson);
    EXPECT_EQ(DirectionForText("prose"), CsvToJson);
    EXPECT_EQ(DirectionForText(Sample(JsonToCsv)), JsonToCsv);
    EXPECT_EQ(DirectionForText(Sample(CsvToJson)), CsvToJson);
    // Detection looks at the text when CSV is read. When CSV is written the text is JSON, so a
    // comma is used; a choice of -1 also falls back to a comma.
    EXPECT_EQ(Delimiter(DetectAutomatically, CsvToJson, "a;b"), ";");
    EXPECT_EQ(Delimiter(DetectAutomatically, JsonToCsv, "a;b"), ",");
    EXPECT_EQ(Delimiter(-1, CsvToJson, "a;b"), ",");
    EXPECT_EQ(Delimiter(Tab, CsvToJson, ""), "\t");
    EXPECT_EQ(DelimiterMenuRows().size(), 5);
    EXPECT_EQ(SuggestedFileName(JsonToCsv), "data.csv");
    EXPECT_EQ(SuggestedFileName(CsvToJson), "data.json");
    EXPECT_EQ(InputLanguage(CsvToJson), "text");
    EXPECT_EQ(OutputLanguage(CsvToJson), "json");
}

TEST(JsonCsvLogicTest, Convert)
{
    using namespace JsonCsvLogic;
    const Result empty = Convert("  ", CsvToJson, Comma, false, true, true);
    EXPECT_EQ(empty.status, "Paste or type some CSV.");
    EXPECT_FALSE(empty.isError);
    EXPECT_EQ(Convert("", JsonToCsv, Comma, false, true, true).status, "Paste or type some JSON.");

    const Result csv = Convert(Sample(JsonToCsv), JsonToCsv, Comma, false, true, true);
    EXPECT_FALSE(csv.isError);
    EXPECT_EQ(csv.status, "4 lines of CSV.");
    EXPECT_TRUE(csv.output.startsWith("id,name,active,address,tags,score\n"));

    const Result json = Convert(Sample(CsvToJson), CsvToJson, DetectAutomatically, false, true, true);
    EXPECT_EQ(json.status, "23 lines of JSON.");
    EXPECT_TRUE(json.output.contains("\"name\": \"Hopper, Grace\""));
    EXPECT_TRUE(json.output.contains("\"score\": \"\""));

    // The error sits at column 4 of a three-character text, one past its end, and the output stays
    // empty rather than holding a partial table.
    const Result bad = Convert("[1,", JsonToCsv, Comma, false, true, true);
    EXPECT_TRUE(bad.isError);
    EXPECT_EQ(bad.status, "Line 1, column 4: Unexpected end of the JSON text");
    EXPECT_EQ(bad.output, "");
    const Result scalar = Convert("42", JsonToCsv, Comma, false, true, true);
    EXPECT_TRUE(scalar.isError);
    EXPECT_EQ(scalar.status, "The JSON needs to be an array of objects (or one object) to become a table.");

    EXPECT_EQ(LinesStatus("x", JsonToCsv), "1 line of CSV.");
    EXPECT_EQ(LinesStatus("", JsonToCsv), "0 lines of CSV.");
    // 1,000 line feeds separate 1,001 lines, the last one empty, while an empty text counts as 0
    // lines rather than 1.
    EXPECT_EQ(LinesStatus(QString(1000, QLatin1Char('\n')), CsvToJson), "1,001 lines of JSON.");
}
