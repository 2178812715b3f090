// Everything that reaches an area while a large text goes in (made flat on
// the worker, the old text emptied, the slices) takes its turn in the order
// it came: the same steps made during the load and after it leave the same
// text, caret, selection, clipboard, undo chain, context menu and tool
// result.
#include "RunnerWait.h"
#include "TextViewFixture.h"
#include "ViewTestSupport.h"
#include "tools/text/ui/CaseConverterTool.h"
#include "tools/text/ui/CaseConverterUI.h"
#include "tools/text/ui/LineSortTool.h"
#include "tools/text/ui/LineSortUI.h"
#include "tools/text/ui/RegExpTool.h"
#include "tools/text/ui/RegExpUI.h"
#include "tools/text/ui/StringInspectorTool.h"
#include "tools/text/ui/StringInspectorUI.h"
#include "tools/text/ui/TextDiffTool.h"
#include "tools/text/ui/TextDiffUI.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <ostream>
#include <memory>

namespace {

// Makes the same steps during a large paste and after it, in a bare area or inside a tool's view,
// and requires both runs to leave the same state. PasteAndAct opens the host, selects a word,
// pastes over it, checks that the load is in the wanted phase, runs the steps on a Scene, then
// waits for areas, pause and runner before filling an Outcome. The table test runs its rows once
// per phase; two further tests cover a caret at the edge of the part already in and the line
// breaks of a copy. Mouse, drop and menu helpers send events straight to the viewport. The
// clipboard is shared by all runs, so each sets it before reading it.
const auto ctrl = Qt::ControlModifier;

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

// 1.2 M units of lines: made flat on a worker, then about ten slices.
QString LargeText()
{
    QString text;
    text.reserve(1200200);
    // Lines of 113 units, 10,620 of them, make 1,200,060 units in all.
    for (int line = 0; text.size() < 1200000; ++line)
        text += QStringLiteral("line %1 ").arg(line, 6, 10, QLatin1Char('0')) + QString(100, QLatin1Char('w')) + "\n";
    return text;
}

const QString kOld = QStringLiteral("the old text\nand its last line\n");

// An old text of more blocks than an area empties at once.
QString ManyBlocks()
{
    // Starts with kOld so that "old" is still at 4 to 7 and the first block still reads "the old
    // text", by which PasteAndAct tells that the clearing is not over. The 4,096 lines beyond
    // ClearBlocks leave blocks over after one round.
    return kOld + QStringLiteral("o\n").repeated(TextArea::ClearBlocks + 4096);
}

void WaitAllLoaded(TextArea* area)
{
    // The ASSERT returns when a wait fails, which keeps a stuck load from looping here for good.
    while (area->Loading())
        ASSERT_TRUE(TextViewFixture::WaitLoaded(area));
}

// In the order a paste passes through them: the old text still whole, its blocks being removed,
// the new text partly in, all done.
enum class When { WorkerPhase, Clearing, Slices, AfterTheLoad };

// The names also become suffixes of the parameterized tests, where GoogleTest allows letters,
// digits and underscores. AfterTheLoad leaves the switch for the last return, so every path
// returns a string.
const char* NameOf(When when)
{
    switch (when) {
    case When::WorkerPhase:
        return "WorkerPhase";
    case When::Clearing:
        return "Clearing";
    case When::Slices:
        return "Slices";
    case When::AfterTheLoad:
        break;
    }
    return "AfterTheLoad";
}

// GoogleTest finds this by argument-dependent lookup and prints the parameter by name.
void PrintTo(When when, std::ostream* os)
{
    *os << NameOf(when);
}

// Pointers into objects that PasteAndAct owns, valid while the steps run. Those that a host does
// not have stay null, and PasteAndAct tests `other` and `output` before using them.
struct Scene {
    TextArea* area = nullptr;  // where the large text is pasted
    TextArea* other = nullptr; // Text Diff's right side
    // Null for the bare area, so steps that call the view belong to rows with a tool as host.
    KitView* view = nullptr;
    TextDiffUI* diff = nullptr;
    // The tool's result: its output area, once its pause and run are over.
    InputPause* pause = nullptr;
    // Set together with `pause` for the converter, the sorter and the RegExp tester; null means
    // that no result is read.
    TextArea* output = nullptr;
    QString menu; // the first context menu shown: its commands, enabled or not
};

struct Outcome {
    QString text;
    QString other;
    QString clipboard;
    QString result;
    QString menu;
    // The text after one further undo, taken last because that undo changes the area.
    QString undone;
    // Kept apart from `position` so that a selection made in the other direction counts as a
    // difference.
    int anchor = -1;
    int position = -1;
};

// A point of the viewport that shows `offset`, its line scrolled to the top
// (lines shorter than the area is wide).
QPoint PointOf(TextArea* area, int offset)
{
    // QPlainTextEdit scrolls vertically by lines, so with unwrapped lines the block number is the
    // scroll value. The scrolling has to come before cursorRect, whose result is in viewport
    // coordinates and moves with it.
    QTextCursor at(area->document());
    at.setPosition(offset);
    area->verticalScrollBar()->setValue(at.blockNumber());
    area->horizontalScrollBar()->setValue(0);
    return area->cursorRect(at).center();
}

void Mouse(TextArea* area, QEvent::Type type, int offset, Qt::MouseButtons buttons)
{
    const QPointF at(PointOf(area, offset));
    // Qt's convention for mouse events: a move names no button as its cause and reports the held
    // ones in `buttons`, while press and release name the left one.
    QMouseEvent event(type, at, area->viewport()->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &event);
}

void ClickAt(TextArea* area, int offset)
{
    Mouse(area, QEvent::MouseButtonPress, offset, Qt::LeftButton);
    // The released button is no longer among those held, hence NoButton.
    Mouse(area, QEvent::MouseButtonRelease, offset, Qt::NoButton);
}

// Leaves the anchor at `from` and the caret at `to`, with a move half way as in a real drag: from
// 5 to 9 it passes 7. Each point is worked out anew because PointOf scrolls the area.
void DragSelect(TextArea* area, int from, int to)
{
    Mouse(area, QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(area, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    Mouse(area, QEvent::MouseMove, to, Qt::LeftButton);
    Mouse(area, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// Drops text from elsewhere where `offset` is shown.
void DropAt(TextArea* area, int offset, const QString& text)
{
    QMimeData data;
    data.setText(text);
    // Finding the point scrolls the area, so it is done once, before the first event, and all
    // three events use the same spot.
    const QPoint at = PointOf(area, offset);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &dropped);
}

// Opens the area's context menu and chooses the command named `name` (its
// object name); the first menu's commands and their states go to `shown`.
void ContextMenu(TextArea* area, const QString& name, QString& shown)
{
    // Set by the callback and checked right after the event is sent, so the callback has to run
    // inside that sendEvent, while the menu is open. This is also why it may capture locals by
    // reference.
    bool found = false;
    // Queued before the event is sent: once the menu is open, control does not come back here
    // until it closes.
    QTimer::singleShot(0, area, [&] {
        QMenu* menu = nullptr;
        for (QMenu* m : area->findChildren<QMenu*>()) {
            // Menus that are not showing can also be children of the area; visibility picks the
            // open one.
            if (m->isVisible())
                menu = m;
        }
        if (!menu)
            return;
        found = true;
        QString list;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            // Entries without an object name, such as separators, are not commands to compare.
            if (action->objectName().isEmpty())
                continue;
            // Gives text such as "edit-undo+ edit-redo- ". Each entry ends in one space, so
            // counting spaces counts the commands.
            list += action->objectName() + (action->isEnabled() ? "+ " : "- ");
            if (action->objectName() == name)
                chosen = action;
        }
        // With several menus in one row of steps, the first one's states stay.
        if (shown.isEmpty())
            shown = list;
        if (chosen)
            chosen->trigger();
        // Triggering an action from code does not close the menu, so it is closed here to let the
        // sender go on.
        menu->close();
    });
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->viewport()->mapToGlobal(at));
    QApplication::sendEvent(area->viewport(), &event);
    EXPECT_TRUE(found) << "no context menu";
}

enum class Host { Bare, TextDiff, CaseConverter, LineSort, RegExpTester, StringInspector };

// Pastes the large text over "old" in the host's area, acts at `when`, and
// reads what the steps left once every text is in.
Outcome PasteAndAct(Host host, const QString& old, const QString& large, When when,
                    const std::function<void(Scene&)>& act)
{
    Outcome out;
    Scene scene;
    std::unique_ptr<TextArea> bare;
    TextDiffTool diffTool;
    CaseConverterTool caseTool;
    LineSortTool sortTool;
    RegExpTool regExpTool;
    StringInspectorTool inspectorTool;
    // Declared after the tools, so it is destroyed before the tool it was opened on.
    std::unique_ptr<KitView> view;
    if (host == Host::Bare) {
        bare = std::make_unique<TextArea>(nullptr, "A", true, false, false);
        bare->resize(400, 300);
        bare->show();
        scene.area = bare.get();
    } else if (host == Host::TextDiff) {
        auto diff = OpenView<TextDiffUI>(diffTool);
        // The raw pointers are taken before the view is moved into `view`; the move hands over
        // ownership and leaves the object where it is.
        scene.diff = diff.get();
        scene.area = diff->LeftArea();
        scene.other = diff->RightArea();
        // A short known text, so that after a Swap the left side must read "right side".
        scene.other->SetText(QStringLiteral("right side\n"));
        view = std::move(diff);
    } else if (host == Host::CaseConverter) {
        auto converter = OpenView<CaseConverterUI>(caseTool);
        scene.area = converter->InputArea();
        scene.pause = converter->Pause();
        scene.output = converter->OutputArea();
        view = std::move(converter);
    } else if (host == Host::LineSort) {
        auto sort = OpenView<LineSortUI>(sortTool);
        scene.area = sort->InputArea();
        scene.pause = sort->Pause();
        scene.output = sort->OutputArea();
        view = std::move(sort);
    } else if (host == Host::RegExpTester) {
        auto regExp = OpenView<RegExpUI>(regExpTool);
        scene.area = regExp->TestArea();
        scene.pause = regExp->Pause();
        scene.output = regExp->MatchesArea();
        view = std::move(regExp);
    } else {
        auto inspector = OpenView<StringInspectorUI>(inspectorTool);
        scene.area = inspector->InputArea();
        view = std::move(inspector);
    }
    scene.view = view.get();
    TextArea* area = scene.area;
    area->SetText(old);
    // The old text may itself load in slices, and the selection below needs it to be in.
    WaitAllLoaded(area);
    QTextCursor word(area->document());
    word.setPosition(4);
    word.setPosition(7, QTextCursor::KeepAnchor);
    area->setTextCursor(word);
    Clipboard()->setText(large);
    // Made before the paste, unlike a spy made afterwards, so that a LoadStarted sent by the key
    // press itself is counted.
    QSignalSpy started(area, &TextArea::LoadStarted);
    QTest::keyClick(area, Qt::Key_V, ctrl);
    // The paste has taken its text by now; "before" marks a run whose steps copied nothing.
    Clipboard()->setText(QStringLiteral("before"));
    [&] {
        ASSERT_TRUE(area->Loading()) << "the paste made no new text";
        const QString first = area->document()->firstBlock().text();
        switch (when) {
        case When::WorkerPhase:
            // No events have been processed since the key press, so the worker's text cannot have
            // been put in yet.
            ASSERT_EQ(first, QStringLiteral("the old text")) << "past the worker phase";
            break;
        case When::Clearing:
        case When::Slices:
            // The worker's text starts the load: the old text's blocks go
            // first when there are many of them.
            ASSERT_GE(started.size(), 1);
            // One start has already been counted, from the paste; the next one comes when the
            // worker's text is ready.
            WaitForNext(started);
            ASSERT_TRUE(area->Loading());
            if (when == When::Clearing) {
                ASSERT_EQ(area->document()->firstBlock().text(), QStringLiteral("the old text")) << "not clearing";
            } else {
                ASSERT_TRUE(area->document()->firstBlock().text().startsWith(QStringLiteral("the line")));
                // Fewer than 600,030 characters in the document means that much of the text is
                // still to come, so the steps do fall within the load.
                ASSERT_LT(area->document()->characterCount(), large.size() / 2) << "past the first slices";
            }
            break;
        case When::AfterTheLoad:
            WaitAllLoaded(area);
            break;
        }
    }();
    act(scene);
    WaitAllLoaded(area);
    // A swap can start a load on the right side too, and its text is read below.
    if (scene.other)
        WaitAllLoaded(scene.other);
    if (scene.output) {
        // The tool's result for the text the steps left.
        do {
            // Pause, run and output load follow one another, and events handled during a wait can
            // start the pause again. The loop therefore repeats until neither the timer nor the
            // runner is active; otherwise the result could belong to an earlier text.
            EXPECT_TRUE(TextViewFixture::WaitPause(scene.pause));
            SettleRunner(scene.view->Runner());
            WaitAllLoaded(scene.output);
        } while (scene.pause->Timer()->isActive() || scene.view->Runner()->IsBusy());
        out.result = scene.output->Text();
    }
    // Everything is read before the undo below, which would change the text and the caret.
    out.clipboard = Clipboard()->text();
    out.anchor = area->textCursor().anchor();
    out.position = area->textCursor().position();
    out.text = area->Text();
    out.other = scene.other ? scene.other->Text() : QString();
    out.menu = scene.menu;
    // The undo chain: the last step undone.
    QTest::keyClick(area, Qt::Key_Z, ctrl);
    WaitAllLoaded(area);
    out.undone = area->Text();
    return out;
}

class TextAreaLoadOrderTest : public TextViewFixture {};

// The table below, once for each phase of the load.
class TextAreaLoadOrderPhaseTest : public TextViewFixture, public ::testing::WithParamInterface<When> {};

// One instance per phase during the load. AfterTheLoad is not a parameter, since each row runs it
// as its reference.
INSTANTIATE_TEST_SUITE_P(Phases, TextAreaLoadOrderPhaseTest,
                         ::testing::Values(When::WorkerPhase, When::Clearing, When::Slices),
                         [](const ::testing::TestParamInfo<When>& info) { return NameOf(info.param); });

// For each row the late run is the reference: it is checked against the row's own expectation,
// then the run in the phase under test must match it in every value read.
TEST_P(TextAreaLoadOrderPhaseTest, WhatReachesAnAreaDuringALoadTakesItsTurn)
{
    const QString large = LargeText();
    const QString whole = QStringLiteral("the ") + large + QStringLiteral(" text\nand its last line\n");
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Captured by value because the step runs long after the call that made it has returned.
        return [k, m](Scene& s) { QTest::keyClick(s.area, k, m); };
    };
    auto menu = [](const char* name) {
        return [name](Scene& s) { ContextMenu(s.area, QString::fromLatin1(name), s.menu); };
    };
    auto steps = [](std::initializer_list<std::function<void(Scene&)>> list) {
        // Copied into a vector because the array behind an initializer_list ends with the
        // expression that made it, while the returned step is kept in the table.
        std::vector<std::function<void(Scene&)>> all(list);
        return [all](Scene& s) {
            for (const auto& step : all)
                step(s);
        };
    };
    auto drag = [](Scene& s) { DragSelect(s.area, 5, 9); };
    struct Row {
        const char* name;
        Host host;
        std::function<void(Scene&)> act;
        // What the steps leave after the load, where a row checks it.
        std::function<void(const Outcome&)> expect;
        // The first menu's states are told before the steps kept are done.
        bool menuStates = true;
    };
    const Row rows[] = {
        {"a click, then a key", Host::Bare,
         steps({[](Scene& s) { ClickAt(s.area, 7); }, key(Qt::Key_K)}),
         [&](const Outcome& o) { EXPECT_TRUE(o.text == QString(whole).insert(7, QLatin1Char('k'))); }},
        {"a key, a click, a key", Host::Bare,
         steps({key(Qt::Key_X), [](Scene& s) { ClickAt(s.area, 7); }, key(Qt::Key_Y)}),
         [&](const Outcome& o) {
             // The "x" goes in at the caret after the paste, 4 + 1,200,060; the click then moves
             // the caret to 7, so the "y" gives "the linye 000000". Swapping the order of steps
             // would put both letters in one place.
             const QString typed = QString(whole).insert(4 + large.size(), QLatin1Char('x'));
             EXPECT_TRUE(o.text == QString(typed).insert(7, QLatin1Char('y')));
         }},
        {"a drag selection, then Ctrl+C", Host::Bare, steps({drag, key(Qt::Key_C, ctrl)}),
         [&](const Outcome& o) {
             EXPECT_EQ(o.clipboard, whole.mid(5, 4));
             // The copy must leave the selection, with its direction, as the drag made it.
             EXPECT_EQ(o.anchor, 5);
             EXPECT_EQ(o.position, 9);
         }},
        {"context menu: Undo", Host::Bare, menu("edit-undo"),
         [&](const Outcome& o) { EXPECT_TRUE(o.text == kOld || o.text.startsWith(kOld)); }},
        {"Ctrl+Z, context menu: Redo", Host::Bare, steps({key(Qt::Key_Z, ctrl), menu("edit-redo")}),
         [&](const Outcome& o) { EXPECT_TRUE(o.text.startsWith(QStringLiteral("the line"))); }, false},
        {"a drag selection, context menu: Cut", Host::Bare, steps({drag, menu("edit-cut")}),
         [&](const Outcome& o) {
             EXPECT_EQ(o.clipboard, whole.mid(5, 4));
             EXPECT_TRUE(o.text == QString(whole).remove(5, 4));
         }},
        {"a drag selection, context menu: Copy", Host::Bare, steps({drag, menu("edit-copy")}),
         [&](const Outcome& o) { EXPECT_EQ(o.clipboard, whole.mid(5, 4)); }},
        {"a drag selection, context menu: Delete", Host::Bare, steps({drag, menu("edit-delete")}),
         [&](const Outcome& o) {
             // Delete, unlike Cut, must leave the clipboard alone.
             EXPECT_EQ(o.clipboard, QStringLiteral("before"));
             EXPECT_TRUE(o.text == QString(whole).remove(5, 4));
         }},
        {"context menu: Paste", Host::Bare, menu("edit-paste"),
         [&](const Outcome& o) { EXPECT_TRUE(o.text == QString(whole).insert(4 + large.size(), "before")); }},
        {"context menu: Select All, then Copy", Host::Bare, steps({menu("select-all"), menu("edit-copy")}),
         [&](const Outcome& o) {
             EXPECT_EQ(o.clipboard.size(), whole.size());
             EXPECT_TRUE(o.clipboard == whole);
         }},
        {"a drop, then a key", Host::Bare,
         steps({[](Scene& s) { DropAt(s.area, 7, QStringLiteral("dropped")); }, key(Qt::Key_K)}),
         [&](const Outcome& o) { EXPECT_TRUE(o.text == QString(whole).insert(7, QStringLiteral("droppedk"))); }},
        {"a key, then Swap", Host::TextDiff,
         steps({key(Qt::Key_X), [](Scene& s) { s.diff->SwapButton()->click(); }, key(Qt::Key_Y)}),
         [&](const Outcome& o) {
             // The "x" was typed before the Swap and so travels to the right side with the large
             // text. The "y" comes after it and goes into the left area, at the start of the text
             // swapped in.
             EXPECT_TRUE(o.other == QString(whole).insert(4 + large.size(), QLatin1Char('x')));
             EXPECT_EQ(o.text, QStringLiteral("yright side\n"));
         }},
        {"Line Sort: a key, then the tool sets a text", Host::LineSort,
         steps({key(Qt::Key_X), [](Scene& s) { s.view->ReceiveText(QStringLiteral("b\na\n")); }, key(Qt::Key_Y)}),
         [&](const Outcome& o) {
             // The text set by the tool replaces the pasted one and the earlier "x"; the later "y"
             // lands at its start.
             EXPECT_EQ(o.text, QStringLiteral("yb\na\n"));
             // Checks here just that there is a result; its content is compared between the two
             // runs below.
             EXPECT_FALSE(o.result.isEmpty());
         }},
        {"RegExp Tester: a key, then the tool sets a text", Host::RegExpTester,
         steps({key(Qt::Key_X), [](Scene& s) { s.view->ReceiveText(QStringLiteral("second text\n")); },
                key(Qt::Key_Y)}),
         [&](const Outcome& o) { EXPECT_EQ(o.text, QStringLiteral("ysecond text\n")); }},
        {"String Inspector: a key, then the tool sets a text", Host::StringInspector,
         steps({key(Qt::Key_X), [](Scene& s) { s.view->ReceiveText(QStringLiteral("second text\n")); },
                key(Qt::Key_Y)}),
         [&](const Outcome& o) { EXPECT_EQ(o.text, QStringLiteral("ysecond text\n")); }},
        {"Text Diff: a key, then the tool sets a text", Host::TextDiff,
         steps({key(Qt::Key_X), [](Scene& s) { s.view->ReceiveText(QStringLiteral("second text\n")); },
                key(Qt::Key_Y)}),
         [&](const Outcome& o) { EXPECT_EQ(o.text, QStringLiteral("ysecond text\n")); }},
        {"a key, then the tool sets a text", Host::CaseConverter,
         steps({key(Qt::Key_X), [](Scene& s) { s.view->ReceiveText(QStringLiteral("second text\n")); },
                key(Qt::Key_Y)}),
         [&](const Outcome& o) {
             EXPECT_EQ(o.text, QStringLiteral("ysecond text\n"));
             EXPECT_FALSE(o.result.isEmpty());
         }},
        {"a key, then Clear", Host::CaseConverter,
         steps({key(Qt::Key_X), [](Scene& s) { s.view->ClearButton()->click(); }, key(Qt::Key_Y)}),
         [&](const Outcome& o) { EXPECT_EQ(o.text, QStringLiteral("y")); }},
    };
    const When phase = GetParam();
    // The short old text gives no clearing phase to stop in, so that phase alone uses the long
    // one.
    const QString old = phase == When::Clearing ? ManyBlocks() : kOld;
    for (const Row& row : rows) {
        {
            SCOPED_TRACE(row.name);
            const Outcome after = PasteAndAct(row.host, old, large, When::AfterTheLoad, row.act);
            // The rows' expectations are built from kOld. With ManyBlocks the text also ends in
            // thousands of "o" lines, so for Clearing only the comparison of the two runs counts.
            if (phase != When::Clearing)
                row.expect(after);
            const Outcome during = PasteAndAct(row.host, old, large, phase, row.act);
            EXPECT_EQ(during.text.size(), after.text.size());
            EXPECT_TRUE(during.text == after.text) << "text";
            EXPECT_TRUE(during.other == after.other) << "the other side";
            EXPECT_EQ(during.clipboard.size(), after.clipboard.size());
            EXPECT_TRUE(during.clipboard == after.clipboard) << "clipboard";
            EXPECT_EQ(during.anchor, after.anchor);
            EXPECT_EQ(during.position, after.position);
            EXPECT_TRUE(during.undone == after.undone) << "undone";
            EXPECT_TRUE(during.result == after.result) << "tool result";
            if (row.menuStates)
                EXPECT_EQ(during.menu.toStdString(), after.menu.toStdString());
            else
                EXPECT_EQ(during.menu.count(' '), after.menu.count(' '));
        }
    }
}

// A caret or selection made in the slices at the end of the part already
// in stays where it was made when the next slices go in after it.
TEST_F(TextAreaLoadOrderTest, ACaretAtTheEndOfThePartInStaysThere)
{
    const QString large = LargeText();
    struct Row {
        const char* name;
        bool drag;
    };
    for (const Row row : {Row{"a click, then a key", false}, Row{"a drag, then Ctrl+C", true}}) {
        SCOPED_TRACE(row.name);
        TextArea area(nullptr, "A", true, false, false);
        // PointOf needs lines narrower than the area, and the end of the part in may lie far along
        // a line of 112 characters, so this area is wider than the others.
        area.resize(1400, 300);
        area.show();
        area.SetText(large);
        ASSERT_TRUE(area.Loading());
        // The first slice is in: its end is the document's.
        const int end = area.document()->characterCount() - 1;
        // characterCount() includes the final block end that Qt adds, so one less is the last
        // caret position. Being under half the text shows that slices are still to come after it.
        ASSERT_LT(end, large.size() / 2);
        Clipboard()->setText(QStringLiteral("before"));
        if (row.drag) {
            DragSelect(&area, end - 20, end);
            QTest::keyClick(&area, Qt::Key_C, ctrl);
        } else {
            ClickAt(&area, end);
            QTest::keyClick(&area, Qt::Key_K);
        }
        // The load must still be running after the steps; if it had ended, nothing would go in
        // behind the caret and the test would prove nothing.
        ASSERT_TRUE(area.Loading()) << "past the slices";
        WaitAllLoaded(&area);
        if (row.drag) {
            // The selection must keep its 20 units: had its end moved along with the text put in
            // behind it, the copy would be longer.
            EXPECT_EQ(Clipboard()->text(), large.mid(end - 20, 20));
            EXPECT_EQ(area.textCursor().anchor(), end - 20);
            EXPECT_EQ(area.textCursor().position(), end);
        } else {
            EXPECT_TRUE(area.Text() == QString(large).insert(end, QLatin1Char('k')));
            // One past `end`, for the typed letter alone.
            EXPECT_EQ(area.textCursor().position(), end + 1);
        }
    }
}

// An area whose drag data a test reads.
class DragSource : public TextArea {
public:
    DragSource() : TextArea(nullptr, "A", true, false, false) {}
    // Opens up a protected function of QPlainTextEdit. The caller owns the object returned.
    QMimeData* Data() const { return createMimeDataFromSelection(); }
};

// A copy made while a text with CR LF, a lone CR and a line separator goes
// in gives the characters a copy gives after the load.
TEST_F(TextAreaLoadOrderTest, ACopyDuringTheSlicesGivesTheLineBreaksOfACopyAfterThem)
{
    auto textOf = [](qsizetype size) {
        // The odd breaks stand at the start, so that the first slice holds them while later ones
        // are missing, and again at the very end, where "\r\n\r" puts a lone CR right after a CR
        // LF.
        QString text = QStringLiteral("first\r\nsecond\rthird") + QChar(0x2028) + QStringLiteral("fourth\r\n");
        text.reserve(size + 200);
        for (int line = 0; text.size() < size; ++line)
            text += QStringLiteral("row %1\n").arg(line);
        return text + QStringLiteral("last\r\n\rend");
    };
    struct Way {
        const char* name;
        qsizetype size;
        bool pasted; // else set by the tool
    };
    const Way ways[] = {{"0.3 M pasted", 300000, true},
                        {"1.2 M pasted", 1200000, true},
                        {"0.3 M set", 300000, false},
                        {"1.2 M set", 1200000, false}};
    struct Copy {
        const char* name;
        std::function<void(TextArea*)> act;
    };
    const Copy copies[] = {
        {"Ctrl+A Ctrl+C",
         [](TextArea* a) {
             QTest::keyClick(a, Qt::Key_A, ctrl);
             QTest::keyClick(a, Qt::Key_C, ctrl);
         }},
        {"a drag over the first lines, Ctrl+C",
         [](TextArea* a) {
             // Counting each break as one position, 25 is the end of "fourth": 5 + 1 + 6 + 1 + 5 +
             // 1 + 6. The drag thus spans the CR LF, the lone CR and the line separator.
             DragSelect(a, 0, 25);
             QTest::keyClick(a, Qt::Key_C, ctrl);
         }},
        {"a drag over the first lines, its drag data",
         [](TextArea* a) {
             DragSelect(a, 0, 25);
             // The cast holds because the areas handed to these steps are DragSource objects; the
             // unique_ptr frees the data.
             const std::unique_ptr<QMimeData> data(static_cast<DragSource*>(a)->Data());
             // Put on the clipboard so that the loop below reads this way like the others.
             Clipboard()->setText(data->text());
         }},
        {"context menu: Select All, then Copy",
         [](TextArea* a) {
             // ContextMenu needs somewhere to write the states; they are not compared here.
             QString shown;
             ContextMenu(a, QStringLiteral("select-all"), shown);
             ContextMenu(a, QStringLiteral("edit-copy"), shown);
         }},
    };
    for (const Way& way : ways) {
        const QString text = textOf(way.size);
        for (const Copy& copy : copies) {
            SCOPED_TRACE(std::string(way.name) + ", " + copy.name);
            // Index 0 is the copy made after the load, index 1 the one made during it.
            QString got[2];
            for (int during = 0; during < 2; ++during) {
                // A new area for each run, so that no text, selection or undo step carries over.
                DragSource area;
                area.resize(400, 300);
                area.show();
                // The clipboard holds the text given, breaks as they came: a
                // copy that copied nothing would read as one that kept them.
                Clipboard()->setText(text);
                QSignalSpy started(&area, &TextArea::LoadStarted);
                if (way.pasted)
                    QTest::keyClick(&area, Qt::Key_V, ctrl);
                else
                    area.SetText(text);
                ASSERT_TRUE(area.Loading());
                if (during) {
                    // In the slices: the first one is in (a large paste is
                    // made flat on the worker first).
                    if (area.document()->characterCount() <= 1)
                        WaitForNext(started);
                    // An empty document counts 1 character, so more than 100 shows that a slice is
                    // in and that the drag to 25 has text under it.
                    ASSERT_GT(area.document()->characterCount(), 100);
                    ASSERT_TRUE(area.Loading()) << "past the slices";
                } else {
                    WaitAllLoaded(&area);
                }
                copy.act(&area);
                // A copy kept during the load is carried out later, so the clipboard is read after
                // the load.
                WaitAllLoaded(&area);
                got[during] = Clipboard()->text();
            }
            // What the area holds: a pasted text's breaks as line feeds, a
            // text set as it was set.
            if (copy.name[0] == 'C')
                EXPECT_TRUE(way.pasted ? !got[0].contains(QLatin1Char('\r')) : got[0] == text);
            // The copy made during the load must match the late one in length first, as a dropped
            // or doubled CR would show up there.
            EXPECT_EQ(got[1].size(), got[0].size());
            EXPECT_TRUE(got[1] == got[0]) << got[1].left(30).toStdString() << " / " << got[0].left(30).toStdString();
        }
    }
}

} // namespace
