/*
 * Exercises the desktop shell around the tools: the registry and its search, Paste and Detect, the
 * main window's frame and layout, the menus and their routing, the tray, the problem dialog and
 * the feedback link. A typical test fills a FakeRegistry with fake tools, makes an App, drives it
 * through the clipboard, a menu route or a direct call, then reads the outcome from the window,
 * the settings or the dialogs and addresses the ShellTest fixture records. The registry is
 * declared before the App, so it is destroyed after it. The window, menu bar, clipboard and clock
 * outlive a single test, so tests delete the window they caused, reset the clock and undo menu
 * changes that would show up in later ones.
 */
#include "FakeTools.h"
#include "TestSupport.h"
#include "app/AboutHooks.h"
#include "app/App.h"
#include "app/Feedback.h"
#include "app/MainMenuBar.h"
#include "app/MainWindow.h"
#include "ui/SegmentedButton.h"
#include "app/ToolSidebar.h"
#include "app/Tray.h"
#include "common/Ticks.h"
#include "EventWait.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QCursor>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QUrlQuery>

namespace {
// Flattens a menu to comparable text. Separators become "-", and captions keep their "&" mnemonic
// marks, so expected lists must spell them out, as in "Cu&t".
QStringList Captions(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
} // namespace

TEST(ToolContract, BaseDeclinesAndHasNoView)
{
    ToolBase base("N", "C", "D", "K", "I");
    // Zero is below 20, the lowest score with which Paste and Detect opens a tool in the tests
    // below, so a tool that does not override Detect is not chosen.
    EXPECT_EQ(base.Detect(""), 0);
    EXPECT_EQ(base.Detect("{}"), 0);
    EXPECT_EQ(base.CreateView(), nullptr);
    base.ReceiveText(nullptr, "ignored"); // no view: nothing happens
    EXPECT_EQ(base.IconText(), "I");
}

// The tools are added out of order on purpose. Category decides first, so both Converters tools
// precede the Text ones; within Text, "alpha" comes before "Zeta", which only a comparison
// ignoring case gives, since 'Z' sorts before 'a' by code.
TEST(ToolRegistryOrder, SortsByCategoryThenNameAndFindsIgnoringCase)
{
    FakeRegistry reg;
    reg.Add("Zeta", "Text");
    reg.Add("alpha", "Text");
    FakeTool* first = reg.Add("Beta", "Converters");
    FakeTool* second = reg.Add("beta", "Converters"); // equal names are both kept
    const auto& all = ToolRegistry::All();
    // The list is handed out by reference to one lasting object, so two calls must give the same
    // address and not two equal copies.
    EXPECT_EQ(&all, &ToolRegistry::All());
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]->ToolName(), "Beta");
    EXPECT_EQ(all[2]->ToolName(), "alpha");
    EXPECT_EQ(all[3]->ToolName(), "Zeta");
    // Names that differ only in case count as equal and keep the order they were added in: first
    // at index 0, second at index 1. Find depends on this to give a predictable winner.
    EXPECT_EQ(all[1], second);
    EXPECT_EQ(ToolRegistry::Find("BETA"), first); // the first one in the list wins
    EXPECT_EQ(ToolRegistry::Find(""), nullptr);
    // A search of blanks alone has no words to match and so filters nothing out. Otherwise one
    // word without a match is enough to reject a tool, as "x" does for Zeta.
    EXPECT_EQ(ToolRegistry::Search("  ").size(), 4u);
    EXPECT_EQ(ToolRegistry::Search("zeta\tx").size(), 0u);
    // Words may match in different places: Zeta has "ta" in its name and "text" in its category.
    // Beta also contains "ta" but sits in Converters, and alpha is in Text but lacks "ta", so one
    // tool is left.
    EXPECT_EQ(ToolRegistry::Search(" ta  TEXT ").size(), 1u); // "ta" inside "Zeta"
}

