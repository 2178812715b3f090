/*
 * Checks the conversion between JSON text and CSV tables in both directions, along with the
 * helpers for cell text, quoting, row reading, delimiter detection and string escaping. Most tests
 * loop over a table of inputs with the exact output expected, and stream the input into the
 * failure message. Two tests with 100,000 columns run the conversion inside PeakGrowth and hold
 * the growth in memory against the size of the texts.
 */
#include "PeakMemory.h"
#include "tools/json/JsonCsv.h"
#include "tools/json/JSONParser.h"

#include "common/Exceptions.h"

#include <gtest/gtest.h>

using namespace JsonCsv;

namespace {

QString Csv(const QString& json, bool flatten = true, const QString& delimiter = QStringLiteral(","))
{
    return ToCSV(json, delimiter, flatten);
}

} // namespace

TEST(JsonToCsvTest, TableShapes)
{
    struct Case {
        const char* json;
        bool flatten;
        const char* csv;
    };
    // Lines are joined by line feeds with none after the last, so {} gives an empty header, a line
    // feed and an empty row. A row that is an array names its columns by position from 1, while
    // indexes inside a cell count from 0: [[1,2],[3]] flattens to 1.0, 1.1 and 2.0. A repeated key
    // keeps its last value. Escapes in a key stay as spelled, whereas those in a value are
    // decoded.
    const Case cases[] = {
        {"[]", true, ""},
        {"{}", true, "\n"},
        {"[{},{}]", true, "\n\n"},
        {"[1,null,\"x\"]", true, "value\n1\n\nx"},
        {"[[1,2],[3]]", true, "1,2\n1,2\n3,"},
        {"[[[1,2],[3]]]", true, "1.0,1.1,2.0\n1,2,3"},
        {"[[[1,2],[3]]]", false, "1,2\n\"[1,2]\",[3]"},
        {"[{\"a\":1},2]", true, "a,value\n1,\n,2"},
        {"{\"k\":{\"x\":1,\"y\":2},\"l\":[5,6],\"e\":{},\"f\":[]}", true, "k.x,k.y,l.0,l.1\n1,2,5,6"},
        {"{\"k\":{\"x\":1,\"y\":2},\"l\":[5,6],\"e\":{},\"f\":[]}", false,
         "k,l,e,f\n\"{\"\"x\"\":1,\"\"y\"\":2}\",\"[5,6]\",{},[]"},
        {"[{\"a\":1},{\"b\":2,\"a\":3}]", true, "a,b\n1,\n3,2"},
        {"[{\"A\":1,\"a\":2}]", true, "A,a\n1,2"},
        {"[{\"a\":1,\"a\":2}]", true, "a\n2"},
        {"[{\"a.b\":1,\"a\":{\"b\":2}}]", true, "a.b\n2"},
        {"[{\"s\":\"x,y\",\"q\":\"say \\\"hi\\\"\",\"n\":\"l1\\nl2\",\"sp\":\" lead\",\"in\":\"a b\"}]", true,
         "s,q,n,sp,in\n\"x,y\",\"say \"\"hi\"\"\",\"l1\nl2\",\" lead\",a b"},
        {"[{\"k\\u0041\":\"v\\u0041\"}]", true, "k\\u0041\nvA"},
        {"[{\"n\":1.50e+3,\"t\":true,\"f\":false,\"z\":null}]", true, "n,t,f,z\n1.50e+3,true,false,"},
        {"[{\"\":{\"x\":1},\"y\":[1]}]", false, "x,y\n1,[1]"},
        {"[{\"\":5}]", true, "value\n5"},
        {"[{\"a\":\"\"},{\"a\":\"x\"}]", true, "a\n\nx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Csv(QString::fromUtf8(c.json), c.flatten), QString::fromUtf8(c.csv)) << c.json;
}

TEST(JsonToCsvTest, DelimiterAffectsQuoting)
{
    EXPECT_EQ(Csv("[{\"a\":\"x;y\",\"b\":\"x,y\",\"c\":[1,2]}]", false, ";"), "a;b;c\n\"x;y\";x,y;[1,2]");
    // A leading tab needs quotes here because it is the delimiter; with a comma it stays bare,
    // unlike a leading space.
    EXPECT_EQ(Csv("[{\"a\":\"\\tx\"}]", true, "\t"), "a\n\"\tx\"");
    EXPECT_EQ(Csv("[{\"a\":\"\\tx\"}]", true, ","), "a\n\tx");
}

TEST(JsonToCsvTest, Errors)
{
    // These are valid JSON, so the refusal comes from the table conversion and not from the
    // parser.
    for (const char* scalar : {"42", "\"s\"", "true", "null"}) {
        try {
            Csv(scalar);
            FAIL() << scalar;
        } catch (const Gearloft::InvalidArgumentException& e) {
            EXPECT_EQ(e.Message(), "The JSON needs to be an array of objects (or one object) to become a table.");
        }
    }
    EXPECT_THROW(Csv("[1,]"), JSONParseException);
    EXPECT_THROW(Csv("// c\n[]"), JSONParseException);
    EXPECT_THROW(Csv("nope"), JSONParseException);
}

TEST(JsonToCsvTest, RefusesTablesTooLargeToBuild)
{
    // Every row brings a new column: the table grows with rows x columns.
    QByteArray json = "[";
    // About 145 KB of text asks for 12,000 x 12,000 = 144,000,000 cells, nearly all of them empty.
    for (int i = 0; i < 12000; ++i)
        json += (i ? ",{\"k" : "{\"k") + QByteArray::number(i) + "\":1}";
    json += "]";
    EXPECT_THROW(ToCSVUtf8(json, ",", true), Gearloft::InvalidArgumentException);
}

TEST(JsonToCsvTest, CellTextAndField)
{
    JSONParser p;
    const JSONNode root = p.Parse(QByteArray(R"(["a\u0041",null,1e3,false,{"x":1}])"));
    EXPECT_EQ(CellText(root.ChildAt(0)), "aA");
    EXPECT_EQ(CellText(root.ChildAt(1)), "");
    EXPECT_EQ(CellText(root.ChildAt(2)), "1e3");
    EXPECT_EQ(CellText(root.ChildAt(3)), "false");
    EXPECT_EQ(CellText(root.ChildAt(4)), "{\"x\":1}");
    EXPECT_EQ(CSVField("", ","), "");
    // Quotes inside are doubled and the field wrapped. A trailing space or a lone CR also forces
    // wrapping; a pipe does not while the comma is the delimiter.
    EXPECT_EQ(CSVField("a \"b\"", ","), "\"a \"\"b\"\"\"");
    EXPECT_EQ(CSVField("trail ", ","), "\"trail \"");
    EXPECT_EQ(CSVField("x\ry", ","), "\"x\ry\"");
    EXPECT_EQ(CSVField("a|b", ","), "a|b");
}

TEST(CsvReaderTest, Rows)
{
    using Rows = QList<QStringList>;
    struct Case {
        QString text;
        Rows rows;
    };
    const QString bom(QChar(0xFEFF));
    // LF, CRLF and a lone CR each end a row. Empty lines are dropped, but a line of spaces or a
    // quoted empty field still makes a row. A quote opens a quoted field only as its first
    // character, and text after the closing quote is appended, so "ab"cd reads abcd. An unclosed
    // field runs to the end of the text, line breaks and delimiters included.
    const Case cases[] = {
        {"", {}},
        {"\n\r\n\r", {}},
        {"a,b\n", {{"a", "b"}}},
        {"a,b", {{"a", "b"}}},
        {"a\n\nb\r\n\r\nc\n\rd", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"   ", {{"   "}}},
        {",", {{"", ""}}},
        {"a,", {{"a", ""}}},
        {"\"\"", {{""}}},
        {"\"a,b\",\"c\r\nd\",\"e\"\"f\"", {{"a,b", "c\r\nd", "e\"f"}}},
        {"a\"b,c", {{"a\"b", "c"}}},
        {" \"a\"", {{" \"a\""}}},
        {"\"ab\"cd", {{"abcd"}}},
        {"x,\"open\nstill,\"\"in", {{"x", "open\nstill,\"in"}}},
        {"1,2,3\n4\n5,6", {{"1", "2", "3"}, {"4"}, {"5", "6"}}},
        {bom + "a,b", {{bom + "a", "b"}}},
        {"\u00e9;\u20ac\n", {{"\u00e9;\u20ac"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCSV(c.text, ","), c.rows) << c.text.toStdString();
    EXPECT_EQ(ParseCSV("a;b,c", ";"), (Rows{{"a", "b,c"}}));
    EXPECT_EQ(ParseCSV("a\tb", "\t"), (Rows{{"a", "b"}}));
    EXPECT_EQ(ParseCSV("a\u00a7b", "\u00a7"), (Rows{{"a", "b"}}));
}

TEST(CsvReaderTest, DetectDelimiter)
{
    struct Case {
        QString text;
        QString delimiter;
    };
    // In a,b;c the counts tie and the comma wins. Only the first five lines count: in the case
    // ending in e|f, CRLF, CR, LF and CRLF end four lines, so the pipe is on the fifth and is
    // seen, while five blank lines push a;b to the sixth and leave the comma as the fallback.
    const Case cases[] = {
        {"a,b;c", ","},
        {"a|b|c", "|"},
        {"a;b;c\nd,e", ";"},
        {"a\tb\tc", "\t"},
        {"plain", ","},
        {"", ","},
        {"a\nb\nc\nd\ne\nf|g|h|i", ","},
        {"a\r\nb\rc\nd\r\ne|f", "|"},
        {"\n\n\n\n\na;b", ","},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectDelimiter(c.text), c.delimiter) << c.text.toStdString();
}

TEST(CsvToJsonTest, Layouts)
{
    EXPECT_EQ(ToJSON("", ",", true, true, "  "), "[]");
    EXPECT_EQ(ToJSON("\n\r\n", ",", false, true, "  "), "[]");
    EXPECT_EQ(ToJSON("a,b", ",", true, true, "  "), "[]");
    EXPECT_EQ(ToJSON("a,b\n1,x", ",", true, true, "  "), "[\n  {\n    \"a\": 1,\n    \"b\": \"x\"\n  }\n]");
    EXPECT_EQ(ToJSON("a,b\n1,x\n2,y", ",", true, true, ""), "[{\"a\":1,\"b\":\"x\"},{\"a\":2,\"b\":\"y\"}]");
    EXPECT_EQ(ToJSON("1,x\n2", ",", false, true, "  "), "[\n  [1, \"x\"],\n  [2]\n]");
    EXPECT_EQ(ToJSON("1,x\n2", ",", false, false, ""), "[[\"1\",\"x\"],[\"2\"]]");
}

TEST(CsvToJsonTest, HeaderNames)
{
    struct Case {
        const char* csv;
        const char* json;
    };
    // A blank name becomes column plus its position from 1. A repeat takes the first free suffix:
    // in id,id,id_2 the second becomes id_2, so the literal id_2 has to become id_2_2. Names are
    // trimmed before they are compared, while a text value such as " y " keeps its spaces.
    const Case cases[] = {
        {"a,,a\n1,2,3", "[{\"a\":1,\"column2\":2,\"a_2\":3}]"},
        {"Name,name\n1,2", "[{\"Name\":1,\"name\":2}]"},
        {" id ,x\n 1 , y ", "[{\"id\":1,\"x\":\" y \"}]"},
        {"a,b\n1", "[{\"a\":1}]"},
        {"a,b\n1,2,3", "[{\"a\":1,\"b\":2,\"column3\":3}]"},
        {"column3,b\n1,2,3", "[{\"column3\":1,\"b\":2,\"column3\":3}]"},
        {"id,id,id_2\n1,2,3", "[{\"id\":1,\"id_2\":2,\"id_2_2\":3}]"},
        {"id,id,id,id\n1,2,3,4", "[{\"id\":1,\"id_2\":2,\"id_3\":3,\"id_4\":4}]"},
        {"q\"x,b\\\n1,2", "[{\"q\\\"x\":1,\"b\\\\\":2}]"},
        {"a,a,a_2,a\n1,2,3,4", "[{\"a\":1,\"a_2\":2,\"a_2_2\":3,\"a_3\":4}]"},
        {"\"a\"\"b\",\"a\"\"b\" , \"x\"y\n1,2,3", "[{\"a\\\"b\":1,\"a\\\"b_2\":2,\"\\\"x\\\"y\":3}]"},
        {",,column2\n1,2,3", "[{\"column1\":1,\"column2\":2,\"column2_2\":3}]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToJSON(c.csv, ",", true, true, ""), QString::fromUtf8(c.json)) << c.csv;
}

TEST(CsvToJsonTest, ManyDuplicateHeadersStayFast)
{
    QByteArray header;
    for (int i = 0; i < 50000; ++i)
        header += i ? ",id" : "id";
    // The single data cell keeps the output tiny, so the work lies in naming 50,000 columns.
    // Trying suffixes from _2 again for each repeat would take over a billion lookups.
    const QByteArray json = ToJSONUtf8(header + "\n1", ",", true, true, "");
    EXPECT_EQ(json, "[{\"id\":1}]");
}

// A wide header costs memory in proportion to its text: no name keeps a
// buffer much larger than itself.
TEST(CsvToJsonTest, WideHeadersTakeMemoryInProportionToTheText)
{
    constexpr int columns = 100000;
    QByteArray csv;
    for (int k = 0; k < columns; ++k) {
        if (k)
            csv += ',';
        // Cycles through a repeated name, a blank one and a unique one. The last column, index
        // 99,999, is therefore x number 99,999 / 3 + 1 = 33,334, the suffix checked below.
        csv += k % 3 == 0 ? QByteArray("x") : k % 3 == 1 ? QByteArray() : "n" + QByteArray::number(k);
    }
    csv += '\n';
    for (int k = 0; k < columns; ++k)
        csv += k ? ",1" : "1";
    for (const QByteArray indent : {QByteArray(), QByteArray("  ")}) {
        QByteArray json;
        const qint64 grew = PeakGrowth([&] { json = ToJSONUtf8(csv, ",", true, true, indent); });
        if (grew < 0)
            GTEST_SKIP() << "the peak resident size cannot be read here";
        EXPECT_TRUE(json.startsWith(indent.isEmpty() ? "[{\"x\":1,\"column2\":1,\"n2\":1,\"x_2\":1,"
                                                     : "[\n  {\n    \"x\": 1,\n    \"column2\": 1,"));
        EXPECT_TRUE(json.endsWith(indent.isEmpty() ? "\"n99998\":1,\"x_33334\":1}]" : "\"x_33334\": 1\n  }\n]"));
        // Without indentation the two texts come to about 1.8 MB, so the limit is near 41 MB, or
        // some 400 bytes a column.
        EXPECT_LT(grew, 32 * 1024 * 1024 + 4 * (csv.size() + json.size()))
            << "CSV " << csv.size() << " bytes, JSON " << json.size() << " bytes";
    }
}

// The same for a JSON row of many nested values, each written as a cell.
TEST(JsonToCsvTest, WideRowsTakeMemoryInProportionToTheText)
{
    constexpr int keys = 100000;
    QByteArray json = "[{";
    for (int k = 0; k < keys; ++k) {
        if (k)
            json += ',';
        json += "\"k" + QByteArray::number(k) + (k % 2 ? "\":[" + QByteArray::number(k) + "]" : "\":{\"a\":\"b\\n\"}");
    }
    json += "}]";
    QByteArray csv;
    const qint64 grew = PeakGrowth([&] { csv = ToCSVUtf8(json, ",", false); });
    if (grew < 0)
        GTEST_SKIP() << "the peak resident size cannot be read here";
    EXPECT_TRUE(csv.startsWith("k0,k1,k2,"));
    // The line feed remains a backslash and an n because a nested value is written as JSON text
    // again; CSV quoting then doubles its quotes.
    EXPECT_TRUE(csv.endsWith(",\"{\"\"a\"\":\"\"b\\n\"\"}\",[99999]"));
    // The parsed tree is part of it.
    EXPECT_LT(grew, 32 * 1024 * 1024 + 8 * (json.size() + csv.size()))
        << "JSON " << json.size() << " bytes, CSV " << csv.size() << " bytes";
}

TEST(CsvToJsonTest, TypedValues)
{
    struct Case {
        QString cell;
        bool typed;
        QString json;
    };
    // A typed cell loses its quotes when its trimmed text is a JSON number or, in any letter case,
    // true, false or null. Numbers keep their spelling, and 007 stays a string with its zeros.
    // Blank cells stay strings and do not become null.
    const Case cases[] = {
        {"42", true, "42"}, {" 42 ", true, "42"}, {"007", true, "\"007\""}, {"-0", true, "-0"},
        {"1e5", true, "1e5"}, {"1E+05", true, "1E+05"}, {"0.50", true, "0.50"}, {"+1", true, "\"+1\""},
        {".5", true, "\".5\""}, {"5.", true, "\"5.\""}, {"NaN", true, "\"NaN\""}, {"0x1F", true, "\"0x1F\""},
        {"TRUE", true, "true"}, {" Null ", true, "null"}, {" False", true, "false"}, {"", true, "\"\""},
        {"   ", true, "\"   \""}, {"1,000", true, "\"1,000\""}, {"true", false, "\"true\""},
        {"null", false, "\"null\""}, {"42", false, "\"42\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JSONValue(c.cell, c.typed), c.json) << c.cell.toStdString();
    // No trimming happens here: "1 " is refused although JSONValue turns " 42 " into a number. An
    // exponent may have leading zeros, as in 1e007.
    for (const char* yes : {"0", "-0", "10", "0.5", "1e5", "1E+05", "-12.5e-3", "1e007"})
        EXPECT_TRUE(LooksLikeNumber(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"", "-", "007", "+1", ".5", "5.", "1e", "1e+", "0x1", "NaN", "Infinity", "1 ", "1,5"})
        EXPECT_FALSE(LooksLikeNumber(QString::fromLatin1(no))) << no;
}

TEST(CsvToJsonTest, StringEscapes)
{
    EXPECT_EQ(JSONString("q\"b\\t\tn\nr\rb\bf\f"), "\"q\\\"b\\\\t\\tn\\nr\\rb\\bf\\f\"");
    EXPECT_EQ(JSONString(QString(QChar(1)) + QChar(0x1B) + QChar(0)), "\"\\u0001\\u001B\\u0000\"");
    EXPECT_EQ(JSONString("/\x7f\u00e9\u2028\u2029"), "\"/\x7f\u00e9\u2028\u2029\"");
    // Half a surrogate pair has no UTF-8 form, so it becomes U+FFFD; the complete pair on the next
    // line is kept.
    EXPECT_EQ(JSONString(QString(QChar(0xD800)) + "x"), "\"\uFFFDx\"");
    EXPECT_EQ(JSONString(QString::fromUcs4(U"\U0001F600", 1)), "\"" + QString::fromUcs4(U"\U0001F600", 1) + "\"");
}

TEST(CsvToJsonTest, MalformedUtf8BecomesReplacementNeverInvalidJson)
{
    // Lenient decoding: stray and cut bytes give U+FFFD, encoded surrogates
    // and values above U+10FFFF too; the result always parses.
    const QByteArray csv = "a\n\xFF\xED\xA0\x80\xF4\x90\x80\x80\xC3";
    // Nine bytes give four replacement marks, one each for FF, the encoded surrogate ED A0 80, the
    // too-large F4 90 80 80 and the cut-off C3.
    const QByteArray json = ToJSONUtf8(csv, ",", true, false, "");
    EXPECT_EQ(json, "[{\"a\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"}]");
    JSONParser parser;
    EXPECT_NO_THROW(parser.Parse(json));
}

TEST(CsvToJsonTest, RoundTripThroughCsv)
{
    // The texts can be compared directly because this one is compact and typed values turn the
    // cell 1 back into a number.
    const QString json = QStringLiteral("[{\"id\":1,\"name\":\"Hopper, Grace\",\"note\":\"say \\\"hi\\\"\\nbye\"}]");
    const QString csv = ToCSV(json, ",", true);
    EXPECT_EQ(ToJSON(csv, ",", true, true, ""), json);
}
