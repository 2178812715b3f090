/*
 * Tests the SQL formatter from its tokens up to the meaning of its output. Tables of cases pin
 * down Tokenize, Merge, Format and Minify: text becomes tokens, neighbouring keywords join into
 * phrases, and the result is written as an indented layout or on one line. Warning,
 * StatementCount, LimitReached and Cancelled describe the latest run of a formatter, so they are
 * read after the call they belong to. The last two tests need no expected text; they compare input
 * and output, once through SQLite and once by tokenizing both again.
 */
#include "tools/database/SqlFormatter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

namespace {

// Tokens as "kind:text", with a leading "_" when a space came before.
QString Render(const QList<SqlToken>& tokens)
{
    // The kind is printed as its bare number, so the expected strings depend on the numeric values
    // of the SqlToken kinds. Renumbering those breaks the cases without any change in behaviour.
    QStringList parts;
    for (const SqlToken& t : tokens)
        parts << (t.SpaceBefore ? QStringLiteral("_") : QString()) + QString::number(t.Kind) + QLatin1Char(':')
                     + t.Text().toString();
    return parts.join(QLatin1Char('|'));
}

QString Lines(std::initializer_list<const char*> lines)
{
    // The lines are joined without a trailing newline, as the formatter's output ends without one.
    QStringList out;
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    return out.join(QLatin1Char('\n'));
}

// Holds two statements: a query with a common table expression, CASE, a join and a subquery, then
// an update with a named parameter. The layout test and the one-line test share it, so an edit
// here changes both expected results.
const QString kSample = QStringLiteral(
    "with recent as (select id, customer_id, total, created_at from orders where created_at > '2026-01-01' and "
    "status in ('paid','shipped')) select c.name, count(*) as order_count, sum(r.total) as revenue, case when "
    "sum(r.total) > 1000 then 'vip' else 'regular' end as tier from customers c left join recent r on "
    "r.customer_id = c.id and r.total > 0 where c.active = 1 and (c.country = 'US' or c.country = 'CA') and c.id "
    "not in (select customer_id from blocked) group by c.name having count(*) > 1 order by revenue desc, c.name "
    "limit 20; update customers set last_seen = now(), visits = visits + 1 where id = :id;");

} // namespace

struct TokenCase {
    const char* input;
    // Kinds as they appear in the cases: 0 word, 1 string, 2 quoted name, 3 number, 4 operator, 5
    // and 6 parentheses, 7 comma, 8 semicolon, 9 dot, 10 line comment, 11 block comment, 12
    // parameter. The text follows the first colon, so 12::b is the parameter :b and 4::: is the
    // operator ::.
    const char* tokens;
    const char* warning;
};

class SqlTokenizeTest : public ::testing::TestWithParam<TokenCase> {};

