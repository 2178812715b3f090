// What the user does while a large text goes in (made flat on the worker,
// or in its first slices) acts as the same action does once the text is in;
// and a line separator reads the same whichever way it came in.
#include "RunnerWait.h"
#include "TextViewFixture.h"
#include "ViewTestSupport.h"
#include "app/MainMenuBar.h"
#include "tools/text/StringInspection.h"
#include "tools/text/ui/StringInspectorTool.h"
#include "tools/text/ui/StringInspectorUI.h"
#include "tools/text/ui/TextDiffTool.h"
#include "tools/text/ui/TextDiffUI.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

// Runs user actions on a text area at set moments of a large paste and compares what they leave
// with the same actions made once the text is in. PasteAndAct builds a fresh area for each run,
// pastes, acts at the chosen moment, waits, and reads clipboard, selection and text into an
// Outcome. The first test takes its late run as the reference, holds the early runs against it,
// then checks the reference against values written out by hand. The second test puts three
// characters in by four ways and follows them through two views. All of it shares the one
// application clipboard, so the order of setting it and pressing keys matters.
const QChar kLineSeparator(0x2028);
const auto ctrl = Qt::ControlModifier;

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}

// 1.2 M units of lines, in about ten slices.
QString LargeText()
{
    QString text;
    text.reserve(1200200);
    // Each line is 12 + 100 + 1 = 113 units, so the loop stops after 10,620 lines at 1,200,060
    // units; the reserve leaves room for that overshoot.
    for (int line = 0; text.size() < 1200000; ++line)
        text += QStringLiteral("line %1 ").arg(line, 6, 10, QLatin1Char('0')) + QString(100, QLatin1Char('w')) + "\n";
    return text;
}

// Waits until no text goes in (an action carried out after a load may
// start another).
void WaitAllLoaded(TextArea* area)
{
    // A failed ASSERT returns from this function, so a load that never ends breaks the loop
    // instead of spinning; the calling test still goes on.
    while (area->Loading())
        ASSERT_TRUE(TextViewFixture::WaitLoaded(area));
}

// The tables fill this in member order: clipboard, selection start, selection end, text. Equal
// start and end mean a bare caret.
struct Outcome {
    QString clipboard;
    int selectionStart = -1;
    int selectionEnd = -1;
    QString text;
};

// WorkerPhase acts straight after the paste key, FirstSlices once the next LoadStarted has come,
// AfterTheLoad when nothing is loading any more.
enum class When { WorkerPhase, FirstSlices, AfterTheLoad };

// Pastes the large text over "old" in a short text, acts at `when`, and
// reads what the action left once every text is in.
Outcome PasteAndAct(const QString& large, When when, const std::function<void(TextArea*)>& act)
{
    Outcome out;
    TextArea area(nullptr, "A", true, false, false);
    area.resize(400, 300);
    area.SetText(QStringLiteral("the old text\nand its last line\n"));
    QTextCursor old(area.document());
    // Positions 4 to 7 of "the old text" are the word "old", which the paste replaces.
    old.setPosition(4);
    old.setPosition(7, QTextCursor::KeepAnchor);
    area.setTextCursor(old);
    Clipboard()->setText(large);
    QTest::keyClick(&area, Qt::Key_V, ctrl);
    // Replaced as soon as the paste is made: an action that copies nothing then leaves "before",
    // which no copied text here equals.
    Clipboard()->setText(QStringLiteral("before"));
    // ASSERT needs a function that returns void, and this one returns an Outcome, hence the
    // lambda. A failure leaves just the lambda; the steps below still run and the test is marked
    // failed.
    [&] { ASSERT_TRUE(area.Loading()) << "the paste made no new text"; }();
    if (when == When::FirstSlices) {
        // The worker's text starts the slices.
        QSignalSpy started(&area, &TextArea::LoadStarted);
        // The spy was made after the paste key, so a LoadStarted sent during that key press is not
        // in its count.
        WaitForNext(started);
        [&] {
            ASSERT_TRUE(area.Loading());
            ASSERT_LT(area.document()->characterCount(), large.size() / 2) << "past the first slices";
        }();
    } else if (when == When::AfterTheLoad) {
        WaitAllLoaded(&area);
    }
    act(&area);
    // The action may have been kept for later or have started a load of its own, so nothing is
    // read until the area is idle.
    WaitAllLoaded(&area);
    out.clipboard = Clipboard()->text();
    out.selectionStart = area.textCursor().selectionStart();
    out.selectionEnd = area.textCursor().selectionEnd();
    out.text = area.Text();
    return out;
}

