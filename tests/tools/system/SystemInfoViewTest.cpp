/*
 * Drives the system information view through its real widgets and checks the facts gathered from
 * the machine running the test. Opening the view must already fill the report and the status
 * label; the buttons then refresh and copy it. Since the values differ between machines, only
 * headings, prefixes and non-empty fields are compared.
 */
#include "ViewTestSupport.h"
#include "tools/system/ui/SystemInfoTool.h"
#include "tools/system/ui/SystemInfoUI.h"
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

TEST(SystemInfoView, OpensWithReportAndCopies)
{
    SystemInfoTool tool;
    // Zero for arbitrary text means the tool makes no claim on it.
    EXPECT_EQ(tool.Detect(QStringLiteral("anything")), 0);
    auto view = OpenView<SystemInfoUI>(tool);
    ASSERT_TRUE(view);
    const QString report = view->InfoArea()->toPlainText();
    EXPECT_TRUE(report.startsWith(QStringLiteral("SYSTEM\n  Operating system:   ")));
    // The two leading line breaks also check the blank line that parts the sections.
    for (const char* heading : {"\n\nDISPLAYS\n", "\n\nDRIVES\n", "\n\nNETWORK\n"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(heading))) << heading;
    EXPECT_TRUE(view->StatusLabel()->text().startsWith(QStringLiteral("Updated ")));
    EXPECT_TRUE(view->InfoArea()->isReadOnly());

    // The label already says "Updated" from opening, so without clearing it the next check would
    // pass even if the button did nothing.
    view->StatusLabel()->clear();
    QTest::mouseClick(view->RefreshButton(), Qt::LeftButton);
    EXPECT_TRUE(view->StatusLabel()->text().startsWith(QStringLiteral("Updated ")));

    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), view->InfoArea()->toPlainText());
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Copied to the clipboard."));

    // Text handed over by another tool is ignored.
    view->ReceiveText(QStringLiteral("hello"));
    EXPECT_TRUE(view->InfoArea()->toPlainText().startsWith(QStringLiteral("SYSTEM")));
}

TEST(SystemInfoView, GatheredFactsAreWhole)
{
    // This needs the running application object, since Qt has no screens to list without one.
    const SystemReport::Facts f = SystemInfoUI::GatherFacts();
    EXPECT_GT(f.cores, 0);
    EXPECT_FALSE(f.version.isEmpty());
    EXPECT_FALSE(f.home.isEmpty());
    ASSERT_FALSE(f.displays.isEmpty());
    // The drives are the machine's own (a chroot lists none): what the report
    // makes of none or many is tested with given facts (SystemReport tests).
    const QString report = SystemReport::Report(f);
    EXPECT_TRUE(report.contains(QStringLiteral("\n\nDRIVES\n")));
}