TEST_P(SqlTokenizeTest, Tokens)
{
    const TokenCase& c = GetParam();
    SqlFormatter f;
    const QString text = QString::fromUtf8(c.input);
    EXPECT_EQ(Render(f.Tokenize(text)), QString::fromUtf8(c.tokens)) << c.input;
    // Warning reports on the text just tokenized, so it is read second.
    EXPECT_EQ(f.Warning(), QString::fromUtf8(c.warning));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlTokenizeTest,
    ::testing::Values(
        TokenCase{"", "", ""}, TokenCase{" \t\r\n", "", ""},
        TokenCase{" SELECT", "_0:SELECT", ""}, TokenCase{"a+b", "0:a|4:+|0:b", ""},
        TokenCase{"a -- note\nb", "0:a|_10:-- note|_0:b", ""},
        TokenCase{"/* a */x", "11:/* a */|0:x", ""},
        TokenCase{"/*/ x", "11:/*/ x", "A comment is not closed."},
        TokenCase{"'it''s'", "1:'it''s'", ""},
        TokenCase{"'a\\'b'", "1:'a\\'|0:b|1:'", "A quoted string or name is not closed."},
        TokenCase{"\"a\"\"b\" `c`", "2:\"a\"\"b\"|_2:`c`", ""},
        TokenCase{"[x] [a  b] [a -- b\r\n\"]x", "2:[x]|_2:[a  b]|_2:[a -- b\r\n\"]|0:x", ""},
        TokenCase{"a[1] [x", "0:a|2:[1]|_4:[|0:x", ""},
        TokenCase{"1.5e-3 2E+10 12abc", "3:1.5e-3|_3:2E+10|_3:12abc", ""},
        TokenCase{"0x1e-5", "3:0x1e|4:-|3:5", ""}, TokenCase{"0X1E+5", "3:0X1E|4:+|3:5", ""},
        TokenCase{"1..2", "3:1..2", ""}, TokenCase{"1_000", "3:1|0:_000", ""},
        TokenCase{"#tmp x$y \xC3\xA9t\xC3\xA9", "0:#tmp|_0:x$y|_0:\xC3\xA9t\xC3\xA9", ""},
        TokenCase{"a#b", "0:a|0:#b", ""}, TokenCase{"$x", "12:$x", ""},
        TokenCase{"x::int", "0:x|4:::|0:int", ""}, TokenCase{":1", "12::1", ""},
        TokenCase{"a:b", "0:a|12::b", ""}, TokenCase{"$12ab", "12:$12ab", ""},
        // Every parameter form SQLite reads as one stays one token.
        TokenCase{"?1+?23 ?", "12:?1|4:+|12:?23|_12:?", ""},
        TokenCase{"$a::b(c) $a(b c) $::x", "12:$a::b(c)|_12:$a|5:(|0:b|_0:c|6:)|_12:$::x", ""},
        TokenCase{":a$b @x1 :\xC3\xA9", "12::a$b|_12:@x1|_12::\xC3\xA9", ""},
        TokenCase{"x:::p :: :", "0:x|4:::|12::p|_4:::|_4::", ""},
        TokenCase{"$ @", "4:$|_4:@", ""},
        TokenCase{"??", "12:?|12:?", ""}, TokenCase{"@p1 @@ROWCOUNT", "12:@p1|_12:@@ROWCOUNT", ""},
        TokenCase{"a<>=b", "0:a|4:<>=|0:b", ""}, TokenCase{"a<=>=b", "0:a|4:<=>|4:=|0:b", ""},
        TokenCase{"=--c", "4:=|10:--c", ""}, TokenCase{"*/*c*/", "4:*|11:/*c*/", ""},
        TokenCase{"a\fb", "0:a|4:\f|0:b", ""},
        TokenCase{"a\xC2\xA0" "b", "0:a\xC2\xA0" "b", ""},
        TokenCase{"(),;.", "5:(|6:)|7:,|8:;|9:.", ""},
        TokenCase{"x\xF0\x9F\x98\x80y", "0:x\xF0\x9F\x98\x80y", ""}));

// Words merge only across whitespace: a comment in between, or a quoted name in place of the
// second word, leaves GROUP a token of its own. The longest phrase wins, so left outer join
// becomes one token, while drop table if exists gives two phrases. COUNT is a keyword and a
// function only when the very next token is an opening parenthesis. EXISTS is a keyword either way
// and gains just the function flag there.
TEST(SqlMergeTest, PhrasesAndFlags)
{
    SqlFormatter f;
    struct Case {
        const char* input;
        const char* expected; // Upper, with K (keyword) and F (function) flags
    } cases[] = {
        {"group   \n by", "GROUP BY:K"},
        {"GROUP /* c */ BY", "GROUP:K||BY:K"},
        {"left outer join", "LEFT OUTER JOIN:K"},
        {"on duplicate key update", "ON DUPLICATE KEY UPDATE:K"},
        {"is not null", "IS NOT NULL:K"},
        {"drop table if exists t", "DROP TABLE:K|IF EXISTS:K|T:"},
        {"order", "ORDER:K"},
        {"count(x)", "COUNT:KF||X:|"},
        {"count (x)", "COUNT:KF||X:|"},
        {"count", "COUNT:"},
        {"count /**/ (", "COUNT:||"},
        {"exists (", "EXISTS:KF|"},
        {"exists", "EXISTS:K"},
        {"orders", "ORDERS:"},
        {"group \"by\"", "GROUP:K|"},
        {"stra\xC3\x9F" "e", "STRASSE:"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.input);
        QStringList parts;
        // Upper is empty for tokens that are not words, so a parenthesis or comment leaves an
        // empty part between the bars: count(x) gives COUNT:KF||X:|. Upper can also be longer than
        // the source, as the German sharp s becomes SS.
        for (const SqlToken& t : f.Merge(f.Tokenize(text)))
            parts << t.Upper + (t.Kind == SqlToken::KindWord ? QStringLiteral(":") : QString())
                         + (t.IsKeyword ? QStringLiteral("K") : QString()) + (t.IsFunction ? QStringLiteral("F") : QString());
        EXPECT_EQ(parts.join(QLatin1Char('|')), QString::fromUtf8(c.expected)) << c.input;
    }
    const QString merged = QStringLiteral(" Group\n  By");
    const QList<SqlToken> tokens = f.Merge(f.Tokenize(merged));
    ASSERT_EQ(tokens.size(), 1);
    // The phrase is rebuilt with a single space in place of the line break, keeps the letter case
    // it was typed in, and takes SpaceBefore from its first word.
    EXPECT_EQ(tokens[0].Text(), u"Group By");
    EXPECT_TRUE(tokens[0].SpaceBefore);
    EXPECT_TRUE(f.Merge({}).isEmpty());
}

