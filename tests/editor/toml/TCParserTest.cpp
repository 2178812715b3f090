/*
 * Feeds small TOML texts to the parser and compares either the tree it returns or the exact
 * message of the TCException it throws. Most tests go through three helpers: one returns the error
 * text, one the root table, and one the value of a single key. The document tests cover rows, line
 * endings, encodings, headers and key paths, while the value tests cover strings, numbers, arrays
 * and inline tables. The last tests send in very deep, very long or randomly damaged input. One
 * parser object is reused only in the test made for that; the others go through the free function
 * ParseTOML.
 */
#include "editor/toml/TomlCodec.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TomlCodec;

namespace {

// Turns the outcome of a parse into text, so that a table of cases can compare it directly. Only
// TCException is caught; another exception type passes through and fails the calling test.
QString ErrorOf(const QString& doc)
{
    try {
        ParseTOML(doc);
    } catch (const TCException& e) {
        return e.Message();
    }
    // A document that parses returns this marker, which equals none of the expected messages, so
    // an error that fails to appear shows up as a mismatch.
    return QStringLiteral("<no error>");
}

// Decodes the literal as UTF-8 first, so the two bytes \xC3\xA9 reach the parser as the single
// character é.
TCDictionaryPtr Parse(const char* doc)
{
    return ParseTOML(QString::fromUtf8(doc));
}

// Puts the text after "v = ", so its first character stands in column 5. The root table is gone
// when this returns; callers that go on to use an array or table rely on the value keeping its
// content alive.
TCValue ValueOf(const char* valueText)
{
    TCDictionaryPtr d = ParseTOML(QStringLiteral("v = ") + QString::fromUtf8(valueText));
    return d->Value(QStringLiteral("v"));
}

// One rejected document and its whole message, both UTF-8. As plain C strings they end at the
// first NUL, so a case can't contain one.
struct ErrorCase {
    const char* doc;
    const char* message;
};

} // namespace

// ---------------------------------------------------------------------------
// Document level

TEST(TCParserDocument, EmptyAndBlankDocumentsGiveEmptyRoot)
{
    for (const char* doc : {"", "   \n\t\n", "# a\n\n  # b\n\n"})
        EXPECT_EQ(Parse(doc)->Count(), 0) << doc;
}

TEST(TCParserDocument, LineEndingsGiveSameTreeAndRows)
{
    for (const char* sep : {"\n", "\r\n"}) {
        const QString s = QString::fromLatin1(sep);
        TCDictionaryPtr d = ParseTOML(QStringLiteral("a = 1") + s + QStringLiteral("[t]") + s + QStringLiteral("b = 2"));
        EXPECT_EQ(d->Value("a").AsInteger(), 1);
        EXPECT_EQ(d->Value("t").AsTable()->Value("b").AsInteger(), 2);
        // CR LF has to count as one break: counted as two, the lone "c" would be reported in row 5
        // instead of row 3.
        EXPECT_EQ(ErrorOf(QStringLiteral("a = 1") + s + QStringLiteral("b = 2") + s + QStringLiteral("c")),
                  "Unexpected end of line in row 3");
    }
}

TEST(TCParserDocument, LoneCarriageReturnIsALineBreak)
{
    // The editor shows a lone CR as a line break and hands it back as CR:
    // it ends a comment and a row as a LF does, and the row after it counts.
    TCDictionaryPtr d = ParseTOML(QStringLiteral("# old setting below\rx = 1 # one\r[t]\ry = 2\r"));
    EXPECT_EQ(d->Value("x").AsInteger(), 1);
    EXPECT_EQ(d->Value("t").AsTable()->Value("y").AsInteger(), 2);
    // Three kinds of break in one text: a lone CR that makes a blank first row, a CR LF, then
    // another lone CR. Each of the three keys must still get a row of its own.
    EXPECT_EQ(ParseTOML(QStringLiteral("\ra = 1\r\nb = 2\rc = 3"))->Count(), 3);
    // Multi-line strings get CR LF for it like for every line ending.
    EXPECT_EQ(ParseTOML(QStringLiteral("a = \"\"\"x\r\ny\rz\"\"\""))->Value("a").AsString(), "x\r\ny\r\nz");
    // Errors name the same rows as with LF.
    EXPECT_EQ(ErrorOf(QStringLiteral("a = 1\rb = 2\rc")), "Unexpected end of line in row 3");
    for (const char* doc : {"a = 'x\ny'", "a = 1\nb = 2\nx = = 1", "# c\n\n[t]\nk = \"v\nw\"", "a = [1,\n# c\n2,\n}"}) {
        const QString lf = QString::fromUtf8(doc);
        QString cr = lf;
        cr.replace(u'\n', u'\r');
        // Without this check the comparison below would also hold if both forms parsed without an
        // error.
        EXPECT_NE(ErrorOf(lf), "<no error>") << doc;
        EXPECT_EQ(ErrorOf(cr), ErrorOf(lf)) << doc;
    }
}

