/*
 * Checks the layer that turns option indices into indent units and formatter results into status
 * texts, and the job that delivers such a result later. Reformat is called directly with a table
 * of inputs. SqlFormatJob is observed through its Finished signal, which carries the same Outcome
 * type.
 */
#include "tools/database/SqlFormatterLogic.h"
#include "EventWait.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace SqlFormatterLogic;

TEST(SqlFormatterLogicTest, OptionsAndCounts)
{
    EXPECT_EQ(IndentUnit(0), QStringLiteral("  "));
    EXPECT_EQ(IndentUnit(1), QStringLiteral("    "));
    EXPECT_EQ(IndentUnit(2), QStringLiteral("\t"));
    EXPECT_EQ(ClampIndex(7), 2);
    EXPECT_EQ(ClampIndex(-3), 0);
    EXPECT_EQ(ClampIndex(1), 1);
    EXPECT_EQ(CountLines(QString()), 0);
    EXPECT_EQ(CountLines(QStringLiteral("a")), 1);
    // \r\n counts as one break, and a lone \r or \n as one each, so three breaks give four lines.
    EXPECT_EQ(CountLines(QStringLiteral("a\r\nb\rc\nd")), 4);
    EXPECT_EQ(Summary(1, 1, false), QStringLiteral("1 statement, 1 line"));
    EXPECT_EQ(Summary(2, 14, false), QStringLiteral("2 statements, 14 lines"));
    EXPECT_EQ(Summary(0, 1234, true), QStringLiteral("0 statements, 1,234 lines (comments removed)"));
    EXPECT_EQ(Sample().size(), 608);
}

TEST(SqlFormatterLogicTest, ReformatStatus)
{
    // The three option numbers pick layout or one line, the indent unit, and the letter case. {0,
    // 2, 1} therefore gives a layout with tabs and lower-case keywords.
    const struct {
        const char* source;
        Options options;
        const char* output;
        const char* status;
        bool error;
    } cases[] = {
        {" \n ", {}, "", "Paste or type some SQL to format it.", false},
        {"select 1", {}, "SELECT\n  1", "1 statement, 2 lines", false},
        {"select 1", {1, 0, 0}, "SELECT 1", "1 statement, 1 line (comments removed)", false},
        {"select a from t", {0, 2, 1}, "select\n\ta\nfrom t", "1 statement, 3 lines", false},
        {"-- c", {1, 0, 0}, "", "0 statements, 0 lines (comments removed)", false},
        {"select 'x", {}, "SELECT\n  'x", "A quoted string or name is not closed. 1 statement, 2 lines", true},
        {"select 1 /* x", {1, 0, 2}, "select 1", "A comment is not closed. 1 statement, 1 line (comments removed)",
         true},
    };
    for (const auto& c : cases) {
        const Outcome o = Reformat(QString::fromUtf8(c.source), c.options);
        EXPECT_EQ(o.output, QString::fromUtf8(c.output)) << c.source;
        EXPECT_EQ(o.status, QString::fromUtf8(c.status)) << c.source;
        // An error does not withhold the output: with an unclosed quote the text is still
        // formatted, and the warning stands before the counts.
        EXPECT_EQ(o.isError, c.error) << c.source;
    }
    QString deep;
    // Each level is indented deeper than the last, so the output grows with the square of the
    // depth until it meets the size limit. The result is then empty, not cut short.
    for (int i = 0; i < 3000; ++i)
        deep += QStringLiteral("(select ");
    const Outcome o = Reformat(deep, {});
    EXPECT_TRUE(o.isError);
    EXPECT_TRUE(o.output.isEmpty());
    EXPECT_TRUE(o.status.startsWith(QStringLiteral("The formatted SQL would be more than")));
}

TEST(SqlFormatJobTest, OnlyTheNewestRunReports)
{
    SqlFormatJob job;
    QSignalSpy spy(&job, &SqlFormatJob::Finished);
    job.Start(QStringLiteral("select 1"), {});
    // The second Start supersedes the first, and its options ask for one lower-case line. A report
    // from the first run would carry an indented, upper-case layout instead.
    job.Start(QStringLiteral("select 2"), {1, 0, 1});
    EXPECT_TRUE(job.Running());
    ASSERT_TRUE(WaitForNext(spy));
    // Let a late report of the first run arrive, if it were to.
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    const auto outcome = spy.at(0).at(0).value<SqlFormatterLogic::Outcome>();
    EXPECT_EQ(outcome.output, QStringLiteral("select 2"));
    EXPECT_FALSE(job.Running());
}