struct FormatCase {
    const char* input;
    const char* output;
    // A semicolon ends a statement even when nothing stands before it, so ;; counts as two. Blank
    // text and text made of comments count as none. Text after the last semicolon counts as one
    // more, so select 1; select 2 gives two.
    qint64 statements;
};

class SqlFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SqlFormatTest, Layout)
{
    const FormatCase& c = GetParam();
    SqlFormatter f;
    // The last argument is the case mode, and 0 means upper-case keywords. Other names keep their
    // spelling: count(*) becomes COUNT(*), but f(x) stays as it is.
    EXPECT_EQ(f.Format(QString::fromUtf8(c.input), QStringLiteral("  "), 0), QString::fromUtf8(c.output)) << c.input;
    EXPECT_EQ(f.StatementCount(), c.statements) << c.input;
}

// Several words are laid out by position. The AND of BETWEEN stays on its line and the next AND
// starts a new one, also when BETWEEN sits in parentheses. UPDATE after FOR or DO starts no line.
// A parenthesis opens an indented block for a subquery or the columns of CREATE TABLE, but (1, 2)
// stays inline. A semicolon drops whatever is open, so after select (1; the next statement starts
// at the margin. A comment on the line of a semicolon stays there; one on a later line goes with
// the following statement.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlFormatTest,
    ::testing::Values(
        FormatCase{"", "", 0}, FormatCase{"  \n ", "", 0}, FormatCase{"-- only\n/* c */", "-- only\n/* c */", 0},
        FormatCase{"select 1; select 2", "SELECT\n  1;\n\nSELECT\n  2", 2},
        FormatCase{"select 1;", "SELECT\n  1;", 1}, FormatCase{";;", ";\n\n;", 2},
        FormatCase{"select a, b from t group by a, b", "SELECT\n  a,\n  b\nFROM t\nGROUP BY a, b", 1},
        FormatCase{"select distinct a from t", "SELECT DISTINCT\n  a\nFROM t", 1},
        FormatCase{"select top 10 a, b from t", "SELECT TOP 10\n  a,\n  b\nFROM t", 1},
        FormatCase{"select * from t", "SELECT\n  *\nFROM t", 1},
        FormatCase{"update t set a = 1, b = 2 where id = 3", "UPDATE t\nSET\n  a = 1,\n  b = 2\nWHERE id = 3", 1},
        FormatCase{"select 1 from t where a = 1 and b = 2 or c = 3",
                   "SELECT\n  1\nFROM t\nWHERE a = 1\n  AND b = 2\n  OR c = 3", 1},
        FormatCase{"select 1 from t where x between 1 and 5 and y = 2",
                   "SELECT\n  1\nFROM t\nWHERE x BETWEEN 1 AND 5\n  AND y = 2", 1},
        FormatCase{"select 1 from t where x not between 1 and 5 and y = 2",
                   "SELECT\n  1\nFROM t\nWHERE x NOT BETWEEN 1 AND 5\n  AND y = 2", 1},
        FormatCase{"select 1 from t where (x between 1 and 5) and y = 2",
                   "SELECT\n  1\nFROM t\nWHERE (x BETWEEN 1 AND 5)\n  AND y = 2", 1},
        FormatCase{"select 1 from a join b on a.id = b.id and a.x = b.x",
                   "SELECT\n  1\nFROM a\nJOIN b\n  ON a.id = b.id\n  AND a.x = b.x", 1},
        FormatCase{"select case when a then 1 when b then 2 else 3 end from t",
                   "SELECT\n  CASE\n    WHEN a THEN 1\n    WHEN b THEN 2\n    ELSE 3\n  END\nFROM t", 1},
        FormatCase{"insert into t select a from u on conflict (id) do update set x = 1",
                   "INSERT INTO t\nSELECT\n  a\nFROM u\nON CONFLICT (id) DO UPDATE\nSET\n  x = 1", 1},
        FormatCase{"select 1 from t where exists (select 1 from u)",
                   "SELECT\n  1\nFROM t\nWHERE EXISTS(\n  SELECT\n    1\n  FROM u\n)", 1},
        FormatCase{"create table t (id int primary key, name text)",
                   "CREATE TABLE t (\n  id INT PRIMARY KEY,\n  name TEXT\n)", 1},
        FormatCase{"select a -- note\nfrom t", "SELECT\n  a -- note\nFROM t", 1},
        FormatCase{"select a /* c */ from t", "SELECT\n  a /* c */\nFROM t", 1},
        FormatCase{"select 1 for update", "SELECT\n  1 FOR UPDATE", 1},
        FormatCase{"with a as (select 1), b as (select 2) select 3",
                   "WITH a AS (\n  SELECT\n    1\n),\nb AS (\n  SELECT\n    2\n)\nSELECT\n  3", 1},
        FormatCase{"select (1; select 2", "SELECT\n  (1;\n\nSELECT\n  2", 2},
        FormatCase{"select a)", "SELECT\n  a)", 1},
        FormatCase{"create table t (name varchar (20))", "CREATE TABLE t (\n  name VARCHAR (20)\n)", 1},
        FormatCase{"select a.b, t.*, x::int, count(*), f(x), f (x) from t",
                   "SELECT\n  a.b,\n  t.*,\n  x::INT,\n  COUNT(*),\n  f(x),\n  f (x)\nFROM t", 1},
        FormatCase{"select 1 where x in(1,2) and y = -1 and z = a - 1 and (-1) = arr[1]",
                   "SELECT\n  1\nWHERE x IN (1, 2)\n  AND y = -1\n  AND z = a - 1\n  AND (-1) = arr[1]", 1},
        FormatCase{"select N'x', X'0F', abc'x', y = [x]", "SELECT\n  N'x',\n  X'0F',\n  abc 'x',\n  y = [x]", 1},
        // A bracketed name is one name, however it is spelled inside.
        FormatCase{"select [from], [a  b]as[c -- d], f(x)[1] from [x\ry] where arr[1] = [select]",
                   "SELECT\n  [from],\n  [a  b] AS[c -- d],\n  f(x)[1]\nFROM [x\ry]\nWHERE arr[1] = [select]", 1},
        FormatCase{"select case when a then case when b then 1 end end",
                   "SELECT\n  CASE\n    WHEN a THEN CASE\n      WHEN b THEN 1\n    END\n  END", 1},
        FormatCase{"insert into t (a, b) values (1, 2), (3, 4)",
                   "INSERT INTO t (a, b)\nVALUES\n  (1, 2),\n  (3, 4)", 1},
        FormatCase{"select top (10) a from t", "SELECT TOP (10)\n  a\nFROM t", 1},
        FormatCase{"select - -1", "SELECT\n  - -1", 1},
        FormatCase{"select 'open", "SELECT\n  'open", 1},
        // A comment on the line of a ";" stays with its statement.
        FormatCase{"select 1; -- one\nselect 2; -- two", "SELECT\n  1; -- one\n\nSELECT\n  2; -- two", 2},
        FormatCase{"select 1; /* one */\nselect 2", "SELECT\n  1; /* one */\n\nSELECT\n  2", 2},
        FormatCase{"select 1;\n-- next\nselect 2", "SELECT\n  1;\n\n-- next\nSELECT\n  2", 2},
        FormatCase{"select 1; -- a\n-- b\nselect 2", "SELECT\n  1; -- a\n\n-- b\nSELECT\n  2", 2},
        FormatCase{"select 1; -- end", "SELECT\n  1; -- end", 1},
        // Parameters stay whole, and nothing glues into another token.
        FormatCase{"select ?1 + ?2, $p, :n, @a, ?, $a::b(c) from t where x = :1",
                   "SELECT\n  ?1 + ?2,\n  $p,\n  :n,\n  @a,\n  ?,\n  $a::b(c)\nFROM t\nWHERE x = :1", 1},
        FormatCase{"select x :: :p, 1 .5, ? 1, $a ::int, - -1",
                   "SELECT\n  x:: :p,\n  1 .5,\n  ? 1,\n  $a ::INT,\n  - -1", 1}));

