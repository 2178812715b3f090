// Random edits by real key events, clicks and the clipboard in the input
// areas of the five text tools, on texts with lines long enough to be shown
// as joined blocks, against a plain string edited the way a plain text area
// edits its text. After every step the area's text, the clipboard and the
// joins must agree with the model.
//
// GEARLOFT_EDIT_STEPS sets the number of steps (default 500), GEARLOFT_EDIT_SEED
// the seed.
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

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTreeWidget>

#include <random>

namespace {

const QChar kLineSeparator(0x2028);

// A plain text as a plain text area edits it: breaks are line feeds, a
// line separator (Shift+Return) is a character.
struct Model {
    QString raw;  // the text set, the area's text until the first edit
    QString text; // the text as edited
    bool edited = false;
    int anchor = 0;
    int caret = 0;
    QString clipboard;
    std::vector<QString> undo;
    std::vector<QString> redo;

    static QString Breaks(QString s)
    {
        s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        for (QChar c : {QChar('\r'), QChar(0x2029), QChar(0xFDD0), QChar(0xFDD1)})
            s.replace(c, QLatin1Char('\n'));
        return s;
    }
    void Load(const QString& t)
    {
        raw = t;
        text = Breaks(t);
        edited = false;
        undo.clear();
        redo.clear();
    }
    QString Expected() const { return edited ? QString(text).replace(kLineSeparator, '\n') : raw; }
    int From() const { return std::min(anchor, caret); }
    int To() const { return std::max(anchor, caret); }
    bool Selected() const { return anchor != caret; }
    QString Selection() const { return text.mid(From(), To() - From()).replace(kLineSeparator, '\n'); }
    // Replaces [from, to) by s: one step to undo.
    void Replace(int from, int to, const QString& s)
    {
        if (from == to && s.isEmpty())
            return;
        undo.push_back(text);
        redo.clear();
        text.replace(from, to - from, Breaks(s));
        edited = true;
    }
    void Put(const QString& s) { Replace(From(), To(), s); }
    int LineStart(int at) const { return at == 0 ? 0 : int(text.lastIndexOf('\n', at - 1)) + 1; }
    int LineEnd(int at) const
    {
        const qsizetype end = text.indexOf('\n', at);
        return end < 0 ? int(text.size()) : int(end);
    }
    void Backspace()
    {
        if (Selected())
            return Put({});
        if (caret == 0)
            return;
        const int from = caret >= 2 && text[caret - 1].isLowSurrogate() && text[caret - 2].isHighSurrogate()
                             ? caret - 2
                             : caret - 1;
        Replace(from, caret, {});
    }
    void Delete()
    {
        if (Selected())
            return Put({});
        if (caret == text.size())
            return;
        if (text[caret] == '\n')
            return Replace(caret, caret + 1, {});
        const int start = LineStart(caret);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.mid(start, LineEnd(caret) - start));
        graphemes.setPosition(caret - start);
        Replace(caret, start + int(graphemes.toNextBoundary()), {});
    }
    // Ctrl+Backspace (back) and Ctrl+Delete.
    void DeleteWord(bool back)
    {
        if (Selected())
            return Put({});
        const int start = LineStart(caret);
        const int end = LineEnd(caret);
        if (back && caret == start)
            return caret > 0 ? Replace(caret - 1, caret, {}) : void();
        if (!back && caret == end)
            return caret < text.size() ? Replace(caret, caret + 1, {}) : void();
        QTextLayout layout(text.mid(start, end - start));
        const int to = back ? layout.previousCursorPosition(caret - start, QTextLayout::SkipWords)
                            : layout.nextCursorPosition(caret - start, QTextLayout::SkipWords);
        Replace(std::min(caret, start + to), std::max(caret, start + to), {});
    }
    void Undo()
    {
        if (undo.empty())
            return;
        redo.push_back(text);
        text = undo.back();
        undo.pop_back();
    }
    void Redo()
    {
        if (redo.empty())
            return;
        undo.push_back(text);
        text = redo.back();
        redo.pop_back();
    }
};

