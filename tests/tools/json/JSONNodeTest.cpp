/*
 * Checks how a JSON tree node is read, built by hand and written back as text. A helper parses a
 * literal into a tree, and the tests query that tree or compare its written form. The expectations
 * rest on one rule: keys, strings and numbers are held as they stood in the source, so lookup and
 * writing use the undecoded form, and decoding is a separate step. A subtree stays usable after
 * its root is gone.
 */
#include "tools/json/JSONNode.h"
#include "tools/json/JSONParser.h"

#include "common/Exceptions.h"

#include <gtest/gtest.h>

namespace {

JSONNode Parse(const QByteArray& text, bool lenient = false)
{
    JSONParser parser;
    parser.SetLenient(lenient);
    return parser.Parse(text);
}

} // namespace

TEST(JSONNodeTest, NewNodeAndKinds)
{
    const JSONNode n = JSONNode::New();
    EXPECT_EQ(n.Kind(), JSONNode::Null);
    EXPECT_EQ(n.Raw(), "");
    EXPECT_EQ(n.Count(), 0);
    EXPECT_FALSE(n.IsContainer());
    const char* names[] = {"object", "array", "string", "number", "boolean", "null"};
    for (int k = 0; k <= 5; ++k)
        EXPECT_EQ(JSONNode::KindName(JSONNode::Kinds(k)), names[k]);
    EXPECT_EQ(JSONNode::KindName(JSONNode::Kinds(9)), "null");
    // A default-constructed node is nil and differs from one made by New: New yields a usable Null
    // node with a count of 0, while asking nil for its count throws.
    const JSONNode nil;
    EXPECT_TRUE(nil.IsNil());
    EXPECT_THROW(nil.Count(), Gearloft::NilObjectException);
}

TEST(JSONNodeTest, ChildAccess)
{
    // The first key decodes to ab as well, yet a lookup of ab gives 2 and not 1, because keys are
    // compared in their source spelling.
    const JSONNode root = Parse(R"({"a\u0062":1,"ab":2,"ab":3})");
    EXPECT_EQ(root.ChildByKey("ab").Raw(), "2");                  // first of duplicates
    EXPECT_EQ(root.ChildByKey(R"(a\u0062)").Raw(), "1");          // escapes as written
    EXPECT_TRUE(root.ChildByKey("AB").IsNil());                   // case-sensitive
    EXPECT_TRUE(Parse("[1]").ChildByKey("").IsNil());
    EXPECT_THROW(root.ChildAt(3), Gearloft::OutOfBoundsException);
    EXPECT_THROW(root.ChildKeyAt(-1), Gearloft::OutOfBoundsException);
    EXPECT_EQ(Parse("\"s\"").Count(), 0);
}

TEST(JSONNodeTest, SubtreeOutlivesRoot)
{
    JSONNode child;
    {
        JSONNode root = Parse(R"({"x":{"y":"kept"}})");
        child = root.ChildAt(0);
    }
    EXPECT_EQ(child.ChildAt(0).Raw(), "kept");
}

TEST(JSONNodeTest, WritesIndentedAndCompactForms)
{
    const JSONNode o = Parse(R"({"a":1,"b":[{}]})");
    EXPECT_EQ(o.ToJSON("  ", false), "{\n  \"a\": 1,\n  \"b\": [\n    {}\n  ]\n}");
    EXPECT_EQ(o.ToJSON("", false), R"({"a":1,"b":[{}]})");
    EXPECT_EQ(Parse("[[]]").ToJSON("  ", false), "[\n  []\n]");
    EXPECT_EQ(Parse(" { } ").ToJSON("\t", false), "{}");
    EXPECT_EQ(Parse("[1]").ToJSON("\t", false), "[\n\t1\n]");
    EXPECT_EQ(Parse("{\"a\":[1,2]}").ToJSON("", false), "{\"a\":[1,2]}");
    // Escapes and number text come out as written.
    EXPECT_EQ(Parse(R"(["\u00e9\/",1.50,1E+5,-0])").ToJSON("", false), R"(["\u00e9\/",1.50,1E+5,-0])");
    // A unit of mixed characters is repeated per level.
    EXPECT_EQ(Parse("[[1]]").ToJSON("-+", false), "[\n-+[\n-+-+1\n-+]\n]");
}