TEST_F(ShellTest, PasteAndDetectPicksHighestScoreAndEarlierOnTies)
{
    FakeRegistry reg;
    FakeTool* a = reg.Add("Alpha", "A", 19);
    FakeTool* b = reg.Add("Beta", "B", 40);
    FakeTool* c = reg.Add("Gamma", "C", 40);
    App app;
    // The blanks and the line break around the text are there to show that neither the judging nor
    // the view gets a trimmed copy.
    QGuiApplication::clipboard()->setText("  some text \n");
    app.PasteAndDetect();
    ASSERT_NE(MainWindow::Existing(), nullptr);
    MainWindow* w = MainWindow::Existing();
    EXPECT_EQ(w->CurrentToolName(), "Beta"); // tie: earlier in registry order
    auto* view = static_cast<FakeView*>(w->CurrentView());
    EXPECT_EQ(view->received, QStringList({"  some text \n"}));
    EXPECT_EQ(a->lastDetected, "  some text \n");
    EXPECT_EQ(c->lastDetected, "  some text \n"); // every tool is asked
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The scores are now 19, 19 and -5. The best of them is one short of 20, so no tool opens and
    // the user is told; raising Beta to 20 below is just enough.
    b->mScore = 19;
    c->mScore = -5;
    app.PasteAndDetect();
    EXPECT_EQ(dialogs.messages, QStringList({"Gearloft could not tell which tool this text is for."}));
    b->mScore = 20;
    dialogs.messages.clear();
    app.PasteAndDetect();
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // An empty QMimeData makes a clipboard that holds no text at all, which has its own message,
    // apart from the one for text no tool recognises. The clipboard takes ownership of the object.
    QGuiApplication::clipboard()->setMimeData(new QMimeData());
    app.PasteAndDetect();
    EXPECT_EQ(dialogs.messages, QStringList({"There is no text on the clipboard."}));
    // The window is found through a static accessor and is not owned by this scope, so it is
    // deleted by hand while the registry and the App it was used with still exist.
    delete w;
}

namespace {
// Notes the size of each text it judged and the thread that asked; a huge
// text may be judged on a worker while this thread judges a small one.
class ThreadNotingTool : public FakeTool {
public:
    using FakeTool::FakeTool;
    // May run on the worker and on the test's thread at the same moment, so the note is appended
    // under the lock that ThreadFor also takes.
    qint64 Detect(const QString& text) override
    {
        QMutexLocker lock(&mutex);
        judged.append({text.size(), QThread::currentThread()});
        return mScore;
    }
    // Looks a text up by its length alone and returns the thread of the first match, or null if no
    // text of that length was judged. The texts in the test must therefore differ in length: with
    // N as the bound they have N, N+1, N+2, N+3 and N+4 characters.
    QThread* ThreadFor(qsizetype size)
    {
        QMutexLocker lock(&mutex);
        for (const auto& j : judged)
            if (j.first == size)
                return j.second;
        return nullptr;
    }
    QMutex mutex;
    QList<QPair<qsizetype, QThread*>> judged;
};
} // namespace

