/*
 * Fixes what the JSON parser accepts, the tree it builds, and the message and place of its
 * failures. Of two helpers, one expects a failure and returns its details, while the other returns
 * the tree and lets an exception escape to the test. Parsing is strict unless SetLenient is called
 * before Parse; lenient mode adds comments, trailing commas and raw control characters in strings.
 * A randomized test at the end edits one document over and over and ties the parser to the writer
 * through round trips.
 */
#include "tools/json/JSONParser.h"

#include <gtest/gtest.h>

#include <QSet>

#include <random>
#include <string>

namespace {

struct Failure {
    QString message;
    qint64 line;
    qint64 column;
    qint64 offset;
};

// An input that parses is recorded as a test failure and yields an empty message and zeros, so the
// caller still runs on to its next input.
Failure ParseError(const QByteArray& text, bool lenient = false)
{
    JSONParser parser;
    parser.SetLenient(lenient);
    try {
        parser.Parse(text);
    } catch (const JSONParseException& e) {
        return {e.Message(), e.Line(), e.Column(), e.Offset()};
    }
    ADD_FAILURE() << "parsed: " << text.toStdString();
    return {};
}

JSONNode ParseOk(const QByteArray& text, bool lenient = false)
{
    JSONParser parser;
    parser.SetLenient(lenient);
    return parser.Parse(text);
}

QByteArray Nested(int depth, const QByteArray& inner = {})
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

} // namespace

TEST(JSONParserTest, BuildsTreeWithSourceTextKept)
{
    const JSONNode root = ParseOk(R"( {"a":[1,-0.50,1E+5,"x\u0041\n"],"a":true,"n":null,"f":false,"k\"q":{}} )");
    ASSERT_EQ(root.Kind(), JSONNode::Object);
    ASSERT_EQ(root.Count(), 5);
    EXPECT_EQ(root.ChildKeyAt(0), "a");
    EXPECT_EQ(root.ChildKeyAt(1), "a");   // duplicates kept in order
    EXPECT_EQ(root.ChildKeyAt(4), R"(k\"q)");
    const JSONNode arr = root.ChildAt(0);
    ASSERT_EQ(arr.Kind(), JSONNode::Array);
    EXPECT_EQ(arr.ChildKeyAt(0), "");
    EXPECT_EQ(arr.ChildAt(1).Kind(), JSONNode::Number);
    EXPECT_EQ(arr.ChildAt(1).Raw(), "-0.50");
    EXPECT_EQ(arr.ChildAt(2).Raw(), "1E+5");
    EXPECT_EQ(arr.ChildAt(3).Kind(), JSONNode::String);
    EXPECT_EQ(arr.ChildAt(3).Raw(), R"(x\u0041\n)");
    EXPECT_EQ(root.ChildAt(1).Kind(), JSONNode::Boolean);
    EXPECT_EQ(root.ChildAt(1).Raw(), "true");
    EXPECT_EQ(root.ChildAt(2).Kind(), JSONNode::Null);
    EXPECT_EQ(root.ChildAt(2).Raw(), "null");
    EXPECT_EQ(root.ChildAt(3).Raw(), "false");
    EXPECT_EQ(root.ChildAt(4).Count(), 0);
}

TEST(JSONParserTest, AcceptsValidTexts)
{
    const char* cases[] = {
        "0", "-0", "0.5", "1E5", "1e-7", "123456789012345678901234567890123456789012345678901234567890",
        "\"\"", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\uD800\"", "true", "false", "null", "[]", "{}",
        "\xEF\xBB\xBF{}", " \t\r\n[ 1 , 2 ]\n", "\"\x7F\"", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"",
        "[[[[]]]]", "{\"\":{\"\":[]}}",
    };
    for (const char* text : cases) {
        JSONParser parser;
        EXPECT_NO_THROW(parser.Parse(QByteArray(text))) << text;
    }
    EXPECT_EQ(ParseOk(QByteArray(100, '7')).Raw(), QString(100, QLatin1Char('7')));
}