TEST(JSONNodeTest, SortsKeysAtEveryDepthButNotArrays)
{
    // Sorting ignores case and is stable: b, B and b compare as equal and keep their order after
    // a, which gives the index order 1, 0, 2, 3. The array [3,1] stays as it is, since its order
    // carries meaning.
    const JSONNode o = Parse(R"({"b":{"z":1,"Y":2},"a":[3,1],"B":0,"b":5})");
    EXPECT_EQ(o.ToJSON("", true), R"({"a":[3,1],"b":{"Y":2,"z":1},"B":0,"b":5})");
    EXPECT_EQ(o.KeyOrder(true), (QList<qint64>{1, 0, 2, 3}));
    EXPECT_EQ(o.KeyOrder(false), (QList<qint64>{0, 1, 2, 3}));
    EXPECT_EQ(o.ChildKeyAt(0), "b");   // the node itself is not reordered
}

TEST(JSONNodeTest, EscapesRawControlsFromLenientInput)
{
    // Lenient parsing leaves raw line breaks and tabs in keys and values. The writer turns them
    // into escapes, while the raw 0x01 passes through unchanged, so such output needs a lenient
    // parser to read it back.
    const JSONNode o = Parse("{\"k\nx\":\"a\tb\x01\"}", true);
    EXPECT_EQ(o.ToJSON("", false), QString::fromUtf8("{\"k\\nx\":\"a\\tb\x01\"}"));
    EXPECT_EQ(JSONNode::EscapeControls("a\r\n\tb"), "a\\r\\n\\tb");
    EXPECT_EQ(JSONNode::EscapeControls("plain\\n"), "plain\\n");
}

TEST(JSONNodeTest, DecodedString)
{
    struct Case {
        const char* json;
        QString decoded;
    };
    const Case cases[] = {
        {R"("\uD83D\uDE00")", QString::fromUcs4(U"\U0001F600", 1)},
        {R"("\uD83D")", QString(QChar(0xFFFD))},
        {R"("\uD83Dx")", QString(QChar(0xFFFD)) + "x"},
        {R"("\uDE00\uD83D")", QString(QChar(0xFFFD)) + QChar(0xFFFD)},
        {R"("\uD83D\u0041")", QString(QChar(0xFFFD)) + "A"},
        {R"("\u0041\u0042")", "AB"},
        {R"("\\")", "\\"},
        {R"("a\u0041")", "aA"},
        {R"("\"\/\b\f\n\r\t")", "\"/\b\f\n\r\t"},
        {R"("\u0000")", QString(QChar(0))},
        {R"("plain")", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse(c.json).DecodedString(), c.decoded) << c.json;
    EXPECT_EQ(Parse("1e3").DecodedString(), "1e3");
    EXPECT_EQ(Parse("null").DecodedString(), "null");
    EXPECT_EQ(Parse("[]").DecodedString(), "");
}

TEST(JSONNodeTest, ValueSummary)
{
    EXPECT_EQ(Parse("{}").ValueSummary(), "{0 keys}");
    EXPECT_EQ(Parse("{\"a\":1}").ValueSummary(), "{1 key}");
    EXPECT_EQ(Parse("[1]").ValueSummary(), "[1 item]");
    QByteArray big = "[";
    for (int i = 0; i < 1024; ++i)
        big += i ? ",0" : "0";
    big += "]";
    EXPECT_EQ(Parse(big).ValueSummary(), "[1,024 items]");
    // Exactly 200 characters, the longest text shown whole. The last one takes two bytes in UTF-8,
    // so a limit counted in bytes would cut it; one more character brings the ellipsis.
    const QString s200 = QString(199, QLatin1Char('a')) + QChar(0xE9);
    EXPECT_EQ(Parse("\"" + s200.toUtf8() + "\"").ValueSummary(), "\"" + s200 + "\"");
    EXPECT_EQ(Parse("\"" + s200.toUtf8() + "b\"").ValueSummary(), "\"" + s200 + QChar(0x2026) + "\"");
    EXPECT_EQ(Parse(R"("a\n")").ValueSummary(), R"("a\n")");
    EXPECT_EQ(Parse("-1.0").ValueSummary(), "-1.0");
}