TEST(TCParserDocument, RowsAreTheRowsOfTheText)
{
    // Leading blank rows count, so a message names the row an editor shows.
    EXPECT_EQ(ErrorOf("\n\n  \na"), "Unexpected end of line in row 4");
    // A no-break space isn't skipped as blank space before a key; it becomes part of the key and
    // makes it illegal.
    EXPECT_EQ(ErrorOf(QStringLiteral("\u00A0a = 1")), "An illegal key was found on row 1");
    EXPECT_EQ(Parse("\n\n a = 1 \n\n\t\n")->Value("a").AsInteger(), 1);
}

TEST(TCParserDocument, ByteOrderMarkIsIgnored)
{
    TCDictionaryPtr d = ParseTOML(QStringLiteral("\uFEFFa = 1"));
    EXPECT_EQ(d->Value("a").AsInteger(), 1);
    // The literal is split because a hex escape takes in every hex digit that follows: written
    // together, "\xBFb" would be read as one escape that swallows the key's b.
    QByteArray bytes("\xEF\xBB\xBF" "b = 2");
    EXPECT_EQ(ParseTOML(bytes)->Value("b").AsInteger(), 2);
}

TEST(TCParserDocument, InvalidUtf8)
{
    // \xC3 opens a two-byte sequence, but \x28 is an ordinary '(' and can't continue it.
    EXPECT_THROW(ParseTOML(QByteArray("a = \"\xC3\x28\"")), TCException);
    try {
        ParseTOML(QByteArray("a = \"\xFF\""));
    } catch (const TCException& e) {
        EXPECT_EQ(e.Message(), "Invalid UTF-8");
    }
    // Text given as a QString can be invalid too: a high surrogate without its partner has no
    // UTF-8 form.
    EXPECT_EQ(ErrorOf(QString(QChar(0xD800)) + QStringLiteral("a = 1")), "Invalid UTF-8");
}

TEST(TCParserDocument, KeysKeepDocumentOrderAndCase)
{
    TCDictionaryPtr d = Parse("z = 1\nA = 2\na = 3\nm = 4");
    // Sorted keys would come out as A, a, m, z, so this list proves that the order of the document
    // is kept.
    EXPECT_EQ(d->Keys(), (QStringList{"z", "A", "a", "m"}));
    EXPECT_EQ(d->Value("A").AsInteger(), 2);
    EXPECT_EQ(d->Value("a").AsInteger(), 3);
}