// A huge clipboard is judged on a worker: the command returns at once, the
// tool opens when the judging is done, and a newer Paste and Detect
// replaces one still being judged.
TEST_F(ShellTest, PasteAndDetectJudgesHugeTextsOnAWorker)
{
    FakeRegistry reg;
    std::vector<ThreadNotingTool*> tools;
    // The category is the first letter of the name, so the registry order is Alpha, Beta, Gamma.
    // Beta has the top score and should win.
    for (const auto& [name, score] : {std::pair{"Alpha", 30}, std::pair{"Beta", 40}, std::pair{"Gamma", 0}}) {
        auto tool = std::make_unique<ThreadNotingTool>(QString::fromLatin1(name), QString::fromLatin1(name).left(1), score);
        // The plain pointer is kept before the move, because the registry owns the tool afterwards
        // and the unique_ptr left here is null.
        tools.push_back(tool.get());
        reg.pending.push_back(std::move(tool));
    }
    // Gamma scores 0 and so is never opened, yet it is still asked; its notes show which texts
    // were judged and where.
    ThreadNotingTool* gamma = tools[2];
    App app;
    // One character over the bound is the shortest text that goes to the worker. The text of
    // exactly DetectOnWorkerChars further down stays on this thread.
    const QString big(App::DetectOnWorkerChars + 1, QLatin1Char('x'));
    QGuiApplication::clipboard()->setText(big);
    QSignalSpy finished(&app, &App::PasteAndDetectFinished);
    app.PasteAndDetect();
    // No events have been processed since the command, so these checks see the state right after
    // it returned: judging under way, nothing finished yet, and the busy cursor shown.
    EXPECT_TRUE(app.IsDetecting());
    EXPECT_TRUE(finished.isEmpty());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    ASSERT_TRUE(WaitForNext(finished));
    EXPECT_FALSE(app.IsDetecting());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    for (ThreadNotingTool* t : tools) { // every tool is asked, on the worker
        EXPECT_NE(t->ThreadFor(big.size()), nullptr);
        EXPECT_NE(t->ThreadFor(big.size()), QThread::currentThread());
    }
    MainWindow* w = MainWindow::Existing();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->CurrentToolName(), "Beta");
    auto* view = static_cast<FakeView*>(w->CurrentView());
    EXPECT_EQ(view->received, QStringList({big}));

    // Texts up to the bound are still judged at once, on this thread, and
    // a judgement still running for an older text is dropped.
    QGuiApplication::clipboard()->setText(big + QStringLiteral("y"));
    app.PasteAndDetect();
    const QString small(App::DetectOnWorkerChars, QLatin1Char('s'));
    QGuiApplication::clipboard()->setText(small);
    app.PasteAndDetect();
    EXPECT_EQ(gamma->ThreadFor(small.size()), QThread::currentThread());
    EXPECT_EQ(view->received, QStringList({big, small}));
    // Lets the dropped judgement run to its end before checking that its text did not reach the
    // view. The extra processEvents afterwards delivers anything still queued, so a late result
    // would be caught here.
    while (app.IsDetecting())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->received, QStringList({big, small}));

    // One judgement at a time: a huge text pasted while one runs waits for
    // it, and only the newest waiting text is judged and shown.
    const QString second = big + QStringLiteral("22"), third = big + QStringLiteral("333");
    // With no events processed in between, the first text is being judged, the second waits, and
    // the third takes the second's place.
    for (const QString& t : {big, second, third}) {
        QGuiApplication::clipboard()->setText(t);
        app.PasteAndDetect();
    }
    // Signals from the earlier rounds are dropped so the wait concerns this one. IsDetecting must
    // be false once it arrives, so the signal marks the end of the third text's judgement and not
    // that of the replaced first one.
    finished.clear();
    ASSERT_TRUE(WaitForNext(finished));
    EXPECT_FALSE(app.IsDetecting());
    EXPECT_EQ(view->received, QStringList({big, small, third}));
    EXPECT_EQ(gamma->ThreadFor(second.size()), nullptr); // replaced while it waited
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    delete w;
}

// A fake clock drives the quiet time. The dialog closes at tick 1000, the problem at 1179 is
// swallowed and the one at 1180 is shown, so a swallowed problem does not start the 180 ticks
// anew.
TEST_F(ShellTest, UnhandledExceptionDialogHasQuietTime)
{
    qint64 now = 1000;
    Ticks::SetClock([&] { return now; });
    App app;
    EXPECT_TRUE(app.Event_UnhandledException("OutOfBoundsException", ""));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], "Gearloft ran into a problem.");
    // With an empty message the explanation still ends in the colon and the blank after the
    // exception's name.
    EXPECT_TRUE(dialogs.explanations[0].endsWith("Gearloft will keep running.\n\nOutOfBoundsException: "));
    now += 179;
    app.Event_UnhandledException("RuntimeException", "second");
    EXPECT_EQ(dialogs.messages.size(), 1);
    now += 1; // exactly 180 ticks after the dialog closed
    app.Event_UnhandledException("RuntimeException", "third");
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.explanations[1].endsWith("RuntimeException: third"));
    // The clock function refers to the local variable now, so it must be taken out before that
    // variable goes out of scope.
    Ticks::SetClock({});
}

