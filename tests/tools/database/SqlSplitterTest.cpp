/*
 * Checks how SQL scripts are cut into statements, first against fixed tables of expected pieces,
 * then against a second splitter built on sqlite3_complete, which is run over chosen and random
 * scripts. The table tests fix exact text, such as which comments stay with a statement; the
 * comparison tests keep the trigger, quote and comment rules in step with SQLite. The remaining
 * tests cover the small text helpers, a very long trigger, running the pieces in an in-memory
 * database, and turning lone CRs into LFs. The tests share no mutable state, so they can run in
 * any order.
 */
#include "tools/database/SqlSplitter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

// One row of the table: a UTF-8 script and the pieces expected from it, in order, trimmed and
// without the semicolon that ended them. An empty list means that the script holds no statement.
struct SplitCase {
    const char* script;
    QStringList statements;
};

class SqlSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SqlSplitTest, Statements)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(SqlSplitter::Split(QString::fromUtf8(c.script)), c.statements) << c.script;
}

// A piece of only blanks and comments is dropped, but a comment inside or before real SQL stays in
// its piece. A trigger ends only at an END that comes straight after a semicolon and is itself
// followed by one, blanks and comments aside. So in "select case when 1 then 2 end; select 3;
// end;" the first END follows 2 and closes nothing, while the last follows "3;" and ends the
// trigger. An unclosed quote or trigger runs to the end of the script as one piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, SqlSplitTest,
    ::testing::Values(
        SplitCase{"", {}}, SplitCase{" \n;; -- c\n /* d */ ;", {}},
        SplitCase{"select 1", {"select 1"}}, SplitCase{"select 1;", {"select 1"}},
        SplitCase{" select 1 ;;\n select 2 ; ", {"select 1", "select 2"}},
        SplitCase{"select ';' ; select \";\"; select `;`", {"select ';'", "select \";\"", "select `;`"}},
        SplitCase{"select 1 -- a; b\n; select 2 /* ; */", {"select 1 -- a; b", "select 2 /* ; */"}},
        SplitCase{"select 'it''s;' ; select \"a\"\";\"", {"select 'it''s;'", "select \"a\"\";\""}},
        SplitCase{"select '\"' ; select 2", {"select '\"'", "select 2"}},
        SplitCase{"select 1; -- tail", {"select 1"}},
        SplitCase{"select 1;\n-- next\nselect 2", {"select 1", "-- next\nselect 2"}},
        SplitCase{"select 1 -- a\r\n; select 2 -- b\r; select 3", {"select 1 -- a", "select 2 -- b", "select 3"}},
        SplitCase{"select 3 - 1; select 4 -", {"select 3 - 1", "select 4 -"}},
        SplitCase{"select /*/ ; */ 1; select 2", {"select /*/ ; */ 1", "select 2"}},
        SplitCase{"select 'open; select 2;", {"select 'open; select 2;"}},
        SplitCase{"select 1; /* open ; x", {"select 1"}},
        SplitCase{"CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE b SET x = 1; DELETE FROM c; END; SELECT 1",
                  {"CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE b SET x = 1; DELETE FROM c; END", "SELECT 1"}},
        SplitCase{"-- c\ncreate temp trigger t begin select 1; end /* x */ ; select 2",
                  {"-- c\ncreate temp trigger t begin select 1; end /* x */", "select 2"}},
        SplitCase{"Create Temporary Trigger t begin select 1; End;", {"Create Temporary Trigger t begin select 1; End"}},
        // Trigger bodies end where SQLite's own completeness rule says.
        SplitCase{"create  trigger t begin select 1; end;", {"create  trigger t begin select 1; end"}},
        SplitCase{"create\ntrigger t begin select 1; end; select 2",
                  {"create\ntrigger t begin select 1; end", "select 2"}},
        SplitCase{"create temp\t\ttrigger t begin select 1; end; select 2",
                  {"create temp\t\ttrigger t begin select 1; end", "select 2"}},
        SplitCase{"create /* c */ trigger t begin select 1; end; select 2",
                  {"create /* c */ trigger t begin select 1; end", "select 2"}},
        SplitCase{"create trigger t begin select case when 1 then 2 end; select 3; end;",
                  {"create trigger t begin select case when 1 then 2 end; select 3; end"}},
        SplitCase{"create trigger t begin select weekend; select 1; end",
                  {"create trigger t begin select weekend; select 1; end"}},
        SplitCase{"CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE b SET c = CASE WHEN new.x THEN 1 ELSE 0 END; "
                  "INSERT INTO log VALUES (1); END; SELECT 1;",
                  {"CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE b SET c = CASE WHEN new.x THEN 1 ELSE 0 END; "
                   "INSERT INTO log VALUES (1); END",
                   "SELECT 1"}},
        SplitCase{"create trigger t begin select case weekend when 1 then 2 end; end; select 2",
                  {"create trigger t begin select case weekend when 1 then 2 end; end", "select 2"}},
        SplitCase{"explain create trigger t begin select 1; end; select 2",
                  {"explain create trigger t begin select 1; end", "select 2"}},
        SplitCase{"create trigger t begin select 'end;' ; end ; select 2",
                  {"create trigger t begin select 'end;' ; end", "select 2"}},
        SplitCase{"create trigger t begin select 1; end -- x\n; select 2",
                  {"create trigger t begin select 1; end -- x", "select 2"}},
        SplitCase{"create table trigger_log (a); select 1", {"create table trigger_log (a)", "select 1"}},
        // Bracketed names are quoted: a semicolon inside does not end anything.
        SplitCase{"select [a;b] from t; select 2", {"select [a;b] from t", "select 2"}},
        SplitCase{"select [a'b] from t; select 'x'", {"select [a'b] from t", "select 'x'"}},
        SplitCase{"select \xF0\x9F\x98\x80 [\xC3\xA9;]; select 2", {"select \xF0\x9F\x98\x80 [\xC3\xA9;]", "select 2"}},
        SplitCase{"create trigger t begin select 1; select 2", {"create trigger t begin select 1; select 2"}},
        SplitCase{"(", {"("}}));