TEST(SqlFormatTest, SampleGivesThirtyNineLines)
{
    SqlFormatter f;
    // The query takes 33 lines, the blank separator one and the update five, which makes 39. Lists
    // under SELECT and SET break at their commas, the ORDER BY list does not, and an OR inside
    // parentheses starts no line.
    const QString expected = Lines({
        "WITH recent AS (",
        "  SELECT",
        "    id,",
        "    customer_id,",
        "    total,",
        "    created_at",
        "  FROM orders",
        "  WHERE created_at > '2026-01-01'",
        "    AND status IN ('paid', 'shipped')",
        ")",
        "SELECT",
        "  c.name,",
        "  COUNT(*) AS order_count,",
        "  SUM(r.total) AS revenue,",
        "  CASE",
        "    WHEN SUM(r.total) > 1000 THEN 'vip'",
        "    ELSE 'regular'",
        "  END AS tier",
        "FROM customers c",
        "LEFT JOIN recent r",
        "  ON r.customer_id = c.id",
        "  AND r.total > 0",
        "WHERE c.active = 1",
        "  AND (c.country = 'US' OR c.country = 'CA')",
        "  AND c.id NOT IN (",
        "    SELECT",
        "      customer_id",
        "    FROM blocked",
        "  )",
        "GROUP BY c.name",
        "HAVING COUNT(*) > 1",
        "ORDER BY revenue DESC, c.name",
        "LIMIT 20;",
        "",
        "UPDATE customers",
        "SET",
        "  last_seen = NOW(),",
        "  visits = visits + 1",
        "WHERE id = :id;",
    });
    // A changed sample shows up here first, before the comparisons that depend on its text.
    EXPECT_EQ(kSample.size(), 608);
    const QString out = f.Format(kSample, QStringLiteral("  "), 0);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(out.split(QLatin1Char('\n')).size(), 39);
    EXPECT_EQ(f.StatementCount(), 2);
    EXPECT_EQ(f.Warning(), QString());
}

