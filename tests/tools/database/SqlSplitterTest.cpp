#include "tools/database/SqlSplitter.h"

#include <gtest/gtest.h>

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
        SplitCase{"create  trigger t begin select 1; end;", {"create  trigger t begin select 1", "end"}},
        SplitCase{"create trigger t begin select case when 1 then 2 end; select 3; end;",
                  {"create trigger t begin select case when 1 then 2 end", "select 3", "end"}},
        SplitCase{"create trigger t begin select weekend; select 1; end",
                  {"create trigger t begin select weekend", "select 1", "end"}},
        SplitCase{"create trigger t begin select 1; select 2", {"create trigger t begin select 1; select 2"}},
        SplitCase{"(", {"("}}));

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
    EXPECT_EQ(SqlSplitter::JoinChars(u"abcdef", 1, 4), QStringLiteral("bcd"));
    EXPECT_EQ(SqlSplitter::JoinChars(u"abcdef", 4, 4), QString());
}
