// The syntax check gives the reader's verdict, in both modes, without
// building a tree.
#include "tools/json/JSONParser.h"
#include "tools/json/JsonSyntaxCheck.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <random>

namespace {

// Turns the reader's verdict into a bool. Another kind of exception passes through and fails the
// test.
bool Parses(const QString& text, bool lenient)
{
    JSONParser parser;
    parser.SetLenient(lenient);
    try {
        parser.Parse(text);
        return true;
    } catch (const JSONParseException&) {
        return false;
    }
}

// Lenient mode accepts whatever strict mode does, so no row pairs strict true with lenient false.
struct Case {
    QString text;
    bool strict;    // verdict in strict mode
    bool lenient;   // verdict in lenient mode
};

// GoogleTest finds this by name when it prints a parameter; without it a Case would appear as a
// dump of bytes. The cut at 80 units keeps texts nested 500 deep from flooding the output.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << '"' << c.text.left(80).toStdString() << '"';
}

// With no inner text the innermost array is empty, so depth 501 means 500 containers around an
// empty one.
QString Nested(int depth, const QString& inner = {})
{
    return QString(depth, u'[') + inner + QString(depth, u']');
}

QString NestedObjects(int depth)
{
    QString text;
    for (int i = 0; i < depth; ++i)
        text += QStringLiteral("{\"k\":");
    text += QStringLiteral("1");
    text += QString(depth, u'}');
    return text;
}

// Builds text from raw UTF-16 units, which lets a case hold a NUL or half a surrogate pair.
QString Units(std::initializer_list<char16_t> units)
{
    QString text;
    for (char16_t u : units)
        text += QChar(u);
    return text;
}

const Case kCases[] = {
    // Values of every kind, and the spaces around them.
    {"{}", true, true},
    {"[]", true, true},
    {" \t\r\n[ ] \r\n", true, true},
    {R"({"a":[1,-0.50,1E+5,"x\u0041\n"],"a":true,"n":null,"f":false,"k\"q":{}})", true, true},
    {"\"text\"", true, true},
    {"0", true, true},
    {"-0", true, true},
    {"1e-7", true, true},
    {"12345678901234567890123456789012345678901234567890", true, true},
    {"true", true, true},
    {"null", true, true},
    {"[\"\\/\\b\\f\\n\\r\\t\\\\\\\"\"]", true, true},
    {"[\"\\uD800\"]", true, true},
    {"[\"\\uABCDef\"]", true, true},
    {QString::fromUtf8("[\"\xC3\xA9\xF0\x9F\x98\x80\"]"), true, true},
    {QString::fromUtf8("[\"a\x7F\"]"), true, true},
    // Byte-order mark: once, at the start.
    {QString(QChar(0xFEFF)) + "{}", true, true},
    {QString(QChar(0xFEFF)), false, false},
    {QString(QChar(0xFEFF)) + QString(QChar(0xFEFF)) + "{}", false, false},
    {"{}" + QString(QChar(0xFEFF)), false, false},
    {QString(QChar(0xFEFF)) + "\"" + QString(QChar(0xFEFF)) + "\"", true, true},
    // Nothing, or something after the value.
    {"", false, false},
    {"  \n ", false, false},
    {"{} {}", false, false},
    {"truex", false, false},
    {"[1]]", false, false},
    // Literals.
    {"True", false, false},
    {"nul", false, false},
    {"tru", false, false},
    {"[fals]", false, false},
    // Numbers.
    {"01", false, false},
    {"-01", false, false},
    {"-", false, false},
    {"[-]", false, false},
    {"1.", false, false},
    {"1.e5", false, false},
    {"1e", false, false},
    {"1e+", false, false},
    {"+1", false, false},
    {".5", false, false},
    {"[1,01]", false, false},
    {"{\"a\":01}", false, false},
    // Strings.
    {"\"abc", false, false},
    {"\"\\", false, false},
    {"[\"\\x\"]", false, false},
    {"[\"\\u12G4\"]", false, false},
    {"[\"\\u12\"]", false, false},
    {"\"a\tb\"", false, true},
    {"\"a\nb\"", false, true},
    {Units({u'"', 0, u'"'}), false, true},
    {Units({u'[', 0, u']'}), false, false},
    // Objects.
    {"{", false, false},
    {"{\"a\"", false, false},
    {"{\"a\":", false, false},
    {"{\"a\" 1}", false, false},
    {"{a:1}", false, false},
    {"{'a':1}", false, false},
    {"{\"a\":1 \"b\":2}", false, false},
    {"{\"a\":1,}", false, true},
    {"{\"a\":1, }", false, true},
    {"{,}", false, false},
    {"{,\"a\":1}", false, false},
    {"{\"a\":1,,}", false, false},
    {"{\"a\":1,", false, false},
    {"{\"a\":1]", false, false},
    // Arrays.
    {"[", false, false},
    {"[1", false, false},
    {"[1,", false, false},
    {"[1,]", false, true},
    {"[1,\n]", false, true},
    {"[1,,]", false, false},
    {"[,1]", false, false},
    {"[,]", false, false},
    {"[1}", false, false},
    {"[1 2]", false, false},
    {"[1,]]", false, false},
    // Comments: lenient only.
    {"// c\n[1]", false, true},
    {"[1] // c", false, true},
    {"[1 /* c */, /**/ 2 /* c */]", false, true},
    {"/* c */", false, false},
    {"// c", false, false},
    {"[1 /* c", false, false},
    {"[1] /*", false, false},
    {"[1] /*/", false, false},
    {"[1] /**/", false, true},
    {"[1] /", false, false},
    {"[1] /x", false, false},
    {"[1 / 2]", false, false},
    {"{\"a\" /*c*/ : /*c*/ 1 /*c*/ , /*c*/ }", false, true},
    {"[\"// not a comment\"]", true, true},
    {"[1, // c\r2]", false, true},           // a lone CR ends a line comment
    {"[1, // c\r\n2]", false, true},
    {"[1 // c\r, 2]", false, true},
    {"[1 // c, 2]", false, false},
    // Unexpected characters, non-ASCII and lone surrogates included.
    {"[1;2]", false, false},
    {"@", false, false},
    {QString::fromUtf8("\xC3\xA9"), false, false},
    {QString::fromUtf8("[\xE2\x80\x83]"), false, false},   // an em space is no JSON space
    {Units({u'[', 0xD800, u']'}), false, false},
    {Units({u'"', 0xD800, u'"'}), true, true},
    {Units({u'"', 0xDC00, 0xD800, u'"'}), true, true},
    {Units({u'"', 0xD83D, 0xDE00, u'"'}), true, true},
    // Depth: 500 containers around a value, 501 empty ones.
    {Nested(501), true, true},
    {Nested(502), false, false},
    {Nested(500, "1"), true, true},
    {Nested(501, "1"), false, false},
    {NestedObjects(500), true, true},
    {NestedObjects(501), false, false},
};

} // namespace

