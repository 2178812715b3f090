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
#include <QTextBlock>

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

// The foreground of each of the diff's lines, by its first letter ('+' green,
// '-' red, 'u' uncoloured, '?' mixed).
QString LineColours(TextArea* area)
{
    QString out;
    for (QTextBlock b = area->document()->firstBlock(); b.isValid(); b = b.next()) {
        QChar seen;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QBrush brush = it.fragment().charFormat().foreground();
            const QChar c = brush.style() == Qt::NoBrush              ? u'u'
                            : brush.color() == QColor(46, 160, 67)   ? u'+'
                            : brush.color() == QColor(220, 60, 50)   ? u'-'
                                                                      : u'?';
            seen = seen.isNull() || seen == c ? c : u'?';
        }
        out += seen.isNull() ? u'u' : seen;
    }
    return out;
}

// A large diff is coloured a slice of blocks a turn, every changed line
// whole; a diff shown while one is being coloured takes none of its colours.
TEST_F(DiffRegExpViewTest, TextDiffColoursALargeDiffBySlices)
{
    TextDiffTool tool;
    auto view = OpenView<TextDiffUI>(tool);
    // Lines enough for three slices, few enough to be coloured at all.
    const int n = 3 * TextDiffUI::ColourSlice;
    ASSERT_LT(n + 2, TextDiff::MaxColouredLines);
    QStringList a;
    for (int i = 0; i < n; ++i)
        a << QString("line %1").arg(i);
    QStringList b = a;
    b.first() = "first changed";
    b.last() = "last changed";
    view->LeftArea()->SetText(a.join('\n'));
    view->RightArea()->SetText(b.join('\n'));
    view->Compare();
    ASSERT_TRUE(SettleRunner(view->Runner()));
    ASSERT_TRUE(WaitLoaded(view->DiffArea()));
    EXPECT_TRUE(view->Colouring()) << "the first slice colours all";
    // Shown again before the colours are on: the middle line changed only.
    QStringList c = a;
    c[n / 2] = "middle changed";
    view->RightArea()->SetText(c.join('\n'));
    view->Compare();
    ASSERT_TRUE(SettleRunner(view->Runner()));
    ASSERT_TRUE(WaitLoaded(view->DiffArea()));
    for (int turns = 0; view->Colouring() && turns < 100; ++turns)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    ASSERT_FALSE(view->Colouring());
    const QStringList lines = view->DiffArea()->Text().split('\n');
    const QString colours = LineColours(view->DiffArea());
    ASSERT_EQ(colours.size(), lines.size());
    QString expected;
    for (const QString& line : lines)
        expected += line.startsWith("+ ") ? u'+' : line.startsWith("- ") ? u'-' : u'u';
    EXPECT_EQ(colours, expected);
    EXPECT_EQ(colours.count(u'+'), 1);
    EXPECT_EQ(colours.count(u'-'), 1);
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