// Zeros stand for no stored frame. The window then gets the design size and is centred across:
// (1920 - 1000) / 2 = 460.
TEST(MainWindowFrame, RestoresOrCentresAgainstDisplays)
{
    const QSize design(1000, 800);
    const QList<QRect> big = {QRect(0, 0, 1920, 1040)};
    EXPECT_EQ(MainWindow::ComputeFrame(big, 0, 0, 0, 0, design), QRect(460, 100, 1000, 800));
    // The display is lower than the design height, so the height is cut from 800 to 680 while the
    // width stays 1000.
    EXPECT_EQ(MainWindow::ComputeFrame({QRect(0, 0, 1280, 680)}, 0, 0, 0, 0, design), QRect(140, 10, 1000, 680));
    EXPECT_EQ(MainWindow::ComputeFrame(big, 100, 50, 1200, 900, design), QRect(100, 50, 1200, 900));
    // The stored position is kept and only the height gives way, from 1000 to 980, as the frame
    // would otherwise pass the bottom of the display.
    EXPECT_EQ(MainWindow::ComputeFrame(big, 100, 50, 1200, 1000, design), QRect(100, 50, 1200, 980));
    // The stored width of 900 is under the design width of 1000. The whole stored frame is then
    // ignored, position included, and the result equals the one with nothing stored.
    EXPECT_EQ(MainWindow::ComputeFrame(big, 100, 50, 900, 900, design), QRect(460, 100, 1000, 800));

    // The area spans 100 to 1700 across and 40 to 940 down. A window corner may lie up to 50 left
    // of it but not above it, and must stay more than 100 from the right and bottom edges, so 1599
    // and 839 are the last values that pass.
    const QList<QRect> area = {QRect(100, 40, 1600, 900)};
    EXPECT_TRUE(MainWindow::IsOnScreen(50, 40, area));
    EXPECT_FALSE(MainWindow::IsOnScreen(49, 40, area));
    EXPECT_FALSE(MainWindow::IsOnScreen(100, 39, area));
    EXPECT_FALSE(MainWindow::IsOnScreen(1600, 40, area));
    EXPECT_TRUE(MainWindow::IsOnScreen(1599, 839, area));
    // The point is off the first display but within the second; being on one of them is enough.
    EXPECT_TRUE(MainWindow::IsOnScreen(2000, 100, {QRect(0, 0, 1000, 800), QRect(1000, 0, 1920, 1080)}));
}

