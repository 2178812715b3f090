// Text Diff and RegExp Tester views under inputs that their engines refuse.
#include "RunnerWait.h"
#include "ViewTestSupport.h"
#include "FakeDialogs.h"
#include "app/Dialogs.h"
#include "app/Settings.h"
#include "tools/text/TextDiffLogic.h"
#include "tools/text/TextDiffTool.h"
#include "tools/text/ui/TextArea.h"
#include "tools/text/ui/TextDiffUI.h"

#include <QFile>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QColor kError(220, 60, 50);

class DiffRegExpViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(Settings::SettingsFile());
        Settings::ResetForTesting();
        Dialogs::SetService(&dialogs);
    }
    void TearDown() override { Dialogs::SetService(nullptr); }

    static QString Status(KitView* view) { return view->StatusLabel()->text(); }
    static bool IsError(KitView* view) { return TextColor(view->StatusLabel()) == kError; }

    FakeDialogs dialogs;
};

struct RefusedFileCase {
    const char* name;
    int lines; // small texts are compared at once, large ones on the worker
};

TEST_F(DiffRegExpViewTest, TextDiffFileThatCannotBeComparedShowsTheRefusal)
{
    const RefusedFileCase cases[] = {{"small", 3000}, {"large", 12000}};
    for (const RefusedFileCase& c : cases) {
        TextDiffTool tool;
        auto view = OpenView<TextDiffUI>(tool);
        view->SetSearchBound(100000);
        QStringList a, b;
        for (int i = 0; i < c.lines; ++i) {
            a << QString("shared line %1 of both texts").arg(i % 50);
            b << QString("shared line %1 of both texts").arg((i * 7) % 50);
        }
        view->RightArea()->SetText(b.join('\n'));
        ASSERT_TRUE(SettleRunner(view->Runner())) << c.name;
        QTemporaryDir dir;
        const QString path = dir.filePath("left.txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(a.join('\n').toUtf8());
        f.close();
        view->ReadFileInto(view->LeftArea(), path);
        ASSERT_TRUE(SettleRunner(view->Runner())) << c.name;
        EXPECT_EQ(view->LeftArea()->Text(), a.join('\n')) << c.name;
        EXPECT_EQ(Status(view.get()), TextDiff::TooLargeMessage()) << c.name;
        EXPECT_TRUE(IsError(view.get())) << c.name;
        EXPECT_TRUE(view->DiffArea()->Text().isEmpty()) << c.name;
        EXPECT_TRUE(view->SummaryLabel()->text().isEmpty()) << c.name;
    }
}

} // namespace