// A text of "[" without "]" is read once, not once per "[": each stays a
// character of its own.
TEST(SqlFormatTest, UnclosedBracketsAreReadOnce)
{
    // Searching for a ] from every [ to the end of the text would read about 200,000 × 200,000 /
    // 2, or 20 billion characters. A test that suddenly takes very long therefore points to a
    // repeated search, even if its counts still match.
    const QString text = QString(200000, QLatin1Char('[')) + QStringLiteral(" x");
    SqlFormatter f;
    EXPECT_EQ(f.Minify(text, 0).count(QLatin1Char('[')), 200000);
    EXPECT_EQ(f.Format(text, QStringLiteral("  "), 0).count(QLatin1Char('[')), 200000);
    EXPECT_EQ(f.Warning(), QString());
}

TEST(SqlFormatTest, UnitsCaseModesAndWarnings)
{
    SqlFormatter f;
    // The parenthesis sits one unit deep as an item of the select list, the inner SELECT two units
    // deep, and its own item three.
    EXPECT_EQ(f.Format(QStringLiteral("select (select 1)"), QStringLiteral("\t"), 0),
              QStringLiteral("SELECT\n\t(\n\t\tSELECT\n\t\t\t1\n\t)"));
    // Mode 1 lowers keywords and known functions, so Count becomes count. Mode 2 leaves them as
    // typed and changes only the layout.
    EXPECT_EQ(f.Format(QStringLiteral("SELECT Count(x) FROM t"), QStringLiteral("    "), 1),
              QStringLiteral("select\n    count(x)\nfrom t"));
    EXPECT_EQ(f.Format(QStringLiteral("SeLeCt a FrOm t"), QStringLiteral("  "), 2),
              QStringLiteral("SeLeCt\n  a\nFrOm t"));
    f.Format(QStringLiteral("select /* open"), QStringLiteral("  "), 0);
    EXPECT_EQ(f.Warning(), QStringLiteral("A comment is not closed."));
    // The same formatter runs again, which shows that the warning of the earlier text is cleared
    // and the statement count starts over.
    f.Format(QStringLiteral("select 1"), QStringLiteral("  "), 0);
    EXPECT_EQ(f.Warning(), QString());
    EXPECT_EQ(f.StatementCount(), 1);
}

