// What a text area holds and hands out is the user's text: read while a
// large text loads, overwritten at a join, through the clipboard both ways,
// and across edits large enough to make the text anew, with their undo.
#include "RunnerWait.h"
#include "TextViewFixture.h"
#include "ViewTestSupport.h"
#include "app/MainMenuBar.h"
#include "tools/text/CaseConverter.h"
#include "tools/text/TextDiffLogic.h"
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
#include <QTextBlock>

#include <functional>

namespace {

const QChar kNbsp(0x00A0);
const QChar kLineSeparator(0x2028);

// 1.5 M units of short LF lines; `mark` replaces the break of a line in the
// third slice (a CR LF, a line separator), so that it comes in after a read
// of the text has started a copy of it.
QString LoadText(const QString& mark)
{
    QString text;
    text.reserve(1500100);
    for (int line = 0; text.size() < 1500000; ++line) {
        text += QStringLiteral("line %1 of the text").arg(line, 7, 10, QLatin1Char('0'));
        text += line == 2 * TextArea::SliceLines + 100 ? mark : QStringLiteral("\n");
    }
    return text;
}

QString AsPlain(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Waits for the area's load and for its copy of a text handed out.
void Settle(TextArea* area)
{
    ASSERT_TRUE(TextViewFixture::WaitLoaded(area));
    for (BackgroundRunner* runner : area->findChildren<BackgroundRunner*>())
        SettleRunner(runner);
    QCoreApplication::processEvents();
}

void TypeAtStart(TextArea* area)
{
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("k"));
    QApplication::sendEvent(area, &press);
}

class TextAreaLoadTest : public TextViewFixture {};

TEST_F(TextAreaLoadTest, TextReadWhileALargeTextLoadsIsTheTextAfterAnEdit)
{
    const std::pair<const char*, QString> marks[] = {{"CR LF", QStringLiteral("\r\n")},
                                                     {"line separator", QString(kLineSeparator)},
                                                     {"lone CR", QStringLiteral("\r")}};
    for (const auto& [name, mark] : marks) {
        SCOPED_TRACE(name);
        const QString text = LoadText(mark);
        const QString expected = "k" + AsPlain(text);

        // The area alone: the text read at once and kept, as a view does.
        {
            TextArea area(nullptr, "A", true, false, false);
            area.resize(400, 300);
            area.SetText(text);
            ASSERT_TRUE(area.Loading());
            const QString held = area.Text();
            Settle(&area);
            TypeAtStart(&area);
            EXPECT_EQ(area.Text().size(), expected.size());
            EXPECT_TRUE(area.Text() == expected);
            EXPECT_TRUE(held == text);
        }

        // String Case Converter: the style changed while a clipboard load
        // goes in, then a key.
        {
            CaseConverterTool tool;
            auto view = OpenView<CaseConverterUI>(tool);
            QGuiApplication::clipboard()->setText(text);
            view->ClipboardButton()->click();
            ASSERT_TRUE(view->InputArea()->Loading());
            view->StyleMenu()->setCurrentIndex(11);
            Settle(view->InputArea());
            TypeAtStart(view->InputArea());
            EXPECT_EQ(view->InputArea()->Text().size(), expected.size());
            EXPECT_TRUE(view->InputArea()->Text() == expected);
            view->Convert();
            ASSERT_TRUE(SettleRunner(view->Runner()));
            Settle(view->OutputArea());
            EXPECT_TRUE(view->OutputArea()->Text() == CaseConverter::Convert(expected, 11));
        }

        // Text Diff: Swap with a large changed text, compared while it
        // goes in, then a key in the original.
        {
            TextDiffTool tool;
            auto view = OpenView<TextDiffUI>(tool);
            view->RightArea()->SetText(text);
            Settle(view->RightArea());
            view->SwapButton()->click();
            ASSERT_TRUE(view->LeftArea()->Loading());
            view->Compare();
            Settle(view->LeftArea());
            TypeAtStart(view->LeftArea());
            EXPECT_EQ(view->LeftArea()->Text().size(), expected.size());
            EXPECT_TRUE(view->LeftArea()->Text() == expected);
        }
    }
}

// Acts on a text area or on a plain one by offsets of the text (no joins
// before `at` other than those of "ab " x 1000, at 1,024 and 2,048).
struct Act {
    QPlainTextEdit* edit;
    TextArea* area;
    int Position(int offset, bool after) const
    {
        if (!area)
            return offset;
        int joins = 0;
        for (QTextBlock b = edit->document()->firstBlock().next(); b.isValid(); b = b.next()) {
            if (!area->Joined(b))
                continue;
            const int start = b.position() - 1 - joins; // the join's offset
            if (start < offset || (after && start == offset))
                ++joins;
        }
        return offset + joins;
    }
    void Caret(int offset, bool after = true) const
    {
        QTextCursor c(edit->document());
        c.setPosition(Position(offset, after));
        edit->setTextCursor(c);
    }
    void Select(int from, int to) const
    {
        QTextCursor c(edit->document());
        c.setPosition(Position(from, true));
        c.setPosition(Position(to, false), QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }
    void Type(const QString& text) const
    {
        for (QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(edit, key, modifiers);
    }
};

// A clipboard whose formats come in the given order.
QMimeData* Offer(const std::vector<std::pair<QString, QByteArray>>& formats)
{
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : formats)
        data->setData(type, bytes);
    return data;
}

TEST(TextAreaExact, TheClipboardCarriesTheCharactersBothWays)
{
    const QString rows = QStringLiteral("ab ").repeated(1000);
    const QString odd = QStringLiteral("a") + kNbsp + "b" + kLineSeparator + "c" + QChar(0xFFFC) + "d";
    // Without joins, and with a line long enough to be joined.
    for (const QString& tail : {QString(), "\n" + rows}) {
        SCOPED_TRACE(tail.isEmpty() ? "without joins" : "with joins");
        const QString text = odd + tail;
        TextArea area(nullptr, "A", true, true, false);
        area.resize(400, 300);
        area.SetText(text);
        ASSERT_EQ(area.Joins().empty(), tail.isEmpty());
        QClipboard* clipboard = QGuiApplication::clipboard();

        // Copy of the odd characters, then Select All, Cut, Paste.
        Act a{&area, &area};
        a.Select(0, int(odd.size()));
        a.Key(Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(clipboard->text() == odd) << clipboard->text().toStdString();
        EXPECT_EQ(clipboard->mimeData()->formats(), QStringList{"text/plain"});
        area.selectAll();
        a.Key(Qt::Key_X, Qt::ControlModifier);
        EXPECT_TRUE(clipboard->text() == AsPlain(text).replace(1 + 1 + 1, 1, kLineSeparator));
        EXPECT_TRUE(area.Text().isEmpty());
        a.Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(area.Text() == AsPlain(text));
        area.selectAll();
        StandardEdit::Perform(&area, QStringLiteral("EditCopy"));
        EXPECT_TRUE(clipboard->text() == QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));

        // Markdown or HTML offered first: the plain text goes in as it is.
        const std::pair<const char*, QMimeData*> offers[] = {
            {"markdown first", Offer({{"text/markdown", "*m* text"}, {"text/plain", "*m* text"}})},
            {"html first", Offer({{"text/html", "<b>h</b> &amp;"}, {"text/plain", "<b>h</b> &amp;"}})},
        };
        for (const auto& [name, data] : offers) {
            SCOPED_TRACE(name);
            const QString plainText = data->text();
            clipboard->setMimeData(data);
            a.Caret(0);
            a.Key(Qt::Key_V, Qt::ControlModifier);
            EXPECT_TRUE(area.Text().startsWith(plainText)) << area.Text().left(20).toStdString();
            a.Key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_TRUE(area.Text() == AsPlain(text));
        }
        // HTML alone is no text to paste, as in a plain area.
        clipboard->setMimeData(Offer({{"text/html", "<i>x</i>"}}));
        a.Caret(0);
        StandardEdit::Perform(&area, QStringLiteral("EditPaste"));
        EXPECT_TRUE(area.Text() == AsPlain(text));
    }
}

// Edits that take or put in a large stretch make the text anew: the text,
// the clipboard and every undo and redo are those of a plain area.
class TextAreaBigEditTest : public TextViewFixture {
protected:
    void TearDown() override
    {
        TextArea::SetBigEditForTesting(0, 0);
        TextViewFixture::TearDown();
    }
};

TEST_F(TextAreaBigEditTest, LargeEditsAndTheirUndoGiveThePlainAreasTexts)
{
    // Small sizes for big, so that every path meets both kinds of edit.
    TextArea::SetBigEditForTesting(400, 6);
    QString text;
    for (int line = 0; line < 60; ++line)
        text += QStringLiteral("line %1 ").arg(line).repeated(1 + line % 5) + (line % 7 == 3 ? "\r\n" : "\n");
    text += QStringLiteral("ab ").repeated(900) + kNbsp + kLineSeparator + "end";
    const auto ctrl = Qt::ControlModifier;
    struct Row {
        const char* name;
        std::function<void(const Act&)> act;
    };
    const Row rows[] = {
        {"select all, delete, undo, redo, undo",
         [&](const Act& a) {
             a.Key(Qt::Key_A, ctrl);
             a.Key(Qt::Key_Delete);
             a.Key(Qt::Key_Z, ctrl);
             a.Key(Qt::Key_Z, ctrl | Qt::ShiftModifier);
             a.Key(Qt::Key_Z, ctrl);
         }},
        {"select all, typing, more typing, undo all",
         [&](const Act& a) {
             a.Key(Qt::Key_A, ctrl);
             a.Type("x");
             a.Type("yz");
             for (int i = 0; i < 4; ++i)
                 a.Key(Qt::Key_Z, ctrl);
         }},
        {"a large backspace, small edits, undo and redo of them all",
         [&](const Act& a) {
             a.Select(30, 900);
             a.Key(Qt::Key_Backspace);
             a.Caret(5);
             a.Type("q");
             a.Select(10, 20);
             a.Key(Qt::Key_Delete);
             for (int i = 0; i < 3; ++i)
                 a.Key(Qt::Key_Z, ctrl);
             for (int i = 0; i < 3; ++i)
                 a.Key(Qt::Key_Z, ctrl | Qt::ShiftModifier);
         }},
        {"return over a large selection, then Edit > Undo",
         [&](const Act& a) {
             a.Select(100, 1500);
             a.Key(Qt::Key_Return);
             StandardEdit::Perform(a.edit, QStringLiteral("EditUndo"));
         }},
        {"cut, paste elsewhere twice, undo once",
         [&](const Act& a) {
             a.Select(200, 1200);
             a.Key(Qt::Key_X, ctrl);
             a.Caret(50);
             a.Key(Qt::Key_V, ctrl);
             a.Key(Qt::Key_V, ctrl);
             a.Key(Qt::Key_Z, ctrl);
         }},
        {"Edit > Clear of a large selection, typing, undo twice, redo twice",
         [&](const Act& a) {
             a.Select(40, 2000);
             StandardEdit::Perform(a.edit, QStringLiteral("EditClear"));
             a.Type("t");
             a.Key(Qt::Key_Z, ctrl);
             a.Key(Qt::Key_Z, ctrl);
             a.Key(Qt::Key_Z, ctrl | Qt::ShiftModifier);
             a.Key(Qt::Key_Z, ctrl | Qt::ShiftModifier);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextArea area(nullptr, "A", true, true, false);
        area.resize(400, 300);
        area.SetText(text);
        QPlainTextEdit plain;
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        plain.resize(400, 300);
        plain.setPlainText(text);
        for (const Act& a : {Act{&area, &area}, Act{&plain, nullptr}}) {
            QGuiApplication::clipboard()->setText("clip");
            a.edit->setFocus();
            // Every key a step of its own, as the area keeps them.
            QObject::connect(a.edit->document(), &QTextDocument::contentsChanged, a.edit->document(),
                             [d = a.edit->document()] { d->setModified(false); });
            row.act(a);
            if (a.area)
                ASSERT_TRUE(TextViewFixture::WaitLoaded(a.area));
        }
        QString expected = plain.document()->toRawText();
        expected.replace(QChar(0x2029), QLatin1Char('\n'));
        EXPECT_EQ(area.Text().size(), expected.size());
        EXPECT_TRUE(area.Text() == expected);
    }
}

// The document's own steps before a large edit are one step to undo
// there: each undo gives back a text the area held, no step is lost.
TEST_F(TextAreaBigEditTest, SmallStepsBeforeALargeEditUndoAsOne)
{
    TextArea::SetBigEditForTesting(400, 6);
    const QString text = QStringLiteral("0123456789\n").repeated(200);
    TextArea area(nullptr, "A", true, true, false);
    area.resize(400, 300);
    area.SetText(text);
    area.setFocus();
    Act a{&area, &area};
    a.Caret(5);
    a.Type("q");
    const QString typed = area.Text();
    a.Select(100, 1000);
    a.Key(Qt::Key_Delete);
    ASSERT_TRUE(WaitLoaded(&area));
    const QString deleted = area.Text();
    EXPECT_EQ(deleted.size(), typed.size() - 900);
    const auto ctrl = Qt::ControlModifier;
    a.Key(Qt::Key_Z, ctrl);
    ASSERT_TRUE(WaitLoaded(&area));
    EXPECT_TRUE(area.Text() == typed);
    a.Key(Qt::Key_Z, ctrl);
    ASSERT_TRUE(WaitLoaded(&area));
    EXPECT_TRUE(area.Text() == text);
    EXPECT_FALSE(area.UndoAvailable());
    a.Key(Qt::Key_Z, ctrl | Qt::ShiftModifier);
    ASSERT_TRUE(WaitLoaded(&area));
    EXPECT_TRUE(area.Text() == typed);
    a.Key(Qt::Key_Z, ctrl | Qt::ShiftModifier);
    ASSERT_TRUE(WaitLoaded(&area));
    EXPECT_TRUE(area.Text() == deleted);
    EXPECT_FALSE(area.RedoAvailable());
    // A new edit drops what was left to redo.
    a.Key(Qt::Key_Z, ctrl);
    ASSERT_TRUE(WaitLoaded(&area));
    a.Type("n");
    EXPECT_FALSE(area.RedoAvailable());
}

} // namespace