class JsonSyntaxCheckTable : public ::testing::TestWithParam<Case> {};

TEST_P(JsonSyntaxCheckTable, SameVerdictAsTheReader)
{
    const Case& c = GetParam();
    // The reader is held to the written verdicts first, then the check to the same ones, so a
    // failure shows which of the two departs from the table.
    EXPECT_EQ(Parses(c.text, false), c.strict);
    EXPECT_EQ(Parses(c.text, true), c.lenient);
    EXPECT_EQ(JsonSyntaxCheck::IsValid(c.text, false), c.strict);
    EXPECT_EQ(JsonSyntaxCheck::IsValid(c.text, true), c.lenient);
}

// Makes one test of each row, named by its index, so inserting a row renumbers the ones after it.
INSTANTIATE_TEST_SUITE_P(Documents, JsonSyntaxCheckTable, ::testing::ValuesIn(kCases));

TEST(JsonSyntaxCheck, LongStringsAndDeepTextsAroundTheFastPaths)
{
    // Special units at every place of an eight-unit block.
    for (int pad = 0; pad < 20; ++pad) {
        // The special unit follows the two opening characters, at index 2 + pad. Pads 0 to 19 move
        // it through indexes 2 to 21, which passes every offset of a block at least twice.
        const QString a(pad, u'a');
        // 0x1F is the last control character and 0x20 the first unit allowed raw. 0xFFFF would be
        // -1, and so look like a control, in a signed 16-bit comparison. The escape \q is invalid
        // in both modes, while the raw tab passes in lenient mode.
        const QStringList inners = {a, a + "\\n" + a, a + "\t" + a, a + "\\u00e9", a + "\\q", a + QChar(0x1F) + a,
                                    a + QChar(0x20) + a, a + QChar(0xFFFF) + a};
        for (const QString& inner : inners) {
            const QString text = "[\"" + inner + "\"]";
            for (bool lenient : {false, true})
                EXPECT_EQ(JsonSyntaxCheck::IsValid(text, lenient), Parses(text, lenient))
                    << text.toStdString() << " lenient " << lenient;
            const QString open = "[\"" + inner;   // unterminated
            EXPECT_FALSE(JsonSyntaxCheck::IsValid(open));
        }
    }
}