TEST(SqlFormatTest, OutputLimitStopsDeepNesting)
{
    QString deep;
    for (int i = 0; i < 2000; ++i)
        deep += QStringLiteral("(select ");
    SqlFormatter f;
    // Each level adds two units of four spaces, so the 2000 levels pass 100,000 characters after
    // little more than a hundred of them. The result is then empty rather than truncated, and
    // LimitReached tells this apart from empty input.
    f.SetOutputLimit(100000);
    EXPECT_EQ(f.Format(deep, QStringLiteral("    "), 0), QString());
    EXPECT_TRUE(f.LimitReached());
    f.SetOutputLimit(0);
    // One repeat is 8 characters long, so this keeps 200 levels. A limit of 0 does not mean a
    // result of no characters: the text is written out, and the flag from the earlier run no
    // longer stands.
    EXPECT_FALSE(f.Format(deep.left(8 * 200), QStringLiteral("  "), 0).isEmpty());
    EXPECT_FALSE(f.LimitReached());
}

TEST(SqlFormatTest, CancelFlagStopsTheRun)
{
    // The formatter works from a pointer to this flag, so the flag is declared first and outlives
    // it. It is already set when the run starts, and the result is empty instead of a partial
    // layout.
    std::atomic_bool cancel{true};
    SqlFormatter f;
    f.SetCancelFlag(&cancel);
    QString big;
    for (int i = 0; i < 3000; ++i)
        big += QStringLiteral("select 1; ");
    EXPECT_EQ(f.Format(big, QStringLiteral("  "), 0), QString());
    EXPECT_TRUE(f.Cancelled());
    // The flag is still set, so Minify stops as well: one cancelled run does not use it up.
    EXPECT_EQ(f.Minify(big, 0), QString());
}

struct MinifyCase {
    const char* input;
    // The modes are those of Format: 0 for upper case, 1 for lower case, 2 for keywords as typed.
    qint64 caseMode;
    const char* output;
    qint64 statements;
};

class SqlMinifyTest : public ::testing::TestWithParam<MinifyCase> {};

TEST_P(SqlMinifyTest, OneLine)
{
    const MinifyCase& c = GetParam();
    SqlFormatter f;
    EXPECT_EQ(f.Minify(QString::fromUtf8(c.input), c.caseMode), QString::fromUtf8(c.output)) << c.input;
    EXPECT_EQ(f.StatementCount(), c.statements) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqlMinifyTest,
    ::testing::Values(MinifyCase{"", 0, "", 0}, MinifyCase{"  \n", 0, "", 0}, MinifyCase{"-- a\n/* b */", 0, "", 0},
                      MinifyCase{"select a -- first\nfrom t", 0, "SELECT a FROM t", 1},
                      MinifyCase{"select/*x*/1", 0, "SELECT 1", 1}, MinifyCase{"a/**/b", 0, "a b", 1},
                      MinifyCase{"select 1;select 2", 0, "SELECT 1; SELECT 2", 2}, MinifyCase{";;", 0, ";;", 2},
                      MinifyCase{"select 1", 0, "SELECT 1", 1}, MinifyCase{"x = - 1", 0, "x = -1", 1},
                      MinifyCase{"a - 1", 0, "a - 1", 1}, MinifyCase{"select -1", 0, "SELECT -1", 1},
                      MinifyCase{"Select  Count ( * )  from  t", 2, "Select Count(*) from t", 1},
                      MinifyCase{"left   outer\njoin", 0, "LEFT OUTER JOIN", 1},
                      MinifyCase{"select - -1", 0, "SELECT - -1", 1},
                      MinifyCase{"select 2 - -1, 4/ *x", 0, "SELECT 2 - -1, 4 / * x", 1},
                      MinifyCase{"select 'a\nb' -- c", 1, "select 'a\nb'", 1},
                      MinifyCase{"select 'open", 0, "SELECT 'open", 1},
                      MinifyCase{"select ?1 + ?2", 0, "SELECT ?1 + ?2", 1},
                      MinifyCase{"select $p, @q, :r, $a::b(c), :1", 0, "SELECT $p, @q, :r, $a::b(c), :1", 1},
                      MinifyCase{"SELECT x :: :p", 0, "SELECT x:: :p", 1},
                      MinifyCase{"SELECT 1 .5", 0, "SELECT 1 .5", 1},
                      MinifyCase{"select ? 1, $a ::b, t . 5, a/**/.5", 1, "select ? 1, $a ::b, t. 5, a.5", 1},
                      MinifyCase{"select t.x, a.b, 1.5, x::int", 0, "SELECT t.x, a.b, 1.5, x::INT", 1}));