// The offset in the area's text of a document position.
int Offset(const TextArea& area, int pos)
{
    int joins = 0;
    for (QTextBlock b = area.document()->firstBlock().next(); b.isValid() && b.position() <= pos; b = b.next())
        joins += area.Joined(b) ? 1 : 0;
    return pos - joins;
}

// The joins are breaks of the document, and the document without them is
// the text (`text`: as a plain area holds it).
::testing::AssertionResult JoinsHold(const TextArea& area, const QString& text, bool edited)
{
    QString shown = area.document()->toRawText();
    const std::vector<qsizetype> joins = area.Joins();
    std::vector<qsizetype> marked;
    int k = 0;
    for (QTextBlock b = area.document()->firstBlock().next(); b.isValid(); b = b.next()) {
        if (area.Joined(b))
            marked.push_back(b.position() - 1 - k++);
    }
    // Until the first edit Joins() are offsets in the text as it was set.
    if (edited ? marked != joins : marked.size() != joins.size())
        return ::testing::AssertionFailure() << "Joins() and Joined() differ";
    for (qsizetype j = qsizetype(marked.size()) - 1; j >= 0; --j) {
        const qsizetype at = marked[size_t(j)] + j;
        if (at >= shown.size() || shown.at(at) != QChar(0x2029))
            return ::testing::AssertionFailure() << "join " << j << " is no break";
        shown.remove(at, 1);
    }
    shown.replace(QChar(0x2029), '\n').replace(kLineSeparator, '\n');
    if (shown != text)
        return ::testing::AssertionFailure() << "the document without its joins is not the text";
    return ::testing::AssertionSuccess();
}

QString RandomText(std::mt19937& rng)
{
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const char* words[] = {"ab", "word", "x", "longer", "of", "the", "q1", "a.b", "é"};
    const char* ends[] = {"\n", "\r\n", "\r"};
    QString text;
    const int lines = 1 + pick(4);
    for (int l = 0; l < lines; ++l) {
        // Near a multiple of the joined length, or anywhere from 900 to 5,000.
        const int length = pick(2) ? int(TextArea::JoinedUnits) * (1 + pick(4)) - 3 + pick(7) : 900 + pick(4101);
        QString line;
        while (line.size() < length) {
            const int r = pick(20);
            if (r == 0)
                line += smile;
            else if (r == 1)
                line += QStringLiteral("e\u0301");
            else
                line += QString::fromUtf8(words[pick(9)]) + QLatin1Char(' ');
        }
        line.truncate(length);
        if (line.back().isHighSurrogate())
            line.chop(1);
        text += line;
        if (l + 1 < lines || pick(2))
            text += QString::fromLatin1(ends[pick(3)]);
    }
    return text;
}

QString RandomClip(std::mt19937& rng)
{
    const QString pieces[] = {"p", "\n", "\r\n", "\r", QString(QChar(0x2029)), QString(QChar(0xFDD0)),
                              QString::fromUcs4(U"\U0001F600"), "word ", QString(300, 'z')};
    QString clip;
    for (int n = 1 + int(rng() % 4); n > 0; --n)
        clip += pieces[rng() % std::size(pieces)];
    return clip;
}

class TextAreaRandomEditTest : public TextViewFixture {};