// Random documents and random damage to them: the check and the reader
// agree on every one, in both modes.
TEST(JsonSyntaxCheck, AgreesWithTheReaderOnRandomTexts)
{
    // The fixed seed repeats the same documents on every run with one standard library;
    // uniform_int_distribution may yield other numbers in another.
    std::mt19937_64 rng(20240548);
    // Returns 0 to n - 1, so n must be at least 1.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    // Many pieces are fragments, such as a comment opener or a cut-off escape, so one insertion
    // can change how the text after it is read.
    static const char* const pieces[] = {
        "{", "}", "[", "]", ",", ":", " ", "\n", "\r", "\t", "\"", "\\", "/", "*", "//", "/*", "*/", "0", "1",
        "-", ".", "e", "E", "+", "true", "false", "null", "t", "\"a\"", "\"\\u00", "\\n", "x", "01", "1.5",
    };
    const int pieceCount = int(sizeof pieces / sizeof pieces[0]);
    static const char16_t odd[] = {0, 0x1F, 0x7F, 0xA0, 0xE9, 0xFEFF, 0xD800, 0xDC00, 0x2028};

    // A random value of bounded depth, sometimes with comments and trailing commas.
    std::function<void(QString&, int)> value = [&](QString& out, int depth) {
        // Kinds 0 and 1 are containers. Past depth 6 the choice narrows to 2 to 5, the scalars,
        // which ends the recursion: containers open at depths 0 to 6, so at most seven are nested,
        // far from the depth limit.
        const int kind = depth > 6 ? 2 + pick(4) : pick(6);
        // Half of the picks add nothing. The two that add a comment make the text invalid in
        // strict mode only.
        auto gap = [&] {
            switch (pick(8)) {
            case 0: out += " "; break;
            case 1: out += "\n\t"; break;
            case 2: out += "/* c */"; break;
            case 3: out += "// c\n"; break;
            default: break;
            }
        };
        gap();
        switch (kind) {
        case 0: {
            out += "{";
            const int n = pick(4);
            for (int i = 0; i < n; ++i) {
                if (i)
                    out += ",";
                gap();
                out += "\"k" + QString::number(i) + "\"";
                gap();
                out += ":";
                value(out, depth + 1);
            }
            // Needs n above 0, since a comma in an empty object is wrong in both modes, while one
            // after a member is accepted in lenient mode.
            if (n && pick(6) == 0)
                out += ",";
            gap();
            out += "}";
            break;
        }
        case 1: {
            out += "[";
            const int n = pick(4);
            for (int i = 0; i < n; ++i) {
                if (i)
                    out += ",";
                value(out, depth + 1);
            }
            if (n && pick(6) == 0)
                out += ",";
            gap();
            out += "]";
            break;
        }
        // Gives -1000 to 999, with a fraction and exponent a third of the time: -5 can become
        // -5.25e-3.
        case 2: out += QString::number(pick(2000) - 1000) + (pick(3) ? "" : ".25e-3"); break;
        case 3: out += "\"s\\\"" + QString(pick(12), u'z') + "\""; break;
        case 4: out += pick(2) ? "true" : "null"; break;
        default: out += "false"; break;
        }
        gap();
    };

    for (int round = 0; round < 20000; ++round) {
        QString text;
        value(text, 0);
        // A quarter of the rounds get no damage, so well-formed texts are compared as well.
        const int damage = pick(4);
        for (int d = 0; d < damage && !text.isEmpty(); ++d) {
            // The position may equal the length, which appends on insertion and removes nothing.
            // Replacement needs an existing unit, hence its bounds check below.
            const int at = pick(int(text.size()) + 1);
            switch (pick(4)) {
            case 0: text.insert(at, QString::fromLatin1(pieces[pick(pieceCount)])); break;
            case 1: text.remove(at, 1 + pick(3)); break;
            case 2: text.insert(at, QChar(odd[pick(int(sizeof odd / sizeof odd[0]))])); break;
            default:
                if (at < text.size())
                    text[at] = QChar::fromLatin1(pieces[pick(pieceCount)][0]);
                break;
            }
        }
        for (bool lenient : {false, true})
            ASSERT_EQ(JsonSyntaxCheck::IsValid(text, lenient), Parses(text, lenient))
                << "lenient " << lenient << ": " << text.toStdString();
    }
}