TEST(SqlMinifyTest, Sample)
{
    SqlFormatter f;
    // The two statements are separated by one space after the semicolon, where the layout has a
    // blank line. Keyword case and the space after a comma match the layout.
    EXPECT_EQ(
        f.Minify(kSample, 0),
        QStringLiteral(
            "WITH recent AS (SELECT id, customer_id, total, created_at FROM orders WHERE created_at > '2026-01-01' "
            "AND status IN ('paid', 'shipped')) SELECT c.name, COUNT(*) AS order_count, SUM(r.total) AS revenue, "
            "CASE WHEN SUM(r.total) > 1000 THEN 'vip' ELSE 'regular' END AS tier FROM customers c LEFT JOIN recent r "
            "ON r.customer_id = c.id AND r.total > 0 WHERE c.active = 1 AND (c.country = 'US' OR c.country = 'CA') "
            "AND c.id NOT IN (SELECT customer_id FROM blocked) GROUP BY c.name HAVING COUNT(*) > 1 ORDER BY revenue "
            "DESC, c.name LIMIT 20; UPDATE customers SET last_seen = NOW(), visits = visits + 1 WHERE id = :id;"));
    EXPECT_EQ(f.StatementCount(), 2);
    // Minify tokenizes the text itself, so an unclosed quote is reported here just as it is by
    // Tokenize.
    f.Minify(QStringLiteral("select 'x"), 0);
    EXPECT_EQ(f.Warning(), QStringLiteral("A quoted string or name is not closed."));
}

namespace {

// When ok is false both lists stay empty, so two refused statements compare as equal.
struct Prepared {
    bool ok = false;
    QStringList names; // parameter names, in index order
    QStringList row;   // the first row, every parameter bound to its index
};

// What SQLite makes of a statement: a reference that shares nothing with
// the formatter's own tokenizer.
Prepared PrepareInSqlite(const QString& sql)
{
    Prepared p;
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // The table lets statements that name t, x or y compile, and its rows give them values to
    // return.
    sqlite3_exec(db, "create table t (x, y); insert into t values (1, 'a'), (2, 'b')", nullptr, nullptr, nullptr);
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // SQLite returns SQLITE_OK with a null statement for blank or comment-only text, so the
    // pointer is tested too. With a null last argument nothing tells where the first statement
    // ended, and only that one is compiled.
    p.ok = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) == SQLITE_OK && stmt;
    if (p.ok) {
        // The count is the highest index, not the number of parameters written. For ?, ?, ?5 it is
        // 5: SQLite gives no name for the two plain ones or for the unused indices 3 and 4, so the
        // names are four times ? and then ?5, and the row is 10, 20, 50.
        const int count = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= count; ++i) {
            const char* name = sqlite3_bind_parameter_name(stmt, i);
            p.names << (name ? QString::fromUtf8(name) : QStringLiteral("?"));
            // The values differ by index, so a parameter that moved to another index can change
            // the row. With ?1 + ?2 the row is 10 + 20 = 30.
            sqlite3_bind_int(stmt, i, i * 10);
        }
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            // sqlite3_column_text gives null for an SQL NULL, which fromUtf8 turns into a null
            // QString. That compares equal to an empty one, so the two are not told apart here.
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                p.row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
        }
    }
    // The statement goes before the connection, because SQLite will not close a connection that
    // still has one. After a failed prepare the pointer is null, and finalizing null does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return p;
}

// Tokens of a text as (kind, text) pairs, comments left out; words compared
// without letter case, since keywords are re-cased.
QStringList TokenStream(const QString& text)
{
    SqlFormatter f;
    QStringList out;
    for (const SqlToken& t : f.Tokenize(text)) {
        // Minify removes comments, so keeping them here would report a difference where none is
        // meant.
        if (t.Kind == SqlToken::KindLineComment || t.Kind == SqlToken::KindBlockComment)
            continue;
        // Only words are folded; strings, quoted names and parameters must match to the letter.
        // SpaceBefore is left out of the result, since spacing is what the formatter is free to
        // change.
        const QString body = t.Kind == SqlToken::KindWord ? t.Text().toString().toUpper() : t.Text().toString();
        out << QString::number(t.Kind) + QLatin1Char(':') + body;
    }
    return out;
}

} // namespace