TEST(JSONParserTest, ReportsTheDocumentedFailures)
{
    struct Case {
        const char* text;
        bool lenient;
        const char* message;
        qint64 line, column, offset;
    };
    const Case cases[] = {
        {"", false, "There is no JSON to parse", 1, 1, 0},
        {" \t\r\n ", false, "There is no JSON to parse", 2, 2, 5},
        {"\xEF\xBB\xBF", false, "There is no JSON to parse", 1, 1, 3},
        {"/* c */ // d", true, "There is no JSON to parse", 1, 13, 12},
        {"truex", false, "Unexpected content after the end of the JSON value", 1, 5, 4},
        {"True", false, "Unexpected character 'T'", 1, 1, 0},
        {"nul", false, "Invalid value; did you mean 'null'?", 1, 1, 0},
        {"[tru]", false, "Invalid value; did you mean 'true'?", 1, 2, 1},
        {"fals", false, "Invalid value; did you mean 'false'?", 1, 1, 0},
        {"01", false, "Unexpected content after the end of the JSON value", 1, 2, 1},
        {"-01", false, "Unexpected content after the end of the JSON value", 1, 3, 2},
        {"[01]", false, "Expected ',' or ']'", 1, 3, 2},
        {"{\"a\":01}", false, "Expected ',' or '}'", 1, 7, 6},
        {"-", false, "Invalid number", 1, 2, 1},
        {"-a", false, "Invalid number", 1, 2, 1},
        {"1.", false, "Expected a digit after the decimal point", 1, 3, 2},
        {"1e", false, "Expected a digit in the exponent", 1, 3, 2},
        {"1e+", false, "Expected a digit in the exponent", 1, 4, 3},
        {"+1", false, "Unexpected character '+'", 1, 1, 0},
        {".5", false, "Unexpected character '.'", 1, 1, 0},
        {"[1,]", false, "Trailing commas are not allowed", 1, 4, 3},
        {"{\"a\":1,}", false, "Trailing commas are not allowed", 1, 8, 7},
        {"[1,,2]", false, "Unexpected character ','", 1, 4, 3},
        {"[1,,2]", true, "Unexpected character ','", 1, 4, 3},
        {"[,1]", true, "Unexpected character ','", 1, 2, 1},
        {"{,}", true, "Expected a property name in double quotes", 1, 2, 1},
        {"{'a':1}", true, "Expected a property name in double quotes", 1, 2, 1},
        {"{", false, "Expected a property name in double quotes", 1, 2, 1},
        {"{\"a\" 1}", false, "Expected ':' after the property name", 1, 6, 5},
        {"{\"a\":", false, "Unexpected end of the JSON text", 1, 6, 5},
        {"[", false, "Unexpected end of the JSON text", 1, 2, 1},
        {"[1,", false, "Unexpected end of the JSON text", 1, 4, 3},
        {"[1 2]", false, "Expected ',' or ']'", 1, 4, 3},
        {"[1", false, "Expected ',' or ']'", 1, 3, 2},
        {"{\"a\":1 \"b\"}", false, "Expected ',' or '}'", 1, 8, 7},
        {"\"abc", false, "Unterminated string", 1, 5, 4},
        {"{\"ab", false, "Unterminated string", 1, 5, 4},
        {"\"a\\x\"", false, "Invalid escape sequence in string", 1, 4, 3},
        {"\"a\\", false, "Invalid escape sequence in string", 1, 4, 3},
        {"\"\\u12G4\"", false, "Invalid \\u escape; expected 4 hex digits", 1, 6, 5},
        {"\"\\u12", false, "Invalid \\u escape; expected 4 hex digits", 1, 6, 5},
        {"\"a\tb\"", false, "Control characters must be escaped inside strings", 1, 3, 2},
        {"[1] // c", false, "Unexpected content after the end of the JSON value", 1, 5, 4},
        {"// c\n1", false, "Unexpected character '/'", 1, 1, 0},
        {"[1, /* x", true, "Unterminated comment", 1, 8, 7},
        {"[1, /*", true, "Unterminated comment", 1, 7, 6},
        {"[1, /*/", true, "Unterminated comment", 1, 7, 6},
        {"[1] /", true, "Unexpected content after the end of the JSON value", 1, 5, 4},
        {"\xFF", false, "The text is not valid UTF-8", 1, 1, 0},
        {"[x, \"\xC0\x80\"]", false, "The text is not valid UTF-8", 1, 6, 5},
        {"\"\xED\xA0\x80\"", false, "The text is not valid UTF-8", 1, 2, 1},
        {"\"\xF4\x90\x80\x80\"", false, "The text is not valid UTF-8", 1, 2, 1},
        {"\"\xE2\x82", false, "The text is not valid UTF-8", 1, 2, 1},
        {"\"\x80\"", false, "The text is not valid UTF-8", 1, 2, 1},
        {"\xC3\xA9", false, "Unexpected character '\xC3\xA9'", 1, 1, 0},
        {"\x01", false, "Unexpected character '\x01'", 1, 1, 0},
        {"{\r\n\"a\" 1}", false, "Expected ':' after the property name", 2, 5, 7},
        {"{\r\"a\" 1}", false, "Expected ':' after the property name", 1, 7, 6},
        {"\xEF\xBB\xBF[1,]", false, "Trailing commas are not allowed", 1, 4, 6},
        // Columns count characters; only the leading mark is not one.
        {"{\"\xC3\xA9\xE2\x82\xAC\": x}", false, "Unexpected character 'x'", 1, 8, 10},
        {"[\"\xF0\x9F\x98\x80\", 1 2]", false, "Expected ',' or ']'", 1, 9, 11},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", false, "Unexpected character '\xEF\xBB\xBF'", 1, 1, 3},
        {"\xEF\xBB\xBF[\n\xEF\xBB\xBF", false, "Unexpected character '\xEF\xBB\xBF'", 2, 1, 5},
        {"[\"\xC3\xA9\",\n\"\xC3\xA9\xC3\xA9\xFF\"]", false, "The text is not valid UTF-8", 2, 4, 12},
        {"[1, /*\xC3\xA9", true, "Unterminated comment", 1, 7, 7},
    };
    for (const Case& c : cases) {
        const Failure f = ParseError(QByteArray(c.text), c.lenient);
        // The message quotes the offending character whole, even one of several bytes, so the
        // expected text has to be decoded from UTF-8.
        EXPECT_EQ(f.message, QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(f.line, c.line) << c.text;
        EXPECT_EQ(f.column, c.column) << c.text;
        EXPECT_EQ(f.offset, c.offset) << c.text;
    }
}

TEST(JSONParserTest, LenientModeAcceptsCommentsTrailingCommasAndControls)
{
    // The comment between the last comma and the bracket must not hide that the comma is a
    // trailing one, so the array has two elements.
    const JSONNode a = ParseOk("/* a */ [1, // one\n 2, /* x */ ] // end", true);
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a.ChildAt(1).Raw(), "2");
    EXPECT_EQ(ParseOk("[1,]", true).Count(), 1);
    const JSONNode o = ParseOk("{\"a\":1,\n}", true);
    EXPECT_EQ(o.Count(), 1);
    const JSONNode s = ParseOk("\"a\tb\x01\"", true);
    EXPECT_EQ(s.Raw(), QString::fromUtf8("a\tb\x01"));
    // Block comments do not nest; the closer must follow the opener.
    EXPECT_EQ(ParseOk("/* /* */ 1", true).Raw(), "1");
    EXPECT_EQ(ParseError("/*/ 1", true).message, "Unterminated comment");
}