class TextAreaLoadActionsTest : public TextViewFixture {};

TEST_F(TextAreaLoadActionsTest, WhatTheUserDoesDuringALoadActsOnTheWholeText)
{
    const QString large = LargeText();
    // What the paste must leave: "old" gone, the text before and after it kept. That is 4 +
    // 1,200,060 + 24 = 1,200,088 units.
    const QString whole = QStringLiteral("the ") + large + QStringLiteral(" text\nand its last line\n");
    // The caret after the paste stands behind "the " and the large text, at 4 + 1,200,060 =
    // 1,200,064.
    const int pasteEnd = int(4 + large.size());
    struct Row {
        const char* name;
        std::function<void(TextArea*)> act;
        // What the action gives after the load.
        Outcome expected;
    };
    // The expected values follow from the caret at pasteEnd with nothing selected: a plain copy
    // leaves "before" on the clipboard, and a typed letter lands at pasteEnd and moves the caret
    // one on. Undoing the paste brings back the short text with the caret at 7, behind "old".
    const Row rows[] = {
        {"copy", [](TextArea* a) { QTest::keyClick(a, Qt::Key_C, ctrl); },
         {"before", pasteEnd, pasteEnd, whole}},
        {"select all, copy",
         [](TextArea* a) {
             // Both keys can arrive before most of the text is in, and the copy must still hold
             // all 1,200,088 units.
             QTest::keyClick(a, Qt::Key_A, ctrl);
             QTest::keyClick(a, Qt::Key_C, ctrl);
         },
         {whole, 0, int(whole.size()), whole}},
        {"Edit menu: select all, copy",
         [](TextArea* a) {
             // The same two steps by the Edit menu's commands instead of key events, so that both
             // routes are held to one result.
             StandardEdit::Perform(a, QStringLiteral("EditSelectAll"));
             StandardEdit::Perform(a, QStringLiteral("EditCopy"));
         },
         {whole, 0, int(whole.size()), whole}},
        {"a key", [](TextArea* a) { QTest::keyClick(a, Qt::Key_X); },
         {"before", pasteEnd + 1, pasteEnd + 1, QString(whole).insert(pasteEnd, QLatin1Char('x'))}},
        {"undo", [](TextArea* a) { QTest::keyClick(a, Qt::Key_Z, ctrl); },
         {"before", 7, 7, QStringLiteral("the old text\nand its last line\n")}},
        {"a key, undo, another key",
         [](TextArea* a) {
             QTest::keyClick(a, Qt::Key_X);
             // This undo must take back the "x" alone and not the paste, so that the "y" lands at
             // pasteEnd in the full text.
             QTest::keyClick(a, Qt::Key_Z, ctrl);
             QTest::keyClick(a, Qt::Key_Y);
         },
         {"before", pasteEnd + 1, pasteEnd + 1, QString(whole).insert(pasteEnd, QLatin1Char('y'))}},
    };
    const std::pair<const char*, When> phases[] = {{"worker phase", When::WorkerPhase},
                                                  {"first slices", When::FirstSlices}};
    for (const Row& row : rows) {
        // The action once the text is in: what the same action gives while
        // it goes in.
        const Outcome after = PasteAndAct(large, When::AfterTheLoad, row.act);
        for (const auto& [phaseName, phase] : phases) {
            SCOPED_TRACE(std::string(row.name) + " in the " + phaseName);
            const Outcome during = PasteAndAct(large, phase, row.act);
            // Sizes are compared first because a mismatch then prints two numbers; the texts go
            // through EXPECT_TRUE so that a failure does not print over a million units.
            EXPECT_EQ(during.clipboard.size(), after.clipboard.size());
            EXPECT_TRUE(during.clipboard == after.clipboard);
            EXPECT_EQ(during.selectionStart, after.selectionStart);
            EXPECT_EQ(during.selectionEnd, after.selectionEnd);
            EXPECT_EQ(during.text.size(), after.text.size());
            EXPECT_TRUE(during.text == after.text);
        }
        SCOPED_TRACE(row.name);
        // The reference is checked too, since early and late runs that were wrong in the same way
        // would agree with each other.
        EXPECT_TRUE(after.clipboard == row.expected.clipboard) << after.clipboard.left(40).toStdString();
        EXPECT_EQ(after.selectionStart, row.expected.selectionStart);
        EXPECT_EQ(after.selectionEnd, row.expected.selectionEnd);
        EXPECT_TRUE(after.text == row.expected.text) << after.text.size() << " units";
    }
}