// FirstKeyword skips blanks and comments, then takes the leading run of ASCII letters in upper
// case: "select1" gives SELECT, and "s" before an accented letter gives S. HasContent asks less:
// "(select 1)" and "1" have content although their keyword is empty.
TEST(SqlSplitterTest, FirstKeywordContentAndComments)
{
    const struct {
        const char* text;
        const char* keyword;
        bool content;
    } cases[] = {
        {"", "", false},
        {" \n\t", "", false},
        {"-- a\n/* b */", "", false},
        {"\n\n-- c\n/* d */ select 1", "SELECT", true},
        {"With x", "WITH", true},
        {"(select 1)", "", true},
        {"'a'", "", true},
        {"1", "", true},
        {"select*", "SELECT", true},
        {"select1", "SELECT", true},
        {"select_x", "SELECT", true},
        {"s\xC3\xA9lect", "S", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SqlSplitter::FirstKeyword(QString::fromUtf8(c.text)), QString::fromUtf8(c.keyword)) << c.text;
        EXPECT_EQ(SqlSplitter::HasContent(QString::fromUtf8(c.text)), c.content) << c.text;
    }
    EXPECT_EQ(SqlSplitter::StripComments(u"a -- x\nb/**/c '--'"), QStringLiteral("a \nbc '"));
    // The bounds are half open: 1 to 4 takes the characters at 1, 2 and 3, and equal bounds give
    // an empty string.
    EXPECT_EQ(SqlSplitter::JoinChars(u"abcdef", 1, 4), QStringLiteral("bcd"));
    EXPECT_EQ(SqlSplitter::JoinChars(u"abcdef", 4, 4), QString());
}