TEST_F(ShellTest, MenuBarTreeShortcutsAndLookup)
{
    MainMenuBar& bar = MainMenuBar::Instance();
    EXPECT_EQ(Captions(bar.EditMenu()), QStringList({"&Undo", "-", "Cu&t", "&Copy", "&Paste", "&Delete", "-", "Select &All", "-", "Paste and &Detect"}));
    EXPECT_EQ(Captions(bar.HelpMenu()), QStringList({"About Gearloft", QString::fromUtf8("Check for Updates\u2026"), "-", QString::fromUtf8("Report a Bug\u2026"), QString::fromUtf8("Suggest a Tool\u2026")}));
    const QStringList withShortcut = {"FileOpenFile", "EditUndo", "EditCut", "EditCopy", "EditPaste", "EditSelectAll", "ViewToggleSidebar", "ViewFilter", "WindowMinimize"};
    for (const QString& name : {"FileOpenFile", "FileQuit", "EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll", "EditPasteAndDetect", "ViewToggleSidebar", "ViewFilter", "WindowMinimize", "WindowMaximize", "HelpAboutGearloft", "HelpCheckForUpdates", "HelpReportBug", "HelpSuggestTool"}) {
        QAction* item = bar.Item(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        // Checks both directions: a listed item must have a shortcut, and an item not listed, such
        // as FileQuit or EditClear, must have none.
        EXPECT_EQ(!item->shortcut().isEmpty(), withShortcut.contains(name)) << name.toStdString();
    }
    EXPECT_NE(bar.Item("ToolsAll"), nullptr);
    EXPECT_EQ(bar.Item("NoSuchItem"), nullptr);
}

// Routing asks the focused control, then the window, then the application, and an item nobody
// takes counts as not handled. The tests of IsHandled and Route go together, since an item may
// only be routed where it is handled.
TEST_F(ShellTest, MenuRoutingPrefersFocusedControlThenWindowThenApp)
{
    FakeRegistry reg;
    reg.Add("Alpha", "A", 50);
    App app;
    MainWindow* w = MainWindow::Instance();
    w->show();
    QApplication::setActiveWindow(w);
    MainMenuBar& bar = MainMenuBar::Instance();
    // The window handles its items; Paste and Detect falls to the application.
    EXPECT_TRUE(bar.IsHandled("ViewToggleSidebar"));
    EXPECT_TRUE(bar.IsHandled("EditPasteAndDetect"));
    EXPECT_FALSE(bar.IsHandled("HelpCheckForUpdates")); // no update checker installed
    EXPECT_TRUE(bar.Route("ViewToggleSidebar"));
    EXPECT_TRUE(w->SidebarHidden());
    // The caption names what the next choice will do, so it reads "Show" while the sidebar is
    // hidden.
    EXPECT_EQ(bar.Item("ViewToggleSidebar")->text(), "Show Sidebar");
    bar.Route("ViewToggleSidebar");
    EXPECT_EQ(bar.Item("ViewToggleSidebar")->text(), "Hide Sidebar");

    // A focused text field takes the standard Edit items.
    w->FilterField()->setText("abc");
    w->FilterField()->setFocus();
    QApplication::processEvents();
    // Whether the field really gets the focus depends on the window system the test runs under, so
    // these checks are made only when it did.
    if (QApplication::focusWidget() == w->FilterField()) {
        EXPECT_TRUE(bar.IsHandled("EditSelectAll"));
        EXPECT_TRUE(bar.Route("EditSelectAll"));
        EXPECT_EQ(w->FilterField()->selectedText(), "abc");
    }
    delete w;
}

TEST_F(ShellTest, MainWindowDisplaysCachesAndFilters)
{
    FakeRegistry reg;
    // The last flag makes this tool one that opens files, which is why Open File is enabled for
    // Alpha and disabled for Beta.
    FakeTool* alpha = reg.Add("Alpha", "Text", 0, true, true);
    FakeTool* beta = reg.Add("Beta", "Converters");
    FakeTool* noView = reg.Add("Gamma", "Text", 0, false);
    App app;
    MainWindow* w = MainWindow::Instance();
    // Opening shows the first registry tool ("Beta", category Converters).
    EXPECT_EQ(w->CurrentToolName(), "Beta");
    EXPECT_EQ(w->windowTitle(), "Gearloft - Beta");
    // The window is never shown in this test, so isVisible would be false for its children in any
    // case. isVisibleTo tells whether the label would appear if the window were shown.
    EXPECT_FALSE(w->EmptyLabel()->isVisibleTo(w));
    EXPECT_EQ(Settings::GetString("lastTool", ""), "Beta");
    EXPECT_FALSE(MainMenuBar::Instance().Item("FileOpenFile")->isEnabled());

    w->ShowTool("alpha", "hello");
    EXPECT_EQ(w->CurrentToolName(), "Alpha");
    EXPECT_TRUE(MainMenuBar::Instance().Item("FileOpenFile")->isEnabled());
    auto* view = static_cast<FakeView*>(w->CurrentView());
    EXPECT_EQ(view->received, QStringList({"hello"}));
    EXPECT_EQ(view->opened, 1);
    // Switching away and back must reuse the cached views: one creation per tool and the same view
    // pointer as before, so what a user left in a view is still there.
    w->ShowTool("Beta", "");
    w->ShowTool("Alpha", "");
    EXPECT_EQ(alpha->created, 1);
    EXPECT_EQ(beta->created, 1);
    EXPECT_EQ(w->CurrentView(), view);

    // A tool without a view changes nothing.
    w->ShowTool("Gamma", "x");
    EXPECT_EQ(w->CurrentToolName(), "Alpha");
    EXPECT_TRUE(view->isVisibleTo(w));
    // The view was asked for once before the switch was given up, so the old view must still be in
    // place when a tool has none to offer.
    EXPECT_EQ(noView->created, 1);
    // An unknown name changes nothing, not even the filter.
    w->FilterField()->setText("al");
    w->ShowTool("Nope", "x");
    EXPECT_EQ(w->FilterField()->text(), "al");
    EXPECT_EQ(w->Sidebar()->Items().size(), 2u); // header + Alpha

    w->FilterField()->setText("zzz");
    EXPECT_EQ(w->Sidebar()->EmptyMessage(), "No tools match");
    // Beta is hidden by the filter "zzz". Showing a known tool clears the filter, in contrast to
    // the unknown name above, which left "al" standing.
    w->ShowTool("Beta", "");
    EXPECT_EQ(w->FilterField()->text(), "");

    // Favourites mode: flat list by name, with its empty texts.
    w->ToolViewButton()->SetSelectedSegmentIndex(1);
    // The index is set first and the signal sent by hand, which together stand for a click on the
    // second segment.
    emit w->ToolViewButton()->Pressed(1);
    EXPECT_EQ(Settings::GetInteger("sidebarView", 0), 1);
    EXPECT_EQ(w->Sidebar()->EmptyMessage(), "No favorites yet.|Click the heart on a tool|to add it here.");
    w->ToggleFavorite(alpha);
    w->ToggleFavorite(beta);
    ASSERT_EQ(w->Sidebar()->Items().size(), 2u);
    EXPECT_FALSE(w->Sidebar()->Items()[0].IsHeader);
    // By category Beta would come first, as in the full list. Alpha in front, with no header,
    // shows that favourites are sorted by name alone.
    EXPECT_EQ(w->Sidebar()->Items()[0].Tool, alpha);
    w->FilterField()->setText("qqq");
    EXPECT_EQ(w->Sidebar()->EmptyMessage(), "No favorites match.");
    delete w;
}

TEST_F(ShellTest, SidebarHideMovesHeaderAndPanelAndSaves)
{
    FakeRegistry reg;
    reg.Add("Alpha", "Text");
    App app;
    MainWindow* w = MainWindow::Instance();
    // A fixed content size makes the expected numbers exact. The panel keeps 12 at the right and
    // bottom: hidden, 1000 - 12 - 12 = 976 wide; shown, it starts at 244 and is 1000 - 244 - 12 =
    // 744 wide. The icon moves by the same 232, from 24 to 256.
    w->Content()->resize(1000, 800);
    w->SetSidebarHidden(true);
    EXPECT_EQ(w->HeaderIcon()->geometry().left(), 24);
    EXPECT_EQ(w->TitleLabel()->geometry(), QRect(72, 14, 868, 28));
    EXPECT_EQ(w->DescLabel()->geometry().left(), 72);
    EXPECT_EQ(w->ToolPanel()->geometry(), QRect(12, 72, 976, 716));
    EXPECT_EQ(w->EmptyLabel()->geometry().width(), 976);
    EXPECT_FALSE(w->FilterField()->isVisibleTo(w));
    EXPECT_EQ(Settings::GetInteger("sidebarHidden", 0), 1);
    w->SetSidebarHidden(false);
    EXPECT_EQ(w->ToolPanel()->geometry(), QRect(244, 72, 744, 716));
    EXPECT_EQ(w->HeaderIcon()->geometry(), QRect(256, 18, 36, 36));
    EXPECT_EQ(w->FavoriteButton()->geometry(), QRect(948, 18, 32, 32));
    delete w;
}

TEST_F(ShellTest, ToolsMenuAndTrayListFavouritesByName)
{
    FakeRegistry reg;
    reg.Add("Unix Time", "Converters");
    reg.Add("Base64", "Encoding");
    reg.Add("JSON Formatter", "JSON");
    App app;
    app.RebuildToolsMenu();
    QMenu* tools = MainMenuBar::Instance().ToolsMenu();
    EXPECT_EQ(Captions(tools), QStringList({"No favorites yet", "-", "All"}));
    EXPECT_FALSE(tools->actions().first()->isEnabled());
    EXPECT_EQ(app.ToolsMenuTopItems(), 2);
    // The stored list is split at "|". The two spellings of JSON Formatter collapse into one
    // entry, the unknown "Nope" is skipped, and the rest is sorted by name.
    Settings::SetString("favorites", "Unix Time|json formatter|JSON Formatter|Base64|Nope");
    app.RebuildToolsMenu();
    // The second rebuild must replace the entries of the first and not add to them.
    app.RebuildToolsMenu();
    EXPECT_EQ(Captions(tools), QStringList({"Base64", "JSON Formatter", "Unix Time", "-", "All"}));
    // Counts what stands before "All", separator included: three favourites and one separator.
    // With no favourites it is the disabled notice and the separator, hence 2 above.
    EXPECT_EQ(app.ToolsMenuTopItems(), 4);
    EXPECT_EQ(Captions(MainMenuBar::Instance().ToolsAllMenu()),
              QStringList({"CONVERTERS", "Unix Time", "-", "ENCODING", "Base64", "-", "JSON", "JSON Formatter"}));

    TrayController tray;
    const QStringList root = Captions(tray.RootMenu());
    EXPECT_EQ(root, QStringList({"Base64", "JSON Formatter", "Unix Time", "-", "All Tools", "-", "Paste and Detect", "Show Gearloft", "Quit Gearloft"}));
    // The "All" submenu is filled once per process; clear it for later tests.
    MainMenuBar::Instance().ToolsAllMenu()->clear();
    // The window the menu made shows a tool of this test's registry.
    delete MainWindow::Existing();
}

TEST_F(ShellTest, TrayChoiceRepeatedWithinThreeTenthsIsIgnored)
{
    FakeRegistry reg;
    reg.Add("Alpha", "Text");
    reg.Add("Beta", "Text");
    App app;
    qint64 now = 6000;
    Ticks::SetClock([&] { return now; });
    TrayController tray;
    tray.Choose("Beta");
    MainWindow* w = MainWindow::Existing();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->CurrentToolName(), "Beta");
    // Moves away from Beta, so that an ignored choice can be told from an accepted one by the
    // current tool.
    w->ShowTool("Alpha", "");
    now += 17; // 0.283 s
    tray.Choose("beta");
    EXPECT_EQ(w->CurrentToolName(), "Alpha");
    // Now 18 ticks have passed since the accepted choice at 6000 but only one since the ignored
    // one. The choice works, so an ignored choice does not prolong the wait.
    now += 1; // 0.3 s after the first choice
    tray.Choose("Beta");
    EXPECT_EQ(w->CurrentToolName(), "Beta");
    Ticks::SetClock({});
    delete w;
}

