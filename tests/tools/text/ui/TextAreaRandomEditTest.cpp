// Random edits by real key events, clicks, the clipboard, the window's Edit
// menu, the document's own undo and redo and input-method commits in the
// input areas of the five text tools, on texts with lines long enough to be
// shown as joined blocks, against a plain string edited the way a plain text
// area edits its text. After every step the area's text, the clipboard and
// the joins must agree with the model, and no block may be much longer than
// a row. The same steps through plain text areas check the model itself.
//
// Half the texts are edited with small sizes for a large edit, so that
// select-all edits, cuts and pastes there make the text anew, with the
// area's own undo steps. GEARLOFT_EDIT_STEPS sets the number of steps
// (default 500), GEARLOFT_EDIT_SEED the seed.
#include "EventWait.h"
#include "RunnerWait.h"
#include "TextViewFixture.h"
#include "ViewTestSupport.h"
#include "app/MainMenuBar.h"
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
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTreeWidget>

#include <limits>
#include <random>

namespace {

const QChar kLineSeparator(0x2028);
// The longest block a text area may hold: a line is kept in rows of about
// the joined length, whichever way it came in, however it grew.
const int kLongestBlock = 4 * int(TextArea::JoinedUnits);

// A plain text as a plain text area edits it: breaks are line feeds, a
// line separator is a character (a plain area types one for Shift+Return,
// a text area a line feed).
// The size from which an edit makes the text anew, in the rounds that use
// small sizes.
constexpr int kBigUnits = 2500;

struct Model {
    QString raw;  // the text set, the area's text until the first edit
    QString text; // the text as edited
    bool edited = false;
    int anchor = 0;
    int caret = 0;
    QString clipboard;
    bool overwrite = false;
    qsizetype big = 0; // edits of this many units make the text anew (0: none)
    bool exact = true; // the clipboard carries the characters (a plain area's
                       // own copy reads no-break spaces and line separators
                       // otherwise, and the text as edited)
    // Texts to go back to; `area`: a step the area keeps, not the document.
    struct Back {
        QString text;
        bool area = false;
    };
    std::vector<Back> undo;
    std::vector<Back> redo;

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
    // The trailing run of the document's own steps becomes one step of the
    // area's, going back to where it starts.
    static void Fold(std::vector<Back>& steps)
    {
        size_t k = steps.size();
        while (k > 0 && !steps[k - 1].area)
            --k;
        if (k == steps.size())
            return;
        const QString start = steps[k].text;
        steps.resize(k);
        steps.push_back({start, true});
    }
    QString Expected() const { return edited ? text : raw; }
    int From() const { return std::min(anchor, caret); }
    int To() const { return std::max(anchor, caret); }
    bool Selected() const { return anchor != caret; }
    // The selected characters; until the first edit those of the text set.
    QString Selection() const
    {
        if (!exact)
            return text.mid(From(), To() - From()).replace(kLineSeparator, '\n').replace(QChar(0xA0), ' ');
        if (edited)
            return text.mid(From(), To() - From());
        auto at = [this](int offset) {
            int pairs = 0;
            for (qsizetype i = raw.indexOf(QLatin1String("\r\n")); i >= 0 && i - pairs < offset;
                 i = raw.indexOf(QLatin1String("\r\n"), i + 2))
                ++pairs;
            return offset + pairs;
        };
        return raw.mid(at(From()), at(To()) - at(From()));
    }
    // Replaces [from, to) by s: one step to undo (of the area's when large).
    void Replace(int from, int to, const QString& s)
    {
        if (from == to && s.isEmpty())
            return;
        if (big > 0 && (to - from >= big || s.size() >= big)) {
            Fold(undo);
            undo.push_back({text, true});
        } else {
            undo.push_back({text, false});
        }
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
    // An input method's commit: the selection goes, then the `length` units
    // from `start` (relative to the caret) are replaced by s, as one step to
    // undo; a preedit before it takes the selection as a step of its own.
    void Commit(const QString& s, int start, int length, bool preedit)
    {
        if (preedit && Selected()) {
            // Taken by the input method's own way, never as a large edit.
            const qsizetype wasBig = big;
            big = 0;
            Put({});
            big = wasBig;
            anchor = caret = From();
        }
        const int at = From();
        if (!Selected() && length == 0 && s.isEmpty())
            return;
        undo.push_back({text, false});
        redo.clear();
        text.remove(at, To() - at);
        text.replace(at + start, length, s);
        edited = true;
    }
    // Typed in overwrite mode: the character after the caret goes first,
    // a step of its own, unless a line ends there.
    void Overwrite(const QString& s)
    {
        if (overwrite && !Selected() && caret < text.size() && text[caret] != '\n') {
            const int start = LineStart(caret);
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.mid(start, LineEnd(caret) - start));
            graphemes.setPosition(caret - start);
            Replace(caret, start + int(graphemes.toNextBoundary()), {});
            anchor = caret;
        }
        Put(s);
    }
    // `document`: the document's own undo, which leaves the area's steps.
    void Undo(bool document = false)
    {
        if (undo.empty() || (document && undo.back().area))
            return;
        if (undo.back().area) {
            // The document's steps still to redo go as one.
            Fold(redo);
        }
        redo.push_back({text, undo.back().area});
        text = undo.back().text;
        undo.pop_back();
    }
    void Redo(bool document = false)
    {
        if (redo.empty() || (document && redo.back().area))
            return;
        undo.push_back({text, redo.back().area});
        text = redo.back().text;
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
// the text (`text`: as the area holds it, breaks as line feeds).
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
    shown.replace(QChar(0x2029), '\n');
    if (shown != text)
        return ::testing::AssertionFailure() << "the document without its joins is not the text";
    return ::testing::AssertionSuccess();
}

int LongestBlock(const TextArea& area)
{
    int longest = 0;
    for (QTextBlock b = area.document()->firstBlock(); b.isValid(); b = b.next())
        longest = std::max(longest, b.length() - 1);
    return longest;
}

// Document positions beside the joins (or, without joins, where a line
// would be cut into rows), none inside a surrogate pair.
std::vector<int> NearJoins(const QPlainTextEdit& edit)
{
    const QTextDocument* document = edit.document();
    std::vector<int> at;
    if (const auto* area = qobject_cast<const TextArea*>(&edit)) {
        for (QTextBlock b = document->firstBlock().next(); b.isValid(); b = b.next())
            if (area->Joined(b))
                at.push_back(b.position());
    }
    if (at.empty()) {
        for (int p = int(TextArea::JoinedUnits); p < document->characterCount(); p += int(TextArea::JoinedUnits))
            at.push_back(p);
    }
    return at;
}

// A line of words of the given length (one unit less where a surrogate
// pair would be cut).
QString RandomLine(std::mt19937& rng, int length)
{
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const char* words[] = {"ab", "word", "x", "longer", "of", "the", "q1", "a.b", "é", "a\u00a0b"};
    QString line;
    while (line.size() < length) {
        const int r = pick(20);
        if (r == 0)
            line += smile;
        else if (r == 1)
            line += QStringLiteral("e\u0301");
        else
            line += QString::fromUtf8(words[pick(10)]) + QLatin1Char(' ');
    }
    line.truncate(length);
    if (!line.isEmpty() && line.back().isHighSurrogate())
        line.chop(1);
    return line;
}

QString RandomText(std::mt19937& rng)
{
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const char* ends[] = {"\n", "\r\n", "\r", "\u2029", "\u2028"};
    QString text;
    const int lines = 1 + pick(4);
    for (int l = 0; l < lines; ++l) {
        // Near a multiple of the joined length, or anywhere from 900 to 5,000.
        const int length = pick(2) ? int(TextArea::JoinedUnits) * (1 + pick(4)) - 3 + pick(7) : 900 + pick(4101);
        text += RandomLine(rng, length);
        if (l + 1 < lines || pick(2))
            text += QString::fromUtf8(ends[pick(int(std::size(ends)))]);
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

// Up to 20,000 units with a line longer than the joined length, maybe
// between short lines.
QString RandomLongClip(std::mt19937& rng)
{
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const int length = int(TextArea::JoinedUnits) + 1 + pick(20000 - int(TextArea::JoinedUnits) - 40);
    QString clip = pick(2) ? QString() : RandomLine(rng, 1 + pick(15)) + "\n";
    clip += RandomLine(rng, length);
    if (pick(2))
        clip += (pick(2) ? "\r\n" : "\n") + RandomLine(rng, pick(20));
    return clip;
}

// The text a plain area holds, its breaks as line feeds.
QString PlainText(const QPlainTextEdit& edit)
{
    QString t = edit.document()->toRawText();
    t.replace(QChar(0x2029), QLatin1Char('\n'));
    t.replace(kLineSeparator, QLatin1Char('\n'));
    return t;
}

// Random steps in turn through each of `edits` (text areas, or plain areas
// to check the model), a new text every 200 steps. The text, the clipboard
// and, in text areas, the joins must agree with the model after each, and
// no block may be longer than kLongestBlock.
void RunSteps(const std::vector<QPlainTextEdit*>& edits, int steps, unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };

    const auto ctrl = Qt::ControlModifier;
    const auto shift = Qt::ShiftModifier;
    const std::pair<Qt::Key, Qt::KeyboardModifiers> moves[] = {
        {Qt::Key_Left, {}},       {Qt::Key_Right, {}},       {Qt::Key_Up, {}},         {Qt::Key_Down, {}},
        {Qt::Key_Home, {}},       {Qt::Key_End, {}},         {Qt::Key_PageDown, {}},   {Qt::Key_PageUp, {}},
        {Qt::Key_Left, ctrl},     {Qt::Key_Right, ctrl},     {Qt::Key_Home, ctrl},     {Qt::Key_End, ctrl},
        {Qt::Key_Left, shift},    {Qt::Key_Right, shift},    {Qt::Key_Up, shift},      {Qt::Key_Down, shift},
        {Qt::Key_End, shift},     {Qt::Key_Home, shift},     {Qt::Key_Right, ctrl | shift},
    };
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const QString typed[] = {"a", " ", "Z", ".", smile, QStringLiteral("\u00e9")};
    const QString committed[] = {"X", QStringLiteral("\u00e9"), smile, "ij", {}};
    const char* menu[] = {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};

    Model model;
    QPlainTextEdit* edit = nullptr;
    TextArea* area = nullptr;
    QClipboard* clipboard = QGuiApplication::clipboard();
    model.clipboard = "start";
    clipboard->setText(model.clipboard);
    int failures = 0;
    int differences = 0;
    int longest = kLongestBlock;
    for (int step = 0; step < steps && differences < 5; ++step) {
        if (step % 200 == 0) {
            // The next area, with a new text.
            edit = edits[size_t(step / 200) % edits.size()];
            area = qobject_cast<TextArea*>(edit);
            // The Edit menu acts on the focused widget of the active window.
            edit->window()->activateWindow();
            QWidget* window = edit->window();
            WaitUntilTrue([window] { return window->isActiveWindow(); });
            edit->setFocus();
            ASSERT_EQ(QApplication::focusWidget(), edit);
            const QString text = RandomText(rng);
            // Every other text in a text area: small sizes for a large edit.
            const bool small = area && (step / 200) % 2 == 1;
            model.big = !area ? 0 : small ? kBigUnits : TextArea::BigUnits;
            model.exact = area != nullptr;
            TextArea::SetBigEditForTesting(small ? kBigUnits : 0, small ? (1 << 30) : 0);
            edit->setOverwriteMode(false);
            model.overwrite = false;
            if (area) {
                area->SetText(text);
                ASSERT_TRUE(TextViewFixture::WaitLoaded(area));
            } else {
                edit->setPlainText(text);
            }
            model.Load(text);
            longest = kLongestBlock;
        }
        // Every key press is a step of its own to undo (a plain text area
        // merges some into one, depending on where it keeps its text).
        edit->document()->setModified(false);
        const QTextCursor cursor = edit->textCursor();
        model.anchor = area ? Offset(*area, cursor.anchor()) : cursor.anchor();
        model.caret = area ? Offset(*area, cursor.position()) : cursor.position();
        QString did;
        const int r = pick(152);
        if (r < 12) {
            const QPoint at(pick(edit->viewport()->width()), pick(edit->viewport()->height()));
            QTest::mouseClick(edit->viewport(), Qt::LeftButton, pick(4) ? Qt::NoModifier : shift, at);
            did = "click";
        } else if (r < 40) {
            const auto& move = moves[pick(int(std::size(moves)))];
            QTest::keyClick(edit, move.first, move.second);
            did = "move";
        } else if (r < 55) {
            const QString& t = typed[pick(int(std::size(typed)))];
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, t);
            QApplication::sendEvent(edit, &press);
            model.Overwrite(t);
            did = QString(model.overwrite ? "overwrite " : "type ") + t;
        } else if (r < 60) {
            // Return in an empty line is two steps to undo in a plain area
            // (a format, then the line); the model keeps one a key.
            const bool line = pick(3) == 0 || model.LineStart(model.caret) == model.LineEnd(model.caret);
            QTest::keyClick(edit, Qt::Key_Return, line ? shift : Qt::NoModifier);
            model.Put(line && !area ? QString(kLineSeparator) : QString("\n"));
            did = "return";
        } else if (r < 68) {
            const bool withShift = pick(3) == 0;
            QTest::keyClick(edit, Qt::Key_Backspace, withShift ? shift : Qt::NoModifier);
            model.Backspace();
            did = "backspace";
        } else if (r < 74) {
            QTest::keyClick(edit, Qt::Key_Delete);
            model.Delete();
            did = "delete";
        } else if (r < 78) {
            const bool back = pick(2);
            QTest::keyClick(edit, back ? Qt::Key_Backspace : Qt::Key_Delete, ctrl);
            model.DeleteWord(back);
            did = back ? "ctrl+backspace" : "ctrl+delete";
        } else if (r < 82) {
            QTest::keyClick(edit, Qt::Key_C, ctrl);
            if (model.Selected())
                model.clipboard = model.Selection();
            did = "copy";
        } else if (r < 86) {
            QTest::keyClick(edit, Qt::Key_X, ctrl);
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
            QTest::keyClick(edit, Qt::Key_V, ctrl);
            model.Put(model.clipboard);
            did = "paste";
        } else if (r < 97) {
            QTest::keyClick(edit, Qt::Key_Z, ctrl);
            model.Undo();
            did = "undo";
        } else if (r < 100) {
            QTest::keyClick(edit, Qt::Key_Z, ctrl | shift);
            model.Redo();
            did = "redo";
        } else if (r < 112) {
            // The window's Edit menu on the focused area.
            const int k = (r - 100) % 6;
            const char* item = menu[k];
            QWidget* focused = QApplication::focusWidget();
            if (focused != edit)
                ADD_FAILURE() << "step " << step << ": the area lost the focus";
            StandardEdit::Perform(focused, QString::fromLatin1(item));
            if (k == 0) {
                model.Undo();
            } else if (k == 1 || k == 2) {
                if (model.Selected())
                    model.clipboard = model.Selection();
                if (k == 1)
                    model.Put({});
            } else if (k == 3) {
                model.Put(model.clipboard);
            } else if (k == 4) {
                model.Put({});
            }
            did = QString("menu ") + item;
        } else if (r < 117) {
            // The document's own undo and redo, past the widget.
            const bool undo = r < 115;
            if (undo) {
                edit->document()->undo();
                model.Undo(true);
            } else {
                edit->document()->redo();
                model.Redo(true);
            }
            did = undo ? "document undo" : "document redo";
        } else if (r < 127) {
            // An input method's commit, maybe after a preedit, maybe replacing
            // units around the caret: a range within the text once the
            // selection is gone, no surrogate pair cut.
            const bool preedit = r >= 124;
            QString commit = committed[pick(int(std::size(committed)))];
            int start = 0;
            int length = 0;
            if (r < 122 || (preedit && pick(2))) {
                const QString rest = model.text.left(model.From()) + model.text.mid(model.To());
                const int at = model.From();
                int from = std::clamp(at + pick(5) - 3, 0, int(rest.size()));
                int to = std::clamp(from + 1 + pick(3), from, int(rest.size()));
                if (from > 0 && from < rest.size() && rest[from].isLowSurrogate() && rest[from - 1].isHighSurrogate())
                    --from;
                if (to > 0 && to < rest.size() && rest[to].isLowSurrogate() && rest[to - 1].isHighSurrogate())
                    ++to;
                start = from - at;
                length = to - from;
            }
            if (commit.isEmpty() && length == 0)
                commit = "X";
            if (preedit) {
                QInputMethodEvent composing(commit.isEmpty() ? QString("p") : commit, {});
                QApplication::sendEvent(edit, &composing);
            }
            QInputMethodEvent event;
            event.setCommitString(commit, start, length);
            QApplication::sendEvent(edit, &event);
            model.Commit(commit, start, length, preedit);
            did = QString(preedit ? "preedit, " : "") + "commit " + commit + " replacing " + QString::number(start)
                  + "+" + QString::number(length);
        } else if (r < 130) {
            // A long line pasted.
            model.clipboard = RandomLongClip(rng);
            clipboard->setText(model.clipboard);
            if (pick(2))
                QTest::keyClick(edit, Qt::Key_V, ctrl);
            else
                StandardEdit::Perform(edit, "EditPaste");
            model.Put(model.clipboard);
            did = "long paste of " + QString::number(model.clipboard.size());
        } else if (r < 136) {
            // Select All, then a key that replaces it all.
            QTest::keyClick(edit, Qt::Key_A, ctrl);
            model.anchor = 0;
            model.caret = int(model.text.size());
            const int k = pick(4);
            if (k == 0) {
                QTest::keyClick(edit, Qt::Key_Delete);
                model.Delete();
            } else if (k == 1) {
                QTest::keyClick(edit, Qt::Key_Backspace);
                model.Backspace();
            } else {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, k == 2 ? QStringLiteral("s") : smile);
                QApplication::sendEvent(edit, &press);
                model.Overwrite(k == 2 ? QStringLiteral("s") : smile);
            }
            did = "select all, then key " + QString::number(k);
        } else if (r < 139) {
            // Overwrite mode on or off: Insert in a text area, told to a
            // plain one.
            if (area)
                QTest::keyClick(edit, Qt::Key_Insert);
            else
                edit->setOverwriteMode(!edit->overwriteMode());
            model.overwrite = !model.overwrite;
            if (edit->overwriteMode() != model.overwrite)
                ADD_FAILURE() << "step " << step << ": overwrite mode not " << model.overwrite;
            did = "insert";
        } else if (r < 142) {
            // A clipboard that offers markdown or HTML before the plain
            // text (a text area only: a plain one reads the markdown).
            model.clipboard = RandomClip(rng) + (pick(2) ? RandomLongClip(rng) : QString());
            auto* data = new QMimeData;
            if (area) {
                if (pick(2))
                    data->setData("text/markdown", "*m* **" + model.clipboard.toUtf8() + "**");
                else
                    data->setHtml("<b>" + model.clipboard.toHtmlEscaped() + "</b>");
            }
            data->setText(model.clipboard);
            clipboard->setMimeData(data);
            QTest::keyClick(edit, Qt::Key_V, ctrl);
            model.Put(model.clipboard);
            did = "paste after markdown or html of " + QString::number(model.clipboard.size());
        } else {
            // A selection or the caret at a join, so that what comes next
            // meets one.
            const std::vector<int> near = NearJoins(*edit);
            const int last = edit->document()->characterCount() - 1;
            const int join = near.empty() ? 0 : near[size_t(pick(int(near.size())))];
            auto position = [&] {
                int p = std::clamp(join + pick(9) - 4, 0, last);
                const QTextDocument* document = edit->document();
                if (p > 0 && document->characterAt(p).isLowSurrogate() && document->characterAt(p - 1).isHighSurrogate())
                    --p;
                return p;
            };
            QTextCursor c(edit->document());
            c.setPosition(position());
            if (pick(3))
                c.setPosition(position(), QTextCursor::KeepAnchor);
            edit->setTextCursor(c);
            did = "select at a join";
        }
        if (step % 16 == 0)
            QCoreApplication::processEvents();
        // A text made anew goes in by slices when large; keys wait for it,
        // as the area is read-only meanwhile.
        if (area && area->Loading())
            ASSERT_TRUE(TextViewFixture::WaitLoaded(area));
        const QString text = area ? area->Text() : PlainText(*edit);
        const QString plain = QString(model.text).replace(kLineSeparator, '\n');
        const QString expected = area ? model.Expected() : plain;
        const bool same = text == expected;
        const bool clipped = clipboard->text() == model.clipboard;
        const auto joins = area ? JoinsHold(*area, model.text, model.edited) : ::testing::AssertionSuccess();
        if (area && LongestBlock(*area) > longest) {
            ADD_FAILURE() << "step " << step << " (" << did.toStdString() << ", " << edit->objectName().toStdString()
                          << "): a block of " << LongestBlock(*area) << " units";
            ++failures;
            // Told once a text; the steps go on.
            longest = std::numeric_limits<int>::max();
        }
        if (!same || !clipped || !joins) {
            ++failures;
            ++differences;
            qsizetype at = 0;
            while (at < std::min(text.size(), expected.size()) && text[at] == expected[at])
                ++at;
            ADD_FAILURE() << "step " << step << " (" << did.toStdString() << ", " << edit->objectName().toStdString()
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
    TextArea::SetBigEditForTesting(0, 0);
    EXPECT_EQ(failures, 0);
}

int Steps()
{
    return qEnvironmentVariableIsSet("GEARLOFT_EDIT_STEPS") ? qEnvironmentVariableIntValue("GEARLOFT_EDIT_STEPS")
                                                            : 500;
}

unsigned Seed()
{
    return qEnvironmentVariableIsSet("GEARLOFT_EDIT_SEED") ? unsigned(qEnvironmentVariableIntValue("GEARLOFT_EDIT_SEED"))
                                                           : 87u;
}

class TextAreaRandomEditTest : public TextViewFixture {};

TEST_F(TextAreaRandomEditTest, FiveViewsEditAsAPlainString)
{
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
    RunSteps({regExp->TestArea(), caseView->InputArea(), sort->InputArea(), inspector->InputArea(), diff->LeftArea(),
              diff->RightArea()},
             Steps(), Seed());
}

// The model against a plain text area, wrapped and not, by the same steps.
TEST_F(TextAreaRandomEditTest, PlainAreasEditAsTheModel)
{
    QPlainTextEdit wrapped;
    wrapped.setObjectName("wrapped");
    QPlainTextEdit unwrapped;
    unwrapped.setObjectName("unwrapped");
    unwrapped.setLineWrapMode(QPlainTextEdit::NoWrap);
    for (QPlainTextEdit* edit : {&wrapped, &unwrapped}) {
        edit->resize(700, 400);
        edit->show();
    }
    RunSteps({&wrapped, &unwrapped}, std::min(Steps(), 2000), Seed());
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

// A text set while the caret stood after a join took the join's format, and
// a Return typed into it then went in as a join, left out of the text.
TEST(TextAreaJoinFormat, ReturnInATextSetAfterAJoinIsALineBreak)
{
    TextArea area(nullptr, "input", true, false, false);
    area.SetText(QString(TextArea::JoinedUnits + 1, QLatin1Char('a')));
    QTextCursor end(area.document());
    end.movePosition(QTextCursor::End);
    area.setTextCursor(end);
    QTest::keyClick(&area, Qt::Key_Backspace);
    ASSERT_EQ(area.document()->blockCount(), 2);
    ASSERT_EQ(area.document()->lastBlock().length(), 1);
    area.SetText(QStringLiteral("s"));
    QTextCursor at(area.document());
    at.movePosition(QTextCursor::End);
    area.setTextCursor(at);
    QTest::keyClick(&area, Qt::Key_Return);
    EXPECT_EQ(area.Text(), QStringLiteral("s\n"));
    EXPECT_TRUE(area.Joins().empty());
}
