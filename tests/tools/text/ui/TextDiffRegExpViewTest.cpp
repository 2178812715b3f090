// Text Diff and RegExp Tester views under inputs that their engines refuse.
#include "RunnerWait.h"
#include "TextViewFixture.h"
#include "ViewTestSupport.h"
#include "FakeDialogs.h"
#include "app/Dialogs.h"
#include "app/Settings.h"
#include "tools/text/TextDiffLogic.h"
#include "tools/text/ui/InputPause.h"
#include "tools/text/ui/TextDiffTool.h"
#include "tools/text/ui/RegExpTool.h"
#include "tools/text/ui/RegExpUI.h"
#include "tools/text/ui/TextArea.h"
#include "tools/text/ui/TextDiffUI.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QColor kError(220, 60, 50);

class DiffRegExpViewTest : public TextViewFixture {};

// A text of many lines goes into its area a slice at a time; when the last
// slice is in, a large input waits for the typing pause and then compares.
bool Compared(TextDiffUI* view, TextArea* area)
{
    return TextViewFixture::WaitLoaded(area) && TextViewFixture::WaitPause(view->Pause())
           && SettleRunner(view->Runner());
}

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
        ASSERT_TRUE(Compared(view.get(), view->RightArea())) << c.name;
        QTemporaryDir dir;
        const QString path = dir.filePath("left.txt");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(a.join('\n').toUtf8());
        f.close();
        view->ReadFileInto(view->LeftArea(), path);
        ASSERT_TRUE(Compared(view.get(), view->LeftArea())) << c.name;
        EXPECT_EQ(view->LeftArea()->Text(), a.join('\n')) << c.name;
        EXPECT_EQ(Status(view.get()), TextDiff::TooLargeMessage()) << c.name;
        EXPECT_TRUE(IsError(view.get())) << c.name;
        EXPECT_TRUE(view->DiffArea()->Text().isEmpty()) << c.name;
        EXPECT_TRUE(view->SummaryLabel()->text().isEmpty()) << c.name;
    }
}

struct RunawayCase {
    const char* name;
    const char* pattern;
    QString text;
};

// A search past the engine's backtracking limit ends with the engine's
// error in the status line and nothing else shown.
TEST_F(DiffRegExpViewTest, RegExpRunawaySearchShowsTheError)
{
    const RunawayCase cases[] = {
        {"nested repeat", "(x+x+)+y", QString(40, 'x') + "zy"},
        {"nested repeat after matches", "(x+x+)+y|ipsum", QString("lorem ipsum\n").repeated(1000) + QString(40, 'x') + "zy"},
    };
    for (const RunawayCase& c : cases) {
        RegExpTool tool;
        auto view = OpenView<RegExpUI>(tool);
        view->TestArea()->SetText(c.text);
        ASSERT_TRUE(SettleRunner(view->Runner())) << c.name;
        view->PatternField()->setText(c.pattern);
        ASSERT_TRUE(SettleRunner(view->Runner())) << c.name;
        EXPECT_TRUE(Status(view.get()).startsWith("Could not run that pattern: ")) << c.name << ": " << Status(view.get()).toStdString();
        EXPECT_TRUE(IsError(view.get())) << c.name;
        EXPECT_TRUE(view->MatchesArea()->Text().isEmpty()) << c.name;
        EXPECT_TRUE(view->ResultArea()->Text().isEmpty()) << c.name;
    }
}

} // namespace