TEST_F(TextAreaRandomEditTest, FiveViewsEditAsAPlainString)
{
    const int steps = qEnvironmentVariableIsSet("GEARLOFT_EDIT_STEPS")
                          ? qEnvironmentVariableIntValue("GEARLOFT_EDIT_STEPS")
                          : 500;
    const unsigned seed = qEnvironmentVariableIsSet("GEARLOFT_EDIT_SEED")
                              ? unsigned(qEnvironmentVariableIntValue("GEARLOFT_EDIT_SEED"))
                              : 87u;
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };

    RegExpTool regExpTool;
    CaseConverterTool caseTool;
    LineSortTool sortTool;
    StringInspectorTool inspectorTool;
    TextDiffTool diffTool;
    auto regExp = OpenView<RegExpUI>(regExpTool);
    regExp->PatternField()->setText("o");
    auto caseView = OpenView<CaseConverterUI>(caseTool);
    auto sort = OpenView<LineSortUI>(sortTool);
    auto inspector = OpenView<StringInspectorUI>(inspectorTool);
    auto diff = OpenView<TextDiffUI>(diffTool);
    TextArea* const areas[] = {regExp->TestArea(), caseView->InputArea(), sort->InputArea(),
                               inspector->InputArea(), diff->LeftArea(), diff->RightArea()};

    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    const std::pair<Qt::Key, Qt::KeyboardModifiers> moves[] = {
        {Qt::Key_Left, {}},       {Qt::Key_Right, {}},       {Qt::Key_Up, {}},         {Qt::Key_Down, {}},
        {Qt::Key_Home, {}},       {Qt::Key_End, {}},         {Qt::Key_PageDown, {}},   {Qt::Key_PageUp, {}},
        {Qt::Key_Left, ctrl},     {Qt::Key_Right, ctrl},     {Qt::Key_Home, ctrl},     {Qt::Key_End, ctrl},
        {Qt::Key_Left, shift},    {Qt::Key_Right, shift},    {Qt::Key_Up, shift},      {Qt::Key_Down, shift},
        {Qt::Key_End, shift},     {Qt::Key_Home, shift},     {Qt::Key_Right, ctrl | shift},
    };
    const QString typed[] = {"a", " ", "Z", ".", QString::fromUcs4(U"\U0001F600"), QStringLiteral("\u00e9")};

    Model model;
    TextArea* area = nullptr;
    QClipboard* clipboard = QGuiApplication::clipboard();
    model.clipboard = "start";
    clipboard->setText(model.clipboard);
    int failures = 0;
    for (int step = 0; step < steps && failures < 5; ++step) {
        if (step % 200 == 0) {
            // The next area, with a new text.
            area = areas[(step / 200) % std::size(areas)];
            area->window()->activateWindow();
            area->setFocus();
            const QString text = RandomText(rng);
            area->SetText(text);
            ASSERT_TRUE(WaitLoaded(area));
            model.Load(text);
        }
        // Every key press is a step of its own to undo (a plain text area
        // merges some into one, depending on where it keeps its text).
        area->document()->setModified(false);
        const QTextCursor cursor = area->textCursor();
        model.anchor = Offset(*area, cursor.anchor());
        model.caret = Offset(*area, cursor.position());
        QString did;
        const int r = pick(100);
        if (r < 12) {
            const QPoint at(pick(area->viewport()->width()), pick(area->viewport()->height()));
            QTest::mouseClick(area->viewport(), Qt::LeftButton, pick(4) ? Qt::NoModifier : shift, at);
            did = "click";
        } else if (r < 40) {
            const auto& move = moves[pick(int(std::size(moves)))];
            QTest::keyClick(area, move.first, move.second);
            did = "move";
        } else if (r < 55) {
            const QString& t = typed[pick(int(std::size(typed)))];
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, t);
            QApplication::sendEvent(area, &press);
            model.Put(t);
            did = "type " + t;
        } else if (r < 60) {
            // Return in an empty line is two steps to undo in a plain area
            // (a format, then the line); the model keeps one a key.
            const bool line = pick(3) == 0 || model.LineStart(model.caret) == model.LineEnd(model.caret);
            QTest::keyClick(area, Qt::Key_Return, line ? shift : Qt::NoModifier);
            model.Put(line ? QString(kLineSeparator) : QString("\n"));
            did = "return";
        } else if (r < 68) {
            const bool withShift = pick(3) == 0;
            QTest::keyClick(area, Qt::Key_Backspace, withShift ? shift : Qt::NoModifier);
            model.Backspace();
            did = "backspace";
        } else if (r < 74) {
            QTest::keyClick(area, Qt::Key_Delete);
            model.Delete();
            did = "delete";
        } else if (r < 78) {
            const bool back = pick(2);
            QTest::keyClick(area, back ? Qt::Key_Backspace : Qt::Key_Delete, ctrl);
            model.DeleteWord(back);
            did = back ? "ctrl+backspace" : "ctrl+delete";
        } else if (r < 82) {
            QTest::keyClick(area, Qt::Key_C, ctrl);
            if (model.Selected())
                model.clipboard = model.Selection();
            did = "copy";
        } else if (r < 86) {
            QTest::keyClick(area, Qt::Key_X, ctrl);
            if (model.Selected()) {
                model.clipboard = model.Selection();
                model.Put({});
            }
            did = "cut";
        } else if (r < 92) {
            if (pick(2)) {
                model.clipboard = RandomClip(rng);
                clipboard->setText(model.clipboard);
            }
            QTest::keyClick(area, Qt::Key_V, ctrl);
            model.Put(model.clipboard);
            did = "paste";
        } else if (r < 97) {
            QTest::keyClick(area, Qt::Key_Z, ctrl);
            model.Undo();
            did = "undo";
        } else {
            QTest::keyClick(area, Qt::Key_Z, ctrl | shift);
            model.Redo();
            did = "redo";
        }
        if (step % 16 == 0)
            QCoreApplication::processEvents();
        const QString text = area->Text();
        const QString expected = model.Expected();
        const bool same = text == expected;
        const bool clipped = clipboard->text() == model.clipboard;
        const auto joins = JoinsHold(*area, QString(model.text).replace(kLineSeparator, '\n'), model.edited);
        if (!same || !clipped || !joins) {
            ++failures;
            qsizetype at = 0;
            while (at < std::min(text.size(), expected.size()) && text[at] == expected[at])
                ++at;
            ADD_FAILURE() << "step " << step << " (" << did.toStdString() << ", " << area->objectName().toStdString()
                          << ", selection " << model.anchor << ".." << model.caret << "): text " << text.size()
                          << " units, model " << expected.size() << ", first difference at " << at << " ["
                          << text.mid(at - 4, 10).toUtf8().toPercentEncoding(" ").toStdString() << "] ["
                          << expected.mid(at - 4, 10).toUtf8().toPercentEncoding(" ").toStdString() << "]"
                          << (clipped ? "" : "; clipboard differs") << (joins ? "" : "; ")
                          << (joins ? "" : joins.message());
            // Go on from what the area holds.
            const bool edited = model.edited;
            model.Load(text);
            model.edited = edited;
            model.clipboard = clipboard->text();
        }
    }
    EXPECT_EQ(failures, 0);
}

// By keys alone: a line and a long line from the clipboard, the long line's
// first row selected from its start and deleted; the line break before it
// stays, in the text and in what the tool counts.
TEST_F(TextAreaRandomEditTest, DeletingALongLinesFirstRowKeepsTheBreakBeforeIt)
{
    StringInspectorTool tool;
    auto view = OpenView<StringInspectorUI>(tool);
    const QString line = QStringLiteral("ab ").repeated(1000);
    QGuiApplication::clipboard()->setText("first\n" + line);
    view->ClipboardButton()->click();
    TextArea* area = view->InputArea();
    ASSERT_TRUE(WaitLoaded(area));
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Down);
    QTest::keyClick(area, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(area, Qt::Key_Delete);
    EXPECT_TRUE(area->Text() == "first\n" + line.mid(int(TextArea::JoinedUnits))) << area->Text().left(20).toStdString();
    view->Analyze();
    ASSERT_TRUE(SettleRunner(view->Runner()));
    const QString summary = StringInspectorUI::ListAsText(view->SummaryList());
    EXPECT_TRUE(summary.contains("Lines\t2\n")) << summary.toStdString();
}

} // namespace