// The editor shows a lone CR as a line break: a line comment ends there as
// at a LF, and the value on the next line is kept.
TEST(JSONParserTest, LineCommentEndsAtALoneCarriageReturn)
{
    const JSONNode o = ParseOk("{\"a\": 1, // old value below\r\"b\": 2 // note\r}", true);
    ASSERT_EQ(o.Count(), 2);
    EXPECT_EQ(o.ChildKeyAt(1), "b");
    EXPECT_EQ(o.ChildAt(1).Raw(), "2");
    // If a line comment ran on to the next LF, this would still parse, but as [1, 3], and the 2
    // would be lost without an error. The object above has no LF, so there the rest of the text,
    // brace included, would be taken as comment.
    const JSONNode a = ParseOk("[1, // one\r2, // two\r\n3]", true);
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a.ChildAt(1).Raw(), "2");
    EXPECT_EQ(a.ChildAt(2).Raw(), "3");
    EXPECT_EQ(ParseError("// only a comment\r", true).message, "There is no JSON to parse");
}

TEST(JSONParserTest, NestingLimit)
{
    // Depth 501 is the last one allowed, and a scalar counts as a level too: 500 arrays around a 1
    // pass and 501 do not. The fault for 502 arrays is at offset 501, the bracket that goes too
    // deep.
    EXPECT_NO_THROW(ParseOk(Nested(501)));
    const Failure f = ParseError(Nested(502));
    EXPECT_EQ(f.message, "Nesting is too deep");
    EXPECT_EQ(f.offset, 501);
    EXPECT_NO_THROW(ParseOk(Nested(500, "1")));
    EXPECT_EQ(ParseError(Nested(501, "1")).message, "Nesting is too deep");
    // After a member's colon the fault points right after the colon.
    QByteArray objects;
    // Each opening is 6 bytes. The 501st object starts at 500 * 6 = 3000 and its colon is at 3004,
    // so the fault is at 3005, before the space. Closing braces are not needed, because parsing
    // stops before it would reach them.
    for (int i = 0; i < 501; ++i)
        objects += "{\"a\": ";
    objects += "1";
    const Failure g = ParseError(objects);
    EXPECT_EQ(g.message, "Nesting is too deep");
    EXPECT_EQ(g.offset, 500 * 6 + 5);
}

