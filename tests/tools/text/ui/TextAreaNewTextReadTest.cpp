// The text read while an edit made as a new text goes in (a paste, a cut, a
// drop, an undo, a redo) is the user's whole text at every slice, whatever
// breaks the plain area reads otherwise and whichever slice they are in; so
// is what Text Diff's Swap and Case Converter's style change read then.
#include "RunnerWait.h"
#include "TextViewFixture.h"
#include "ViewTestSupport.h"
#include "tools/text/CaseConverter.h"
#include "tools/text/ui/CaseConverterTool.h"
#include "tools/text/ui/CaseConverterUI.h"
#include "tools/text/ui/TextDiffTool.h"
#include "tools/text/ui/TextDiffUI.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

const QChar kLineSeparator(0x2028);
constexpr int kLines = 5 * TextArea::SliceLines + 200;

// Short lines, loaded in six slices; the break of one line in the first, a
// middle or the last slice is `mark`.
QString MarkedText(const QString& mark, int markLine, int lines = kLines)
{
    QString text;
    for (int line = 0; line < lines; ++line)
        text += QStringLiteral("row %1").arg(line, 5, 10, QLatin1Char('0')) + (line == markLine ? mark : "\n");
    return text;
}

QString AsPlain(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void Key(TextArea* area, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(area, key, modifiers);
}

// Reads the text at every turn of the load the edit started (or at every
// `every`-th after the first), and once it is in: the reads that differ
// from `expected`, -1 when no load started.
int WrongReads(TextArea* area, const QString& expected, const std::function<bool()>& read = {}, int every = 1)
{
    if (!area->Loading())
        return -1;
    int wrong = 0;
    for (int turn = 0;; ++turn) {
        const bool loading = area->Loading();
        if (!loading || turn % every == 0)
            wrong += area->Text() == expected && (!read || read()) ? 0 : 1;
        if (!loading)
            return wrong;
        // The next slice, or the worker's text.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

class TextAreaNewTextReadTest : public TextViewFixture {
protected:
    void TearDown() override
    {
        TextArea::SetBigEditForTesting(0, 0);
        TextViewFixture::TearDown();
    }
};

TEST_F(TextAreaNewTextReadTest, TextReadWhileANewTextGoesInIsTheWholeText)
{
    // Small sizes for a new-text edit, so that a cut of a few lines is one.
    TextArea::SetBigEditForTesting(2000, 100);
    const std::pair<const char*, QString> marks[] = {
        {"line separator", QString(kLineSeparator)}, {"CR LF", QStringLiteral("\r\n")}, {"lone CR", QStringLiteral("\r")}};
    const std::pair<const char*, int> places[] = {
        {"first slice", 10}, {"middle slice", 2 * TextArea::SliceLines + 100}, {"last slice", kLines - 50}};
    const auto ctrl = Qt::ControlModifier;
    for (const auto& [markName, mark] : marks) {
        for (const auto& [placeName, line] : places) {
            SCOPED_TRACE(std::string(markName) + " in the " + placeName);
            const QString text = MarkedText(mark, line);
            const QString plain = AsPlain(text);
            QClipboard* clipboard = QGuiApplication::clipboard();

            // Paste over a short text.
            {
                TextArea area(nullptr, "A", true, false, false);
                area.resize(400, 300);
                area.SetText("short");
                clipboard->setText(text);
                area.selectAll();
                Key(&area, Qt::Key_V, ctrl);
                EXPECT_EQ(WrongReads(&area, plain), 0) << "paste";
            }
            // A cut of lines away from the mark, in a text set with it.
            {
                TextArea area(nullptr, "A", true, false, false);
                area.resize(400, 300);
                area.SetText(text);
                ASSERT_TRUE(WaitLoaded(&area));
                const qsizetype from = plain.indexOf("row 00020");
                const qsizetype to = plain.indexOf("row 00400");
                QTextCursor c(area.document());
                c.setPosition(int(from));
                c.setPosition(int(to), QTextCursor::KeepAnchor);
                area.setTextCursor(c);
                Key(&area, Qt::Key_X, ctrl);
                EXPECT_EQ(WrongReads(&area, QString(plain).remove(from, to - from)), 0) << "cut";
            }
            // A drop from elsewhere into an empty area.
            {
                TextArea area(nullptr, "A", true, false, false);
                area.resize(400, 300);
                QMimeData data;
                data.setText(text);
                const QPoint at(5, 5);
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(area.viewport(), &enter);
                QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(area.viewport(), &drop);
                EXPECT_EQ(WrongReads(&area, plain), 0) << "drop";
            }
            // A key, everything deleted, then undo to the key and to the
            // text set, and redo.
            {
                TextArea area(nullptr, "A", true, false, false);
                area.resize(400, 300);
                area.SetText(text);
                ASSERT_TRUE(WaitLoaded(&area));
                area.moveCursor(QTextCursor::Start);
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("k"));
                QApplication::sendEvent(&area, &press);
                area.selectAll();
                Key(&area, Qt::Key_Delete);
                ASSERT_TRUE(WaitLoaded(&area));
                ASSERT_TRUE(area.Text().isEmpty());
                Key(&area, Qt::Key_Z, ctrl);
                EXPECT_EQ(WrongReads(&area, "k" + plain), 0) << "undo to the key";
                Key(&area, Qt::Key_Z, ctrl);
                EXPECT_EQ(WrongReads(&area, plain), 0) << "undo to the text set";
                Key(&area, Qt::Key_Z, ctrl | Qt::ShiftModifier);
                EXPECT_EQ(WrongReads(&area, "k" + plain), 0) << "redo";
            }
            // Text Diff: Swap while a paste goes into the left side.
            {
                TextDiffTool tool;
                auto view = OpenView<TextDiffUI>(tool);
                TextArea* left = view->LeftArea();
                left->setFocus();
                clipboard->setText(text);
                left->selectAll();
                Key(left, Qt::Key_V, ctrl);
                ASSERT_TRUE(left->Loading());
                view->SwapButton()->click();
                EXPECT_TRUE(view->RightArea()->Text() == plain) << "swap";
            }
            // Case Converter: the style changed while a paste goes in; the
            // conversion of a short text is shown at once.
            {
                CaseConverterTool tool;
                auto view = OpenView<CaseConverterUI>(tool);
                TextArea* input = view->InputArea();
                view->StyleMenu()->setCurrentIndex(0);
                input->setFocus();
                clipboard->setText(text);
                input->selectAll();
                Key(input, Qt::Key_V, ctrl);
                ASSERT_TRUE(input->Loading());
                view->StyleMenu()->setCurrentIndex(11);
                ASSERT_TRUE(input->Loading());
                EXPECT_TRUE(view->OutputArea()->Text() == CaseConverter::Convert(plain, 11)) << "style";
            }
        }
    }
}

// A new text too large to be made flat at once is made flat on a worker:
// read whole meanwhile too, by Text() and by a snapshot, through a copy and
// paste of the area's own text, its undo and redo.
TEST_F(TextAreaNewTextReadTest, ALargeNewTextIsTheWholeTextWhileItIsMadeFlat)
{
    const int lines = int(TextArea::SlicedFrom / 10) + 2000;
    const QString text = MarkedText(QString(kLineSeparator), 10, lines) + "\r\nend";
    const QString plain = AsPlain(text);
    ASSERT_GE(plain.size(), TextArea::SlicedFrom);
    TextArea area(nullptr, "A", true, false, false);
    area.resize(400, 300);
    auto snapshot = [&] { return area.Snapshot().Flat() == area.Text(); };
    QGuiApplication::clipboard()->setText(text);
    area.selectAll();
    Key(&area, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(WrongReads(&area, plain, snapshot, 25), 0) << "paste";
    // The area's own copy, pasted twice over itself.
    area.selectAll();
    Key(&area, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == QString(text).replace("\r\n", "\n"));
    area.moveCursor(QTextCursor::End);
    Key(&area, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(WrongReads(&area, plain + plain, snapshot, 25), 0) << "paste of its own";
    Key(&area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(WrongReads(&area, plain, snapshot, 25), 0) << "undo";
    Key(&area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(WrongReads(&area, plain + plain, snapshot, 25), 0) << "redo";
    // The text and its line separators after all that, as the clipboard
    // carries them.
    area.selectAll();
    Key(&area, Qt::Key_C, Qt::ControlModifier);
    const QString exact = QString(text).replace("\r\n", "\n");
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == exact + exact);
}

// A large text from elsewhere pasted between two words: its CR LF pairs are
// read as line breaks on the worker, and the caret lands right after it.
TEST_F(TextAreaNewTextReadTest, ALargeTextFromElsewhereLeavesTheCaretAfterIt)
{
    const int lines = int(TextArea::SlicedFrom / 10) + 2000;
    const QString text = "\r\n" + MarkedText(QStringLiteral("\r\n"), 10, lines) + "\r";
    const QString plain = AsPlain(text);
    TextArea area(nullptr, "A", true, false, false);
    area.resize(400, 300);
    area.SetText("head\r\ntail");
    QTextCursor c(area.document());
    c.setPosition(4);
    area.setTextCursor(c);
    QGuiApplication::clipboard()->setText(text);
    Key(&area, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(WrongReads(&area, "head" + plain + "\ntail"), 0);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("k"));
    QApplication::sendEvent(&area, &press);
    EXPECT_TRUE(area.Text() == "head" + plain + "k\ntail");
    Key(&area, Qt::Key_Z, Qt::ControlModifier);
    Key(&area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(area.Text() == "head\ntail") << "undo";
    Key(&area, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(WrongReads(&area, "head" + plain + "\ntail"), 0) << "redo";
    QApplication::sendEvent(&area, &press);
    EXPECT_TRUE(area.Text() == "head" + plain + "k\ntail") << "the caret after the redo";
}

// Swap of two large texts: each side reads the other's text as it was, the
// text set with its CR LF pairs as well as an edited one, while each is
// made flat and goes in, and after.
TEST_F(TextAreaNewTextReadTest, SwapOfLargeTextsGivesEachSideTheOthersWholeText)
{
    const int lines = int(TextArea::SlicedFrom / 10) + 2000;
    const QString set = MarkedText(QStringLiteral("\r\n"), 10, lines) + "\r\nset";
    const QString pasted = MarkedText(QString(kLineSeparator), 20, lines) + "\npasted";
    TextDiffTool tool;
    auto view = OpenView<TextDiffUI>(tool);
    TextArea* left = view->LeftArea();
    TextArea* right = view->RightArea();
    left->SetText(set);
    ASSERT_TRUE(WaitLoaded(left));
    right->setFocus();
    QGuiApplication::clipboard()->setText(pasted);
    Key(right, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(WrongReads(right, AsPlain(pasted)), 0);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("k"));
    QApplication::sendEvent(right, &press);
    const QString leftWas = left->Text();
    const QString rightWas = right->Text();
    ASSERT_TRUE(leftWas == set);
    ASSERT_TRUE(rightWas == AsPlain(pasted) + "k");
    view->SwapButton()->click();
    EXPECT_TRUE(left->Text() == rightWas);
    EXPECT_TRUE(right->Text() == leftWas);
    EXPECT_EQ(WrongReads(left, rightWas), 0);
    EXPECT_EQ(std::max(0, WrongReads(right, leftWas)), 0);
    // A text set: nothing to undo, and a copy carries it as it was set.
    EXPECT_FALSE(left->UndoAvailable());
    EXPECT_FALSE(right->UndoAvailable());
    right->selectAll();
    Key(right, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text() == set);
}

} // namespace