TEST(JSONNodeTest, HandMadeTrees)
{
    JSONNode root = JSONNode::New();
    root.SetKind(JSONNode::Object);
    JSONNode s = JSONNode::New();
    s.SetKind(JSONNode::String);
    s.SetRaw(QStringLiteral("line\nbreak"));
    root.AddChild(s, "k\t");
    JSONNode arr = JSONNode::New();
    arr.SetKind(JSONNode::Array);
    for (int i = 0; i < 10; ++i) {
        JSONNode n = JSONNode::New();
        n.SetKind(JSONNode::Number);
        n.SetRaw(QString::number(i));
        arr.AddChild(n, QString());
    }
    root.AddChild(arr, "list");
    root.AddChild(root, "self");   // the parent keeps a copy made before it grows
    EXPECT_EQ(root.Count(), 3);
    // The copy holds the two members present before the call. Were it a shared handle, the tree
    // would contain itself and writing it would not end.
    EXPECT_EQ(root.ChildAt(2).Count(), 2);
    EXPECT_EQ(root.ToJSON("", false),
              "{\"k\\t\":\"line\\nbreak\",\"list\":[0,1,2,3,4,5,6,7,8,9],"
              "\"self\":{\"k\\t\":\"line\\nbreak\",\"list\":[0,1,2,3,4,5,6,7,8,9]}}");
    EXPECT_EQ(root.ChildAt(0).DecodedString(), "line\nbreak");
    EXPECT_THROW(s.AddChild(arr, "x"), Gearloft::InvalidArgumentException);
    // Growing a parsed node keeps its existing children.
    JSONNode parsed = Parse("[1,2]");
    parsed.AddChild(s, QString());
    EXPECT_EQ(parsed.ToJSON("", false), "[1,2,\"line\\nbreak\"]");
}

TEST(JSONNodeTest, DeepTreesAreWritten)
{
    JSONNode inner = JSONNode::New();
    inner.SetKind(JSONNode::Array);
    for (int i = 0; i < 101; ++i) {
        JSONNode outer = JSONNode::New();
        outer.SetKind(JSONNode::Array);
        outer.AddChild(inner, QString());
        inner = outer;
    }
    const QByteArray compact = inner.ToJSONUtf8("", false);
    EXPECT_EQ(compact.count('['), 102);
    // A parsed 501-deep document pretty-prints.
    const JSONNode deep = Parse(QByteArray(501, '[') + QByteArray(501, ']'));
    // The innermost array is empty and written on one line; each of the 500 around it adds a break
    // after its opening bracket and one before its closing bracket.
    EXPECT_EQ(deep.ToJSONUtf8(" ", false).count('\n'), 2 * 500);
}

TEST(JSONNodeTest, ByteOrderMarkInsideTextIsKept)
{
    // Inside keys and strings the mark is ordinary text, even as their first character, where a
    // conversion that takes it for a signature would drop it.
    const QString bom(QChar(0xFEFF));
    const JSONNode n = Parse("{\"\xEF\xBB\xBFk\":\"\xEF\xBB\xBFv\"}");
    EXPECT_EQ(n.ChildKeyAt(0), bom + "k");
    EXPECT_EQ(n.ChildAt(0).Raw(), bom + "v");
    EXPECT_EQ(n.ChildAt(0).DecodedString(), bom + "v");
    EXPECT_EQ(Parse("\"\xEF\xBB\xBF\"").ToJSON("", false), "\"" + bom + "\"");
}