TEST(JSONParserTest, PathologicalInputsFailCleanly)
{
    // Such depth has to be refused by the limit, since recursion into every level could exhaust
    // the stack.
    EXPECT_EQ(ParseError(Nested(100000)).message, "Nesting is too deep");
    EXPECT_EQ(ParseError(QByteArray(100000, '[')).message, "Nesting is too deep");
    EXPECT_EQ(ParseError(QByteArray(100000, '{')).message, "Expected a property name in double quotes");
    QByteArray longString = "\"" + QByteArray(1 << 20, 'a');
    EXPECT_EQ(ParseError(longString).message, "Unterminated string");
}

TEST(JSONParserTest, UTF8IsCheckedBeforeSyntax)
{
    // The second comma at offset 3 is a syntax fault, yet the bad byte at 5 is reported, because
    // the whole text is checked as UTF-8 first.
    const Failure f = ParseError("[1,,\"\xFF\"]");
    EXPECT_EQ(f.message, "The text is not valid UTF-8");
    EXPECT_EQ(f.offset, 5);
}

TEST(JSONParserTest, ReusedParserAndQStringInput)
{
    JSONParser parser;
    EXPECT_EQ(parser.Parse(QStringLiteral("[\"\u00e9\"]")).ChildAt(0).Kind(), JSONNode::String);
    // The failed parse in between must leave nothing behind in the parser that changes the next
    // one.
    EXPECT_THROW(parser.Parse(QByteArray("[")), JSONParseException);
    const JSONNode s = parser.Parse(QStringLiteral("\"\u00e9\""));
    EXPECT_EQ(s.Raw(), QStringLiteral("\u00e9"));
    // The tree outlives the parser and any wrapped input buffer.
    JSONNode kept;
    {
        std::string buffer = "{\"k\":\"value\"}";
        JSONParser p;
        // fromRawData wraps the buffer without copying it. Overwriting the buffer afterwards would
        // turn the value into xxxxx if the tree still pointed into it.
        kept = p.Parse(QByteArray::fromRawData(buffer.data(), qsizetype(buffer.size()))).ChildAt(0);
        buffer.assign(buffer.size(), 'x');
    }
    EXPECT_EQ(kept.Raw(), "value");
}