TEST(FeedbackLink, AddressCarriesKindVersionAndSystem)
{
    EXPECT_EQ(Feedback::ArchitectureText("x86_64"), "x64");
    EXPECT_EQ(Feedback::ArchitectureText("arm64"), "arm64");
    const QUrl url = Feedback::Address("bug");
    EXPECT_EQ(url.host(), "gearloft.example.org");
    EXPECT_EQ(url.path(), "/gearloft/feedback/");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue("type"), "bug");
    EXPECT_EQ(query.queryItemValue("v"), "1.1.0");
    // The system text holds characters that are escaped in an address, so it is compared after
    // full decoding.
    EXPECT_EQ(query.queryItemValue("os", QUrl::FullyDecoded), Feedback::SystemText());
    EXPECT_TRUE(Feedback::SystemText().endsWith(")"));
}

TEST_F(ShellTest, OpeningAddsOneFileSeparatorAndClosingSaves)
{
    FakeRegistry reg;
    reg.Add("Alpha", "Text");
    int launchChecks = 0;
    // The first hook is the check made at launch, counted here through a reference to a local
    // variable. The hooks are therefore emptied again before the test ends.
    AboutHooks::Install({[&] { ++launchChecks; }, {}, {}});
    App app;
    app.Event_Opening();
    EXPECT_EQ(Captions(MainMenuBar::Instance().FileMenu()), QStringList({QString::fromUtf8("&Open File\u2026"), "-", "E&xit"}));
    EXPECT_EQ(launchChecks, 1);
    EXPECT_EQ(app.ToolsMenuTopItems(), 2);
    Settings::SetInteger("windowLeft", 3);
    app.Event_Closing();
    EXPECT_TRUE(ReadSettingsFile().contains("windowLeft"));
    AboutHooks::Install({});
    // Undo the separator for later tests in this process.
    QMenu* file = MainMenuBar::Instance().FileMenu();
    // Index 1 is the separator between Open File and Exit. The menu bar is shared by the process,
    // so a separator left behind would be doubled at the next opening.
    file->removeAction(file->actions().at(1));
    delete MainWindow::Existing();
}

TEST_F(ShellTest, WithoutAnActiveWindowTheMainWindowHandlesItsItems)
{
    FakeRegistry reg;
    reg.Add("Alpha", "Text");
    App app;
    MainWindow* w = MainWindow::Instance();
    // With no active window there is nothing in front to ask, so routing must fall back to the
    // existing main window. The fixture records the address in place of a browser opening it.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    EXPECT_TRUE(MainMenuBar::Instance().IsHandled("HelpReportBug"));
    EXPECT_TRUE(MainMenuBar::Instance().Route("HelpReportBug"));
    ASSERT_EQ(dialogs.urls.size(), 1);
    EXPECT_EQ(QUrlQuery(dialogs.urls[0]).queryItemValue("type"), "bug");
    delete w;
}