namespace {

// The statements SQLite itself would cut: the shortest prefix that
// sqlite3_complete calls complete, again and again. SQLite ends a line comment
// only at LF; the splitter also at a lone CR, so the reference reads CR as LF.
QStringList ReferenceSplit(const QString& script)
{
    QString text = script;
    // One character replaces one character, so a position in text is the same position in script.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only a semicolon can complete a statement, so no other position needs to be tried.
        if (text[i] != u';')
            continue;
        // The prefix starts at the last cut and is scanned again at each semicolon. That is fine
        // for short scripts but grows with the square of the length of a long trigger body.
        const QByteArray prefix = text.mid(start, i + 1 - start).toUtf8();
        // Not complete means that this semicolon lies in a quote, a comment or a trigger body, so
        // the search goes on with the same start.
        if (!sqlite3_complete(prefix.constData()))
            continue;
        // Cut from script and not from text, so that the piece keeps its original CRs, as the
        // splitter's pieces do.
        const QString piece = script.mid(start, i - start);
        if (SqlSplitter::HasContent(piece))
            out.append(piece.trimmed());
        // The start moves on even when the piece was empty; otherwise a stray semicolon would be
        // glued to the next statement.
        start = i + 1;
    }
    // Whatever follows the last cut is one piece, which covers a missing final semicolon as well
    // as an open quote or trigger.
    const QString rest = script.mid(start);
    if (SqlSplitter::HasContent(rest))
        out.append(rest.trimmed());
    return out;
}

} // namespace

// Both splitters must agree here, so no expected pieces are written down. In "select end; end;
// end; select 3" the first END follows SELECT and does not count, the second ends the trigger, and
// the third becomes a statement of its own.
TEST(SqlSplitterTest, AgreesWithSqliteOnTable)
{
    const char* scripts[] = {
        "CREATE TRIGGER t AFTER INSERT ON a BEGIN UPDATE b SET c = CASE WHEN new.x THEN 1 ELSE 0 END; "
        "INSERT INTO log VALUES (1); END; SELECT 1;",
        "create  trigger t begin select 1; end; select 2",
        "create\ntemp\ntrigger t begin select 1; end; select 2",
        "CREATE TEMPORARY /**/ TRIGGER t BEGIN SELECT 1; END ; SELECT 2",
        "create trigger t begin select weekend; select 1; end; select 3",
        "create trigger t begin select case when 1 then 2 end; end; select 3",
        "create trigger t begin select end; end; end; select 3",
        "select [a;b]; select 2",
        "select 1; -- c;\nselect 2; /* ; */ select 3",
        "explain create trigger t begin select 1; end; select 2",
        "create trigger [x;] begin select 1; end; select 2",
        "create trigger \"t;\" begin select ';'; end; select `;`",
        "create trigger t begin select 1; end",
        "create trigger t begin select 1;",
        "select 'open; select 2",
        "select 1 -- a\r; select 2",
    };
    for (const char* script : scripts) {
        const QString s = QString::fromUtf8(script);
        EXPECT_EQ(SqlSplitter::Split(s), ReferenceSplit(s)) << script;
    }
}

TEST(SqlSplitterTest, AgreesWithSqliteOnRandomScripts)
{
    // The semicolon and the single space are listed more than once to be drawn more often.
    // Neighbours may also join into something new: two "-" in a row start a line comment.
    const char* pieces[] = {"CREATE", "create", "TEMP", "temporary", "TRIGGER", "trigger", "END", "end",
                            "CASE", "BEGIN", "weekend", "EXPLAIN", "select", "1", "x", "(", ")", ";", ";", ";",
                            " ", " ", "  ", "\n", "\r\n", "\t", "'a;b'", "'it''s;'", "\"q;\"", "[a;b]", "`b;`",
                            "-- c;\n", "/* ; */", "/**/", "\xC3\xA9", "-", "/"};
    // The fixed seed gives the same scripts on each run, so a failure can be repeated.
    std::mt19937 rng(44);
    for (int round = 0; round < 3000; ++round) {
        QString s;
        const int count = int(rng() % 30) + 1;
        for (int k = 0; k < count; ++k) {
            // Words need a separator to stay words.
            s += QString::fromUtf8(pieces[rng() % std::size(pieces)]);
            if (rng() % 3)
                s += QLatin1Char(' ');
        }
        // Stops at the first script on which the two differ and prints it.
        ASSERT_EQ(SqlSplitter::Split(s), ReferenceSplit(s)) << s.toStdString();
    }
}