TEST(JSONParserTest, ExceptionClassName)
{
    try {
        ParseOk("x");
        FAIL();
    } catch (const Gearloft::RuntimeException& e) {
        // Caught through the base class, so the name has to come from the thrown object and not
        // from the type in the handler.
        EXPECT_EQ(e.ClassName(), "JSONParseException");
    }
}

TEST(JSONParserTest, MutatedInputsParseOrFailWithAKnownMessage)
{
    // A new or reworded message in the parser must be added here too. The one for an unexpected
    // character is matched by its prefix below, as it contains the character.
    const QSet<QString> messages = {
        "The text is not valid UTF-8", "There is no JSON to parse",
        "Unexpected content after the end of the JSON value", "Nesting is too deep",
        "Unexpected end of the JSON text", "Invalid value; did you mean 'true'?",
        "Invalid value; did you mean 'false'?", "Invalid value; did you mean 'null'?",
        "Expected a property name in double quotes", "Expected ':' after the property name",
        "Expected ',' or '}'", "Expected ',' or ']'", "Trailing commas are not allowed", "Unterminated string",
        "Invalid escape sequence in string", "Invalid \\u escape; expected 4 hex digits",
        "Control characters must be escaped inside strings", "Invalid number",
        "Expected a digit after the decimal point", "Expected a digit in the exponent", "Unterminated comment",
    };
    // The document holds comments, so unedited it parses in lenient mode alone. Edits can open or
    // close comments, strings and brackets, or split a multi-byte character.
    const QByteArray seed = "\xEF\xBB\xBF{\"a\": [1, -2.5e+3, true, false, null, \"s\\u00e9\\n\xC3\xA9\"],\n"
                            " /* c */ \"b\": {\"\": [], \"k\": {}}, // x\n \"n\": 0.0}";
    const char alphabet[] = "{}[]\",:/*\\ntfu0123456789.-+eE \t\r\n\x01\x7F\xC3\xA9\xFF\xE2\x80";
    // The fixed seed, with plain remainders instead of a distribution, gives the same edits on
    // each platform, as the standard defines the output of mt19937.
    std::mt19937 rng(1234);
    int parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray text = seed;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits && !text.isEmpty(); ++e) {
            const qsizetype at = qsizetype(rng() % quint32(text.size()));
            const char c = alphabet[rng() % (sizeof(alphabet) - 1)];
            switch (rng() % 3) {
            case 0: text[at] = c; break;
            case 1: text.insert(at, c); break;
            default: text.remove(at, 1); break;
            }
        }
        for (bool lenient : {false, true}) {
            JSONParser parser;
            parser.SetLenient(lenient);
            try {
                const JSONNode root = parser.Parse(text);
                ++parsed;
                // What the writer produces reads back to the same tree.
                JSONParser again;
                // The second parser needs the same mode: the writer leaves a raw control character
                // such as 0x01 as it is, and strict mode would refuse it.
                again.SetLenient(lenient);
                const QByteArray compact = root.ToJSONUtf8("", false);
                // Both sides are sorted, because the indented text was written with sorted keys.
                // Equality shows that indentation adds nothing to the values and that sorting keys
                // already in order changes nothing, duplicates included.
                EXPECT_EQ(again.Parse(root.ToJSONUtf8("\t", true)).ToJSONUtf8("", true), root.ToJSONUtf8("", true));
                EXPECT_EQ(again.Parse(compact).ToJSONUtf8("", false), compact);
            } catch (const JSONParseException& e) {
                const bool known = messages.contains(e.Message()) || e.Message().startsWith("Unexpected character '");
                EXPECT_TRUE(known) << e.Message().toStdString();
                EXPECT_GE(e.Offset(), 0);
                // The offset may equal the size, when the fault is the end of the text.
                EXPECT_LE(e.Offset(), text.size());
            }
        }
    }
    // Guards against edits that break nearly every text, which would leave the round trips
    // untested.
    EXPECT_GT(parsed, 100);
}