TEST(TCParserDocument, Errors)
{
    // Rows and columns count from 1: in "[a] x" the x is column 5. Text is compared whole, so a
    // change to a message's wording, spacing or punctuation must be made here too. For "[a" the
    // character found is a line break although the text has none, so the end of the text is
    // reported as the end of a row. The duplicate cases fix which tables stay open: one made by a
    // dotted key can't be reopened by its own header, and inline tables and arrays written as
    // values can't be extended later.
    const ErrorCase cases[] = {
        {"\n\na", "Unexpected end of line in row 3"},
        {"[a] x", "Illegal character on row 1, column 5"},
        {"a = 1 2", "Illegal character on row 1, column 7"},
        {"a =", "Illegal value on row 1"},
        {"a", "Unexpected end of line in row 1"},
        {"a : 1", "Error on row 1, column 3: Expected '=' but found ':'"},
        {"[a", "Error on row 1, column 3: Expected ']' but found '\n'"},
        {"[[a] ]", "Error on row 1, column 5: Expected ']' but found ' '"},
        {"[]", "An illegal key was found on row 1"},
        {"[[]]", "An illegal key was found on row 1"},
        {"[", "Unexpected end of line in row 1"},
        {"[a]\n[a]", "Duplicate key 'a' on row 2"},
        {"[a]\n[a.b]\n[a]", "Duplicate key 'a' on row 3"},
        {"[x]\ny.z = 1\n[x.y]", "Duplicate key 'y' on row 3"},
        {"a.b = 1\n[a]", "Duplicate key 'a' on row 2"},
        {"[[a]]\n[a]", "Duplicate key 'a' on row 2"},
        {"[a]\n[[a]]", "Duplicate key 'a' on row 2"},
        {"a = [1]\n[[a]]", "Duplicate key 'a' on row 2"},
        {"a = []\n[a.b]", "Duplicate key 'a' on row 2"},
        {"a = {x = 1}\na.y = 2", "Cannot add to the inline table referenced by 'a' on row 2"},
        {"a = {x = 1}\n[a]", "Duplicate key 'a' on row 2"},
        {"t = { inner = { a = 1 }, inner.b = 2 }", "Cannot add to the inline table referenced by 'inner' on row 1"},
        {"t = { a = { x = 1 } }\nt.a.y = 2", "Cannot add to the inline table referenced by 't' on row 2"},
        {"a = [{x = 1}]\n[a.y]", "Duplicate key 'a' on row 2"},
        {"a = [{x = 1}]\n[[a]]", "Duplicate key 'a' on row 2"},
        {"a = [{x = 1}]\n[[a.y]]", "Duplicate key 'a' on row 2"},
        {"a = 1\na.b = 2", "They key 'a' is not a table"},
        {"a = 1\na = 2", "Duplicate key 'a' on row 2"},
        {"a b = 1", "An illegal key was found on row 1"},
        {"\"a\"b = 1", "An illegal key was found on row 1"},
        {"a\"b\" = 1", "Invalid quoting on row 1"},
        {"\"a\" \"b\" = 1", "Invalid quoting on row 1"},
        {"\"\"\"a\"\"\" = 1", "Multiline keys are not allowed on row  1"},
        {"\xC3\xA9 = 1", "An illegal key was found on row 1"},
        {"a = 1 # x\x01", "Illegal character on row 1, column 10"},
        {"a = \"\"\"x\ny\"\"\"\nb = 1\nc", "Unexpected end of line in row 4"},
        {"a.", "Unexpected end of line in row 1"},
        {"a = 1\n[b]\nc = 2\n[b]", "Duplicate key 'b' on row 4"},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(ErrorOf(QString::fromUtf8(c.doc)), QString::fromUtf8(c.message)) << c.doc;
}

TEST(TCParserDocument, NonAsciiAfterBareKeyReportsItsFirstByte)
{
    // The parser reports bytes, not characters: é is C3 A9 in UTF-8, and the message shows the
    // first byte as the character U+00C3. The key "ab" has been read by then, so the complaint is
    // about the missing '=' and not about an illegal key.
    EXPECT_EQ(ErrorOf(QStringLiteral("ab\u00E9 = 1")), QStringLiteral("Error on row 1, column 3: Expected '=' but found '")
                                                          + QChar(0xC3) + QStringLiteral("'"));
    EXPECT_EQ(Parse("\"\xC3\xA9\" = 1")->Value(QStringLiteral("\u00E9")).AsInteger(), 1);
}

TEST(TCParserDocument, AcceptedStructures)
{
    EXPECT_NO_THROW(Parse("[a] # note"));
    EXPECT_EQ(Parse("a = 1#c")->Value("a").AsInteger(), 1);
    // The header [a.b] makes a only on the way to b, so a later [a] may still define it, once.
    EXPECT_NO_THROW(Parse("[a.b]\n[a]"));
    // The header [x.y] would be refused here as a duplicate, but a new table below y is allowed.
    EXPECT_NO_THROW(Parse("[x]\ny.z = 1\n[x.y.w]"));
    EXPECT_NO_THROW(Parse("a = 1 # tab\there"));

    // A second [[a]] appends an element, and [a.b] then goes into the newest one, so b is looked
    // for in arr[1].
    TCDictionaryPtr d = Parse("[[a]]\nx = 1\n[[a]]\nx = 2\n[a.b]\ny = 3");
    // This refers into the tree held by d. Since d is given another tree below, arr must not be
    // used after that.
    const TCArray& arr = *d->Value("a").AsArray();
    ASSERT_EQ(arr.size(), 2u);
    EXPECT_EQ(arr[0].AsTable()->Value("x").AsInteger(), 1);
    EXPECT_EQ(arr[1].AsTable()->Value("b").AsTable()->Value("y").AsInteger(), 3);

    // Dotted keys inside one inline table may share a table they made.
    d = Parse("t = { a.x = 1, a.y = 2 }");
    TCDictionaryPtr a = d->Value("t").AsTable()->Value("a").AsTable();
    // A table made by dotted keys isn't marked inline even inside an inline table, and that is
    // what lets a.y join a.x. Written as a = { x = 1 }, it would be closed to further keys.
    EXPECT_FALSE(a->IsInline());
    EXPECT_EQ(a->Value("y").AsInteger(), 2);

    // An empty quoted key is a key like any other, in headers too.
    d = Parse("['']\nx = 1\n[\"\".y]\nz = 2");
    EXPECT_EQ(d->Value("").AsTable()->Value("x").AsInteger(), 1);
    EXPECT_EQ(d->Value("").AsTable()->Value("y").AsTable()->Value("z").AsInteger(), 2);
    // The second header passes through the last element of the outer array and makes a new array
    // inside it, so the outer one keeps a single element.
    d = Parse("[['']]\nw = 3\n[[''.'']]\nv = 4");
    const TCArray& empties = *d->Value("").AsArray();
    ASSERT_EQ(empties.size(), 1u);
    EXPECT_EQ(empties[0].AsTable()->Value("w").AsInteger(), 3);
    EXPECT_EQ(empties[0].AsTable()->Value("").AsArray()->at(0).AsTable()->Value("v").AsInteger(), 4);

    // Blanks around a dot are dropped, and a dot inside quotes belongs to the name. A bare key, a
    // blank and a quoted key read as the path a.b, while a"b" without the blank is refused for its
    // quoting.
    d = Parse("\"\" = 1\na \"b\" = 2\n 'q.r' . s = 3");
    EXPECT_EQ(d->Value("").AsInteger(), 1);
    EXPECT_EQ(d->Value("a").AsTable()->Value("b").AsInteger(), 2);
    EXPECT_EQ(d->Value("q.r").AsTable()->Value("s").AsInteger(), 3);
}

TEST(TCParserDocument, RowsCountMultiLineValues)
{
    // The string takes up rows 1 and 2, so b is in row 3. A reader that forgot the breaks inside
    // values would name row 2.
    EXPECT_EQ(ErrorOf("a = \"\"\"x\ny\"\"\"\nb = ?"), "Illegal value on row 3");
    EXPECT_EQ(ErrorOf("a = [\n1,\n2]\nb = ?"), "Illegal value on row 4");
    EXPECT_EQ(ErrorOf("a = [\n1,\n,]"), "Illegal character on row 3, column 1");
}

// ---------------------------------------------------------------------------
// Values

TEST(TCParserValues, Strings)
{
    // A raw line break in a multi-line string becomes CR LF, while the escape \n stays a single
    // LF. A break directly after the opening quotes is dropped. Of four or five closing quotes the
    // last three end the string and the others belong to it, so """a"""" gives a". A backslash at
    // the end of a row removes the break and the blanks after it, also in a single-line string,
    // but a blank before the backslash stays: "a \" followed by "  x" gives "a x".
    struct Case {
        const char* value;
        QString expected;
    } cases[] = {
        {"\"\"", ""},
        {"\"\"\"\"\"\"", ""},
        {"\"\"\"\nabc\n\"\"\"", "abc\r\n"},
        {"\"\"\"a\"\"\"\"", "a\""},
        {"\"\"\"a\"\"\"\"\"", "a\"\""},
        {"'''a''''", "a'"},
        {"'''a'''''", "a''"},
        {"'''\nx\n'''", "x\r\n"},
        {"\"\"\"a \\\n\n  x\"\"\"", "a x"},
        {"\"a\\\n   b\"", "ab"},
        {"\"\\u00E9\"", QStringLiteral("\u00E9")},
        {"\"\\U0010FFFF\"", QString::fromUcs4(U"\U0010FFFF")},
        {"\"\\b\\t\\n\\f\\r\\\"\\\\\"", "\b\t\n\f\r\"\\"},
        {"'C:\\temp'", "C:\\temp"},
        {"\"a\tb\"", "a\tb"},
        {"'a\tb'", "a\tb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueOf(c.value).AsString(), c.expected) << c.value;
}

TEST(TCParserValues, StringErrors)
{
    // For a bad escape the column is that of the character that doesn't fit: in v = "a\qb" the
    // quote is column 5, the backslash 7 and the q 8. Six closing quotes are one too many, since
    // at most two can belong to the text; the sixth is column 14. U+110000 lies past the last code
    // point and U+D800 is a surrogate, so neither can be written as an escape. The DEL character
    // is refused in both kinds of string, though a tab is accepted.
    const ErrorCase cases[] = {
        {"v = \"\"\"a\"\"\"\"\"\"", "Illegal character on row 1, column 14"},
        {"v = \"a\\qb\"", "Illegal character on row 1, column 8"},
        {"v = \"a\\ b\"", "Illegal character on row 1, column 8"},
        {"v = \"\\U00110000\"", "Invalid Unicode sequence on row 1"},
        {"v = \"\\uD800\"", "Invalid Unicode sequence on row 1"},
        {"v = \"\\u00G9\"", "Illegal character on row 1, column 10"},
        {"v = \"\\u12\"", "Illegal character on row 1, column 10"},
        {"v = \"a\x7F\"", "Illegal character on row 1, column 7"},
        {"v = 'a\x7F'", "Illegal character on row 1, column 7"},
        {"v = \"abc", "Data has ended unexpectedly on row 1"},
        {"v = \"abc\nx\"", "Data has ended unexpectedly on row 1"},
        {"v = 'abc\nx'", "Data has ended unexpectedly on row 1"},
        {"v = \"\"\"abc\n", "Data has ended unexpectedly on row 2"},
        {"v = '''abc\nd", "Unexpected end of line in row 3"},
        {"v = \"\\u00", "Data has ended unexpectedly on row 1"},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(ErrorOf(QString::fromUtf8(c.doc)), QString::fromUtf8(c.message)) << c.doc;
}

TEST(TCParserValues, Integers)
{
    // The limit applies to the value and not to the number of digits, so 22 hex digits with
    // leading zeros still give 1. The expected 0755 is a C++ octal literal, 493 in decimal.
    // INT64_MIN needs care in the reader, because its magnitude is one more than INT64_MAX and
    // can't be held as a positive qint64 before the sign is applied.
    struct Case {
        const char* value;
        qint64 expected;
    } cases[] = {
        {"0", 0},
        {"+0", 0},
        {"-0", 0},
        {"1_000", 1000},
        {"-17", -17},
        {"0xDEAD_beef", 0xDEADBEEF},
        {"0o755", 0755},
        {"0b1101", 13},
        {"0x00ff", 255},
        {"0x7FFF_FFFF_FFFF_FFFF", INT64_MAX},
        {"0x0000000000000000000001", 1},
        {"0o777777777777777777777", INT64_MAX},
        {"0b0111111111111111111111111111111111111111111111111111111111111111", INT64_MAX},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const Case& c : cases) {
        TCValue v = ValueOf(c.value);
        // Stops the test when the kind is wrong, before the value is read as an integer.
        ASSERT_TRUE(v.IsInteger()) << c.value;
        EXPECT_EQ(v.AsInteger(), c.expected) << c.value;
    }
}

TEST(TCParserValues, Floats)
{
    // The comparison is exact, so the reader must round to the same double as the compiler does
    // for the literal. Exponents may have leading zeros and underscores: -2E+0_0_7 is -2e7.
    struct Case {
        const char* value;
        double expected;
    } cases[] = {
        {"1.5", 1.5}, {"1e10", 1e10}, {"1E-2", 0.01}, {"-0.0", -0.0}, {"1e00", 1.0},
        {"1e0_5", 1e5}, {"1e06", 1e6}, {"1e001", 10.0}, {"1.0985892871406833e-05", 1.0985892871406833e-05},
        {"-2E+0_0_7", -2e7}, {"3.141_5", 3.1415}, {"+2.5e+3", 2500.0}, {"0.1", 0.1}, {"0e0", 0.0},
    };
    for (const Case& c : cases) {
        TCValue v = ValueOf(c.value);
        ASSERT_TRUE(v.IsDouble()) << c.value;
        EXPECT_EQ(v.AsDouble(), c.expected) << c.value;
    }
    // The comparison above can't tell -0.0 from 0.0, which are equal, so the sign is checked on
    // its own.
    EXPECT_TRUE(std::signbit(ValueOf("-0.0").AsDouble()));
    EXPECT_EQ(ValueOf("inf").AsDouble(), INFINITY);
    EXPECT_EQ(ValueOf("+inf").AsDouble(), INFINITY);
    EXPECT_EQ(ValueOf("-inf").AsDouble(), -INFINITY);
    // NaN is unequal even to itself, so it has to be tested with isnan.
    EXPECT_TRUE(std::isnan(ValueOf("nan").AsDouble()));
    EXPECT_TRUE(std::isnan(ValueOf("+nan").AsDouble()));
    EXPECT_TRUE(std::signbit(ValueOf("-nan").AsDouble()));
    // A float too large for a double becomes infinity, whereas an integer out of range is an
    // error.
    EXPECT_EQ(ValueOf("1e400").AsDouble(), INFINITY);
}

TEST(TCParserValues, NumberErrors)
{
    const char* underscore = "An underscore cannot be the first or last number character in row 1";
    // An underscore after a digit is judged by the underscore rule, but where the first digit of a
    // fraction or exponent is due it is just an illegal character: 1_.5 gives the first message,
    // 1._5 the second, at column 7. In 012 the 0 is already a whole number, so the 1 in column 6
    // is what gets refused. Hex values with the top bit set are out of range and don't wrap to
    // negative numbers.
    const ErrorCase cases[] = {
        {"v = 1__000", underscore},
        {"v = 1_", underscore},
        {"v = 0x_1", underscore},
        {"v = 0x1_", underscore},
        {"v = 1_.5", underscore},
        {"v = 1_e5", underscore},
        {"v = 1.5_", underscore},
        {"v = _1", "Illegal value on row 1"},
        {"v = +01", "Illegal value on row 1"},
        {"v = 012", "Illegal character on row 1, column 6"},
        {"v = 0X1F", "Illegal character on row 1, column 6"},
        {"v = 0x", "Illegal character on row 1, column 7"},
        {"v = 1e0__6", underscore},
        {"v = 1e06_", underscore},
        {"v = 1.", "Illegal character on row 1, column 7"},
        {"v = 1._5", "Illegal character on row 1, column 7"},
        {"v = 1e", "Illegal character on row 1, column 7"},
        {"v = 1e+", "Illegal character on row 1, column 8"},
        {"v = 1e_5", "Illegal character on row 1, column 7"},
        {"v = .5", "Illegal value on row 1"},
        {"v = Inf", "Illegal value on row 1"},
        {"v = NaN", "Illegal value on row 1"},
        {"v = 9223372036854775808", "Integer is out of range on row 1"},
        {"v = 0xFFFFFFFFFFFFFFFF", "Integer is out of range on row 1"},
        {"v = 0x8000000000000000", "Integer is out of range on row 1"},
        {"v = 0o1000000000000000000000", "Integer is out of range on row 1"},
        {"v = 0b1000000000000000000000000000000000000000000000000000000000000000", "Integer is out of range on row 1"},
        {"v = -9223372036854775809", "Integer is out of range on row 1"},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(ErrorOf(QString::fromUtf8(c.doc)), QString::fromUtf8(c.message)) << c.doc;
}

TEST(TCParserValues, Booleans)
{
    EXPECT_TRUE(ValueOf("true").AsBoolean());
    EXPECT_FALSE(ValueOf("false").AsBoolean());
    // The word true fills columns 5 to 8, so the error points at the i behind it.
    EXPECT_EQ(ErrorOf("v = trueish"), "Illegal character on row 1, column 9");
    EXPECT_EQ(ErrorOf("v = True"), "Illegal value on row 1");
}

TEST(TCParserValues, Arrays)
{
    EXPECT_TRUE(ValueOf("[]").AsArray()->empty());
    EXPECT_TRUE(ValueOf("[ ]").AsArray()->empty());
    EXPECT_EQ(ValueOf("[1, 2,]").AsArray()->size(), 2u);
    // Elements of different kinds may share an array, and line breaks and comments may stand
    // between them.
    TCArrayPtr a = ValueOf("[\n  1, # one\n  'two', # two\n  [3, 4.5], {x = 1}\n]").AsArray();
    ASSERT_EQ(a->size(), 4u);
    EXPECT_EQ(a->at(1).AsString(), "two");
    EXPECT_EQ(a->at(2).AsArray()->at(1).AsDouble(), 4.5);
    EXPECT_TRUE(a->at(3).IsInlineTable());

    // A comma may follow the last element but can't stand first or be doubled. An array left open
    // in a one-row text is reported on row 2, past the end of that row.
    const ErrorCase cases[] = {
        {"v = [,1]", "Illegal character on row 1, column 6"},
        {"v = [1,,2]", "Illegal character on row 1, column 8"},
        {"v = [1 2]", "Illegal character on row 1, column 8"},
        {"v = [1,", "Data has ended unexpectedly on row 2"},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(ErrorOf(QString::fromUtf8(c.doc)), QString::fromUtf8(c.message)) << c.doc;
}

TEST(TCParserValues, InlineTables)
{
    EXPECT_EQ(ValueOf("{}").AsTable()->Count(), 0);
    EXPECT_EQ(ValueOf("{ }").AsTable()->Count(), 0);
    // The line break is allowed because it is inside the array; directly between the entries of
    // the inline table it would be an error, as a case below shows.
    TCDictionaryPtr t = ValueOf("{ a = 1, b = { c = [1,\n2] } }").AsTable();
    EXPECT_EQ(t->Value("b").AsTable()->Value("c").AsArray()->size(), 2u);

    // Unlike in an array, a comma must be followed by another key, so the closing brace after it
    // is reported as an illegal key.
    const ErrorCase cases[] = {
        {"v = {a = 1,}", "An illegal key was found on row 1"},
        {"v = {a = 1, a = 2}", "Duplicate key 'a' on row 1"},
        {"v = {a = 1,\nb = 2}", "Unexpected end of line in row 1"},
        {"v = {a = 1\n}", "Illegal character on row 1, column 11"},
        {"v = {a = 1 b = 2}", "Illegal character on row 1, column 12"},
    };
    for (const ErrorCase& c : cases)
        EXPECT_EQ(ErrorOf(QString::fromUtf8(c.doc)), QString::fromUtf8(c.message)) << c.doc;
}

TEST(TCParserValues, DeepNestingIsRefused)
{
    // A reader that calls itself for each bracket would use up the stack at this depth, which ends
    // the process instead of raising an exception.
    const QString deep = QStringLiteral("v = ") + QString(100000, QLatin1Char('['));
    EXPECT_THROW(ParseTOML(deep), TCException);
    const QString ok = QStringLiteral("v = ") + QString(100, QLatin1Char('[')) + QString(100, QLatin1Char(']'));
    EXPECT_NO_THROW(ParseTOML(ok));
}

TEST(TCParserValues, ReusedParserStartsAfresh)
{
    // A failed parse (too deep, or half a document) leaves nothing behind
    // for the next document read by the same parser.
    TCParser parser;
    const QString tooDeep = QStringLiteral("v = ") + QString(TCParser::MaxNesting + 1, QLatin1Char('['));
    EXPECT_THROW(parser.Parse(tooDeep), TCException);
    // Exactly MaxNesting levels are still accepted. This also fails if the refused parse before it
    // left its depth count raised.
    const QString deepest = QStringLiteral("v = ") + QString(TCParser::MaxNesting, QLatin1Char('['))
        + QString(TCParser::MaxNesting, QLatin1Char(']'));
    EXPECT_NO_THROW(parser.Parse(deepest));
    const QString doc = QStringLiteral("[a]\nx = 1\n[[b]]\nc.d = 2");
    // If tables of an earlier round were kept, the header [a] would be a duplicate in the next
    // one.
    for (int round = 0; round < 3; ++round) {
        TCDictionaryPtr d = parser.Parse(doc);
        EXPECT_EQ(d->Value("a").AsTable()->Value("x").AsInteger(), 1);
    }
    // Fails on its second row, when a has already been made; the parse after it must not find that
    // table.
    EXPECT_THROW(parser.Parse(QStringLiteral("[a]\n[a]")), TCException);
    EXPECT_NO_THROW(parser.Parse(doc));
}

TEST(TCParserValues, PathologicalInputsEndQuickly)
{
    // Long runs of the same byte in each reader stay linear.
    const QString quotes = QStringLiteral("v = \"\"\"") + QString(200000, QLatin1Char('a'));
    EXPECT_THROW(ParseTOML(quotes), TCException);
    QString manyKeys;
    // Both %1 marks in the text are replaced by i, so every header is new. Looking up each one by
    // a walk over all earlier keys would make the total cost quadratic.
    for (int i = 0; i < 20000; ++i)
        manyKeys += QStringLiteral("[t%1]\nk = %1\n").arg(i);
    EXPECT_EQ(ParseTOML(manyKeys)->Count(), 20000);
}

TEST(TCParserValues, MangledDocumentsFailCleanly)
{
    // Every prefix and many random edits of a rich document either read or
    // raise TCException; nothing else escapes and nothing reads out of bounds.
    const QByteArray doc =
        "# c\n[a.b]\nx = \"s\\u00E9\\t\"\ny = '''\nl\n'''\nz = [1, 2.5e3, 0x1F, true, 1979-05-27T07:32:00Z, 07:32:00]\n"
        "w = { p = \"\"\"q\"\"\", r = [ {s = 1} ] }\n[[arr]]\nk = -inf\n[arr.sub]\nm = 1_000\n";
    // The unedited text has to parse; otherwise the edits below would start from a document that
    // is already refused.
    ASSERT_NO_THROW(ParseTOML(doc));
    // The upper bound is included, so the last pass reads the whole document. Shorter prefixes end
    // in the middle of escapes, numbers, strings and headers.
    for (qsizetype n = 0; n <= doc.size(); ++n) {
        try {
            ParseTOML(doc.left(n));
        } catch (const TCException&) {
        }
    }
    // The seed is fixed, so each run makes the same edits and a failure can be repeated.
    quint32 seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a short cycle, so they are dropped before
        // the remainders are taken.
        return seed >> 8;
    };
    // Besides TOML's own signs this holds control characters and the two bytes of é, which are
    // invalid UTF-8 when they land apart.
    const char alphabet[] = "[]{}\"'=.,#\\\n \t0123456789abcxyzeE+-_:TZ\x01\x7f\xc3\xa9";
    for (int round = 0; round < 3000; ++round) {
        QByteArray m = doc;
        const int edits = 1 + int(next() % 4);
        for (int e = 0; e < edits; ++e) {
            // A round removes at most four bytes, so the size never reaches zero here.
            const qsizetype at = qsizetype(next() % quint32(m.size()));
            // The subtraction leaves out the NUL that ends the literal.
            const char c = alphabet[next() % (sizeof alphabet - 1)];
            switch (next() % 3) {
            case 0: m[at] = c; break;
            case 1: m.insert(at, c); break;
            default: m.remove(at, 1); break;
            }
        }
        try {
            ParseTOML(m);
        } catch (const TCException&) {
        }
    }
}

TEST(TCParserDocument, VeryDeepKeysAreReadAndFreed)
{
    // Makes a key of 200001 parts, and so a chain of 200000 tables with the number at its end.
    QString key = QStringLiteral("k");
    for (int i = 0; i < 200000; ++i)
        key += QStringLiteral(".k");
    TCDictionaryPtr d = ParseTOML(key + QStringLiteral(" = 1"));
    EXPECT_EQ(d->Count(), 1);
    // Frees the chain at this point. A destructor that called itself for each level could run out
    // of stack here even though the parse went well.
    d.reset();
    QString headers;
    // Header number i has i + 1 parts and goes through the last element of each array made before
    // it, so every header adds one more level.
    for (int i = 0; i < 300; ++i) {
        headers += QStringLiteral("[[a");
        for (int j = 0; j < i; ++j)
            headers += QStringLiteral(".a");
        headers += QStringLiteral("]]\n");
    }
    EXPECT_NO_THROW(ParseTOML(headers));
}