TEST(SqlSplitterTest, LongTriggerBodyStaysWhole)
{
    // 100,000 inner statements: cut once, after the body's END.
    QString body;
    // Each inner statement has a CASE ... END of its own, and a splitter that took such an END for
    // the trigger's would cut here. The body comes to 3.1 million characters.
    for (int k = 0; k < 100000; ++k)
        body += QStringLiteral("SELECT CASE WHEN x THEN 1 END; ");
    const QString script = QStringLiteral("CREATE TRIGGER t AFTER INSERT ON a BEGIN ") + body + "END; SELECT 2";
    const QStringList parts = SqlSplitter::Split(script);
    ASSERT_EQ(parts.size(), 2);
    // The first END closes the last CASE, the second the trigger; the semicolon after it is not
    // part of the piece.
    EXPECT_TRUE(parts[0].endsWith(QStringLiteral("END; END")));
    EXPECT_EQ(parts[1], QStringLiteral("SELECT 2"));
}

TEST(SqlSplitterTest, PiecesRunInSqlite)
{
    // The trigger arrives whole, so SQLite accepts it and it fires.
    const QString script = QStringLiteral(
        "create table a (x); create table b (c); create table log (n);\n"
        "CREATE  TRIGGER t AFTER INSERT ON a BEGIN UPDATE b SET c = CASE WHEN new.x THEN 1 ELSE 0 END; "
        "INSERT INTO log VALUES (1); END; -- weekend\n"
        "insert into b values (5); insert into [a] values (1); select [c;] from (select c as [c;] from b)");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const QStringList pieces = SqlSplitter::Split(script);
    // Three tables, the trigger, two inserts and the select. The "-- weekend" comment follows the
    // trigger's semicolon, so it travels with the first insert.
    ASSERT_EQ(pieces.size(), 7);
    for (const QString& piece : pieces)
        EXPECT_EQ(sqlite3_exec(db, piece.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << piece.toStdString() << ": " << sqlite3_errmsg(db);
    sqlite3_stmt* stmt = nullptr;
    // Table b was given 5 before the insert into a, so a 1 here can only come from the trigger's
    // UPDATE, and the one log row from its second statement.
    sqlite3_prepare_v2(db, "select c, (select count(*) from log) from b", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 1);
    EXPECT_EQ(sqlite3_column_int(stmt, 1), 1);
    // The statement has to be finalized first, because sqlite3_close refuses to close a connection
    // that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// A lone CR becomes LF (a "--" comment ends there for SQLite) everywhere but
// in quoted names, whose characters are the name.
TEST(SqlSplitterTest, LoneCRsToLFOutsideNames)
{
    // Names are text in double quotes, backticks or brackets; single quotes hold a string, so a CR
    // there does change. A doubled quote does not end a name, and a quote inside a comment does
    // not open one. In "\r\r\n\r" the first and last CR are alone and become LF, while the one
    // before LF stays.
    const struct { const char* in; const char* out; } cases[] = {
        {"", ""},
        {"select 1 -- a\rb\r\nc\n", "select 1 -- a\nb\r\nc\n"},
        {"\"x\ry\" `x\ry` [x\ry] 'x\ry'", "\"x\ry\" `x\ry` [x\ry] 'x\ny'"},
        {"\"a\"\"\r\" \r 'b''\r' \r", "\"a\"\"\r\" \n 'b''\n' \n"},
        {"/* \" [ ` \r */\r-- ' \" [\r\"\r\"", "/* \" [ ` \n */\n-- ' \" [\n\"\r\""},
        {"'\"\r' \"'\r\" [\"\r] `[\r`", "'\"\n' \"'\r\" [\"\r] `[\r`"},
        {"[a\r\"]\r\"", "[a\r\"]\n\""},
        {"\"open\rname", "\"open\rname"},
        {"\r\r\n\r", "\n\r\n\n"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        const QString got = SqlSplitter::LoneCRsToLFOutsideNames(in);
        EXPECT_EQ(got, QString::fromUtf8(c.out)) << c.in;
        // The length must not change, so positions found in the result also hold in the input.
        EXPECT_EQ(got.size(), in.size());
    }
    const QString plain = QString::fromUtf8("select \"a\nb\"");
    // With no CR to replace, the result shares its data with the input instead of being a changed
    // copy.
    EXPECT_TRUE(SqlSplitter::LoneCRsToLFOutsideNames(plain).isSharedWith(plain));
}