TEST(SqlFormatterMeaningTest, SqliteReadsFormattedAndMinifiedTheSame)
{
    const char* statements[] = {
        "select ?1 + ?2",
        "select ? , ?, ?5",
        "select $p + :q - @r",
        "select $a::b(c), $x(y), :a::b",
        "select :1 + @2 + $3",
        "select x from t where x = :x and y <> $y",
        "select 1 .5",
        "select x :: :p",
        "select 1 + - -1, 2 - -1, 3 -- c\n, 4/**/.5",
        "select [x] from t",
        "select x'0f', 'it''s', \"x\" from t",
        "select t.x, t . y from t where t.x in (1, 2) order by 1",
        "select case when ?1 > 5 then 'big' else 'small' end, coalesce(null, $z)",
        "select count(*) from t group by y having count(*) >= 1",
        "select json_extract('{\"a\":1}', '$.a'), 2->3",
    };
    for (const char* sql : statements) {
        const QString text = QString::fromUtf8(sql);
        // The input's own result is the yardstick, so a statement that SQLite refuses must still
        // be refused after formatting.
        const Prepared want = PrepareInSqlite(text);
        for (qint64 mode = 0; mode <= 2; ++mode) {
            SqlFormatter f;
            const QString formatted = f.Format(text, QStringLiteral("  "), mode);
            const QString minified = f.Minify(text, mode);
            for (const QString& out : {formatted, minified}) {
                const Prepared got = PrepareInSqlite(out);
                EXPECT_EQ(got.ok, want.ok) << sql << " -> " << out.toStdString();
                // Equal rows alone would not be enough: a renamed parameter can keep its index and
                // its value, and then only the name shows the change.
                EXPECT_EQ(got.names, want.names) << sql << " -> " << out.toStdString();
                EXPECT_EQ(got.row, want.row) << sql << " -> " << out.toStdString();
            }
        }
    }
}

TEST(SqlFormatterMeaningTest, OutputReadsAsTheSameTokens)
{
    // Pieces that touch can form new tokens: / and * open a comment, and 1, e and 5 make one
    // number. The plain ? and the dot are listed twice and so come up twice as often. The line
    // comment brings its own newline, without which it would swallow the pieces after it.
    const char* pieces[] = {"select", "from", "group", "by", "x", "N", "X", "t1", "#tmp", "1", "1.5", "0x1e", "1e5",
                            "5", "'a'", "'it''s'", "\"q\"", "`b`", "?", "?1", "?", ":a", "@b", "$c", "$a::b(c)", ":1",
                            "-", "+", "*", "/", "<", ">", "=", "!", "|", "::", ":", "$", "@", "~", "&", "%", "^",
                            "[", "]", "(", ")", ",", ";", ".", ".", "-- c\n", "/* c */", "\xC3\xA9", "e", "E"};
    // Three of the five gaps are empty, so about 60 percent of the pieces touch the next one
    // directly.
    const char* gaps[] = {"", "", "", " ", "\n"};
    // A fixed seed and plain remainders give the same 4000 texts in every run. The output of
    // mt19937 is set by the C++ standard, while that of the library's distributions is not.
    std::mt19937 rng(19);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        const int count = int(rng() % 12) + 1;
        for (int k = 0; k < count; ++k) {
            text += QString::fromUtf8(pieces[rng() % std::size(pieces)]);
            text += QString::fromUtf8(gaps[rng() % std::size(gaps)]);
        }
        // The expectation comes from the assembled text and not from the list of pieces, since
        // touching pieces may have become one token.
        const QStringList want = TokenStream(text);
        for (qint64 mode = 0; mode <= 2; ++mode) {
            SqlFormatter f;
            // The first mismatch ends the test and prints its text. A full pass makes 4000 × 3 × 2
            // = 24,000 comparisons.
            ASSERT_EQ(TokenStream(f.Format(text, QStringLiteral("\t"), mode)), want) << text.toStdString();
            ASSERT_EQ(TokenStream(f.Minify(text, mode)), want) << text.toStdString();
        }
    }
}