// The String Inspector's summary of a text, as its analysis gives it.
QString SummaryOf(const QString& text)
{
    QString out;
    for (const StringInspection::Stat& s : StringInspection::Analyze(text, nullptr).stats)
        out += s.label + "\t" + s.value + "\n";
    return out;
}

// Writes label, tab, value and line feed for each top-level row, the same form as SummaryOf, so
// that the two compare as plain strings.
QString ShownSummary(QTreeWidget* list)
{
    QString out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out += list->topLevelItem(i)->text(0) + "\t" + list->topLevelItem(i)->text(1) + "\n";
    return out;
}

// The clipboard is set to "before" first, so a copy that does nothing cannot pass with what an
// earlier step left there. The whole text stays selected afterwards: a key typed next would
// replace it.
QString CopyAll(TextArea* area)
{
    Clipboard()->setText(QStringLiteral("before"));
    area->selectAll();
    QTest::keyClick(area, Qt::Key_C, ctrl);
    return Clipboard()->text();
}

// Typing gives a line feed, while paste, SetText and drop must keep the separator itself; each way
// therefore carries its own expected text, and every later reading is held to it.
TEST_F(TextAreaLoadActionsTest, ALineSeparatorReadsTheSameWhicheverWayItCameIn)
{
    const QString chars = QStringLiteral("a") + kLineSeparator + "b";
    const QString typed = QStringLiteral("a\nb"); // Shift+Return types a line break
    struct Way {
        const char* name;
        std::function<void(TextArea*)> put;
        QString expected;
    };
    // Sends the enter event before the drop, the order in which Qt delivers them. The data can
    // live on the stack because sendEvent returns only after the event is handled.
    auto drop = [](TextArea* area, const QString& text) {
        QMimeData data;
        data.setText(text);
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area->viewport(), &dropped);
    };
    const Way ways[] = {
        {"typed",
         [](TextArea* a) {
             QTest::keyClick(a, Qt::Key_A);
             QTest::keyClick(a, Qt::Key_Return, Qt::ShiftModifier);
             QTest::keyClick(a, Qt::Key_B);
         },
         typed},
        {"pasted",
         [&](TextArea* a) {
             Clipboard()->setText(chars);
             QTest::keyClick(a, Qt::Key_V, ctrl);
         },
         chars},
        {"set", [&](TextArea* a) { a->SetText(chars); }, chars},
        {"dropped", [&](TextArea* a) { drop(a, chars); }, chars},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Into the String Inspector: the text, the summary, a copy.
        {
            // Declared before the view so that it is destroyed after it.
            StringInspectorTool tool;
            auto view = OpenView<StringInspectorUI>(tool);
            TextArea* area = view->InputArea();
            // Emptied first, so that what the way puts in is the whole text of the area.
            area->SetText(QString());
            area->setFocus();
            way.put(area);
            WaitAllLoaded(area);
            EXPECT_TRUE(area->Text() == way.expected) << "Text()";
            view->Analyze();
            // The analysis goes through the view's runner, so the list is read after that has
            // settled.
            ASSERT_TRUE(SettleRunner(view->Runner()));
            EXPECT_EQ(ShownSummary(view->SummaryList()).toStdString(), SummaryOf(way.expected).toStdString());
            EXPECT_TRUE(CopyAll(area) == way.expected) << "copy";
        }
        // Into Text Diff's left side, then swapped to the right and back.
        {
            TextDiffTool tool;
            auto view = OpenView<TextDiffUI>(tool);
            TextArea* left = view->LeftArea();
            left->setFocus();
            way.put(left);
            WaitAllLoaded(left);
            EXPECT_TRUE(CopyAll(left) == way.expected) << "copy before the swap";
            view->SwapButton()->click();
            TextArea* right = view->RightArea();
            // The swap may start a load on the side it fills, so that side is waited for before it
            // is read.
            WaitAllLoaded(right);
            EXPECT_TRUE(right->Text() == way.expected) << "swapped";
            EXPECT_TRUE(CopyAll(right) == way.expected) << "copy after the swap";
            // Edited on the right, swapped back: came in by a swap.
            right->moveCursor(QTextCursor::End);
            // CopyAll left everything selected, so the caret had to go to the end first or this
            // key would have replaced the text. The right side now holds the expected text plus
            // "c".
            QTest::keyClick(right, Qt::Key_C);
            view->SwapButton()->click();
            WaitAllLoaded(left);
            // The typed "c" shows that the edited text came back, not the one the left side held
            // before the first swap.
            EXPECT_TRUE(left->Text() == way.expected + "c") << "swapped back";
            EXPECT_TRUE(CopyAll(left) == way.expected + "c") << "copy after swapping back";
        }
    }
}

} // namespace
