// Text drag and drop: moving within the editor, dropping from elsewhere,
// files, and the drag picture.
#include "EditingFixture.h"
#include <QDropEvent>
#include <QClipboard>
#include <QMimeData>
#include <algorithm>
#include <memory>
#include <random>
#include <QUrl>

using namespace SyntaxArea;

namespace {

// Moves a range of the editor's own text without a mouse. Having the editor itself as DragSource
// is what marks the drop as a move, so source, range and target must be set before
// Event_DropObject runs. The target is an offset in the text as it is before the move.
void DropOwn(Editor& e, qint64 start, qint64 length, qint64 at)
{
    e.ChangeSelection(start, length);
    e.DragTextSelection = DataRange(start, length);
    e.DragSource = &e;
    e.DragTextPos = at;
    QMimeData data;
    data.setText(e.SelectionText());
    e.Event_DropObject(&data);
}

// CR LF, a lone CR and a lone LF each count one.
qint64 LineBreaks(const QString& text)
{
    // Folding each pair to one LF counts pairs and lone LFs; all CRs less the pairs adds the lone
    // CRs. For "a\r\nb\rc\n" that is 2 + 2 - 1 = 3. The replacement works on a copy because it
    // changes the string in place.
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).count(QLatin1Char('\n'))
           + text.count(QLatin1Char('\r')) - text.count(QStringLiteral("\r\n"));
}

// True only for an offset that would split a CR LF: in "ab\r\ncd" that is 3 alone. The bounds are
// checked first, so neither character access can leave the text.
bool insidePair(const QString& text, qint64 at)
{
    return at > 0 && at < text.size() && text.at(at - 1) == QLatin1Char('\r') && text.at(at) == QLatin1Char('\n');
}

QString AsLf(QString text)
{
    // Pairs have to go first; replacing the CRs first would turn each CR LF into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// Random moves of random selections to random points, each as a mouse drag
// makes it, and random drops from elsewhere. The line table always matches
// the text and no break is won or lost; the dropped text is selected, a
// moved text with each break in its own form; in a text of one line-end
// form the characters stay the same and the form stays whole; the whole
// history undoes and redoes exactly.
void RandomMoves(const QString& start, unsigned seed, int steps, bool oneForm)
{
    // Start text and seed appear with any failure, which is what is needed to run the same
    // sequence again.
    SCOPED_TRACE(EditingTest::Visible(start).toStdString() + " seed " + std::to_string(seed));
    EditingTest::Clock clock(true);
    auto e = EditingTest::MakeEditor(start);
    std::mt19937 random(seed);
    // Both bounds are included, so pick(n) can also return the end of the text, and an array index
    // needs size - 1.
    auto pick = [&](qint64 high) { return std::uniform_int_distribution<qint64>(0, high)(random); };
    // Two texts with the same characters in a different order give the same sorted string, which
    // is what a move should preserve.
    auto sorted = [](QString s) {
        std::sort(s.begin(), s.end());
        return s;
    };
    // Holds the text after each undoable drop, with the start text at index 0. Drops that change
    // nothing must not be added, or the undo pass at the end would be out of step.
    std::vector<QString> history{start};
    // Breaks at the start, at the end, at both and on their own make the dropped ends meet breaks
    // already in the text.
    const QString foreign[] = {QStringLiteral("\nx"), QStringLiteral("y\r"), QStringLiteral("\r\nz\r\n"),
                               QStringLiteral("w"), QStringLiteral("\n"), QStringLiteral("\r")};
    for (int i = 0; i < steps; ++i) {
        const QString before = e->Text();
        const qint64 n = before.size();
        const qint64 a = pick(n), b = pick(n);
        // The two points may come in either order. Equal points give an empty selection, which the
        // move below skips.
        e->ChangeSelection(std::min(a, b), std::abs(a - b), false);
        qint64 at = pick(n);
        if (insidePair(before, at))
            --at; // the mouse never points between a CR and its LF
        // pick(3) yields 0 to 3, so about one step in four is a drop from elsewhere.
        if (pick(3) == 0) {
            // Text from another program: inserted in the landing line's
            // form and selected, a lone CR before it keeping its own break.
            const QString dropped = foreign[pick(std::size(foreign) - 1)];
            SCOPED_TRACE("step " + std::to_string(i) + ": " + EditingTest::Visible(dropped).toStdString() + " to "
                         + std::to_string(at) + " in " + EditingTest::Visible(before).toStdString());
            QMimeData data;
            data.setText(dropped);
            // DragSource is null here because each move clears it afterwards; if it were still
            // set, this drop would pass for a move.
            e->DragTextPos = at;
            e->Event_DropObject(&data);
            const QString after = e->Text();
            // The editor's line count is checked against breaks counted afresh from the text.
            // There is one line more than breaks, also when the text ends in a break.
            ASSERT_EQ(e->LineCount(), LineBreaks(after) + 1);
            ASSERT_EQ(LineBreaks(after), LineBreaks(before) + LineBreaks(dropped));
            // Compared in LF form, since the inserted breaks take the form of the landing line and
            // may differ from those in the dropped text.
            ASSERT_EQ(EditingTest::Visible(AsLf(e->SelectionText())), EditingTest::Visible(AsLf(dropped)));
            history.push_back(after);
            continue;
        }
        // From here on the range is the one the editor reports, not the points drawn above.
        const qint64 s = e->SelectionStart(), l = e->SelectionLength();
        if (l == 0)
            continue;
        SCOPED_TRACE("step " + std::to_string(i) + ": " + std::to_string(s) + "+" + std::to_string(l) + " to "
                     + std::to_string(at) + " in " + EditingTest::Visible(before).toStdString());
        // What moves: the range, a CR LF at either end taken whole.
        const qint64 from = s - (insidePair(before, s) ? 1 : 0);
        // With "ab\r\ncd" and range 1+2, the end at 3 lies inside the pair, so the moved text is
        // "b\r\n" and not "b\r".
        const QString moved = before.mid(from, s + l + (insidePair(before, s + l) ? 1 : 0) - from);
        // Made while the selection still stands, as it describes the selected text. The caller
        // owns the returned object.
        std::unique_ptr<QMimeData> data(e->NewDragData());
        e->DragTextSelection = DataRange(s, l);
        e->DragSource = e.get();
        e->DragTextPos = at;
        e->Event_DropObject(data.get());
        e->DragSource = nullptr; // as the release does
        e->DragTextSelection.reset();
        const QString after = e->Text();
        ASSERT_EQ(e->LineCount(), LineBreaks(after) + 1);
        ASSERT_EQ(LineBreaks(after), LineBreaks(before));
        // A target from s to s + l, both ends included, is a drop onto the dragged text itself: it
        // leaves the text as it was and adds no history entry.
        if (at < s || at > s + l) {
            // Exactly the moved text is selected, each of its breaks in its
            // own form; a CR at its end landing before an LF takes it.
            const QString selected = e->SelectionText();
            if (!(moved.endsWith(QLatin1Char('\r')) && selected == moved + QLatin1Char('\n')))
                ASSERT_EQ(EditingTest::Visible(selected), EditingTest::Visible(moved));
        }
        if (oneForm) {
            // Equal sorted characters alone would miss a pair torn into a lone CR and a lone LF,
            // so the pairs are counted too.
            ASSERT_EQ(sorted(after), sorted(before));
            ASSERT_EQ(after.count(QStringLiteral("\r\n")), before.count(QStringLiteral("\r\n")));
        }
        if (at < s || at > s + l)
            history.push_back(after);
        else
            ASSERT_EQ(after, before);
    }
    // Runs back to the start text, one Undo for each recorded drop. A drop that needed two steps,
    // for removal and insertion, would fail here.
    for (size_t i = history.size() - 1; i > 0; --i) {
        e->Undo();
        ASSERT_EQ(EditingTest::Visible(e->Text()), EditingTest::Visible(history[i - 1]));
    }
    // Nothing may be left, which shows that drops onto the selection itself recorded no undo step.
    EXPECT_FALSE(e->CanUndo());
    for (size_t i = 1; i < history.size(); ++i) {
        e->Redo();
        ASSERT_EQ(EditingTest::Visible(e->Text()), EditingTest::Visible(history[i]));
    }
}

} // namespace

TEST(EditingDragDrop, RandomMovesInEveryLineEndForm)
{
    // The first three texts each use a single line-end form, so the stricter oneForm checks apply.
    // The last one mixes forms, where a lone CR may gain an LF and the characters need not stay
    // the same.
    RandomMoves(QStringLiteral("one two\nthree\n\nfour five\nsix"), 1, 150, true);
    RandomMoves(QStringLiteral("one two\r\nthree\r\n\r\nfour five\r\nsix\r\n"), 2, 150, true);
    RandomMoves(QStringLiteral("one two\rthree\r\rfour"), 3, 150, true);
    RandomMoves(QStringLiteral("a\rb\nc\r\n\n\r\rd e\r\nf"), 4, 150, false);
}

TEST(EditingDragDrop, MoveTextBeforeAndAfter)
{
    struct Case {
        qint64 start, length, at;
        const char* expected;
        qint64 selStart;
    };
    const Case cases[] = {
        {6, 5, 0, "worldhello ", 0},   // before the dragged text
        {0, 5, 11, " worldhello", 6},  // after it: less the dragged length
    };
    for (const Case& c : cases) {
        EditingTest::Clock clock(true);
        auto e = EditingTest::MakeEditor(QStringLiteral("hello world"));
        DropOwn(*e, c.start, c.length, c.at);
        EXPECT_EQ(e->Text(), QString::fromLatin1(c.expected));
        // In the second case the target 11 lies behind the dragged text, and removing its 5
        // characters moves the insertion to 6.
        EXPECT_EQ(e->SelectionStart(), c.selStart);
        EXPECT_EQ(e->SelectionLength(), 5);
        // A single undo takes back both the removal and the insertion.
        e->Undo();
        EXPECT_EQ(e->Text(), QStringLiteral("hello world"));
    }
}

TEST(EditingDragDrop, MovedTextEndingInsideCrLfTakesThePair)
{
    EditingTest::Clock clock(true);
    auto e = EditingTest::MakeEditor(QStringLiteral("ab\r\ncd ef"));
    DropOwn(*e, 1, 2, 7); // "b" and the CR, dropped before "e"
    EXPECT_EQ(EditingTest::Visible(e->Text()), QStringLiteral("acd b\\r\\nef"));
    // The range 1+2 ends between CR and LF, so three characters move. Taking them out shifts the
    // target from 7 to 4, and the selection covers "b" with its whole CR LF.
    EXPECT_EQ(e->SelectionStart(), 4);
    EXPECT_EQ(e->SelectionLength(), 3);
    e->Undo();
    EXPECT_EQ(EditingTest::Visible(e->Text()), QStringLiteral("ab\\r\\ncd ef"));
}

// Drops whose ends meet a line break in mixed text: the moved breaks keep
// their form, a lone CR before the drop point gets an LF of its own (not
// part of the dropped text), a CR at the end landing before an LF takes it.
// The selection is exactly the dropped text, so Delete takes back just that.
TEST(EditingDragDrop, DropsMeetingABreakSelectExactlyTheDroppedText)
{
    // One drop and what must follow from it: the text, the selected part, and the text once Delete
    // has removed that part.
    struct Case {
        const char* name;
        const char* text;
        qint64 start, length; // dragged range; length 0: `foreign` comes from elsewhere
        const char* foreign;
        qint64 at;
        const char* expected;
        const char* selected;
        const char* afterDelete;
    };
    // In the first row, "\nx" lands right after the lone CR of "ab\rcd". Left alone, CR and LF
    // would merge into one pair and a break would be lost, so the CR gets its own LF, giving
    // "ab\r\n" followed by "\nx". The second row drops a CR LF, which is stored as LF because the
    // landing line ends in LF.
    const Case cases[] = {
        {"ForeignLfAfterLoneCr", "ab\rcd\nef", 0, 0, "\nx", 3, "ab\r\n\nxcd\nef", "\nx", "ab\r\ncd\nef"},
        {"ForeignCrLfAfterLoneCr", "ab\rcd\nef", 0, 0, "\r\nx", 3, "ab\r\n\nxcd\nef", "\nx", "ab\r\ncd\nef"},
        {"OwnLfFirstAfterLoneCr", "p\rq\nr\nX\r\nY", 5, 5, nullptr, 2, "p\r\n\nX\r\nYq\nr", "\nX\r\nY", "p\r\nq\nr"},
        {"OwnLfFirstAfterLoneCrKeepsForms", "a\rb\nX\r\ny", 3, 4, nullptr, 2, "a\r\n\nX\r\nby", "\nX\r\n",
         "a\r\nby"},
        {"OwnCrLastBeforeLf", "X\r\nY\rp\nq", 0, 5, nullptr, 6, "pX\r\nY\r\n\nq", "X\r\nY\r\n", "p\nq"},
        {"OwnCrLastBeforeLfMovedBack", "p\nq\rX\r\nY\r", 4, 5, nullptr, 1, "pX\r\nY\r\n\nq\r", "X\r\nY\r\n",
         "p\nq\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditingTest::Clock clock(true);
        const QString text = QString::fromLatin1(c.text);
        auto e = EditingTest::MakeEditor(text);
        // A null foreign text marks a move within the editor. An insertion leaves DragSource unset
        // and only needs the target.
        if (c.foreign) {
            e->ChangeSelection(c.at, 0);
            e->DragTextPos = c.at;
            QMimeData data;
            data.setText(QString::fromLatin1(c.foreign));
            e->Event_DropObject(&data);
        } else {
            e->ChangeSelection(c.start, c.length);
            std::unique_ptr<QMimeData> data(e->NewDragData());
            e->DragTextSelection = DataRange(c.start, c.length);
            e->DragSource = e.get();
            e->DragTextPos = c.at;
            e->Event_DropObject(data.get());
            e->DragSource = nullptr;
            e->DragTextSelection.reset();
        }
        // Expected text after the drop, which is also what the first undo further down has to
        // restore.
        const QString dropped = QString::fromLatin1(c.expected);
        EXPECT_EQ(EditingTest::Visible(e->Text()), EditingTest::Visible(dropped));
        EXPECT_EQ(EditingTest::Visible(e->SelectionText()), EditingTest::Visible(QString::fromLatin1(c.selected)));
        EXPECT_EQ(e->LineCount(), LineBreaks(dropped) + 1);
        // Delete acts on the selection the drop left. The LF given to a lone CR is outside it and
        // stays: "ab\r\n\nxcd\nef" becomes "ab\r\ncd\nef".
        EditingTest::RunKeys(e.get(), QStringLiteral("Del"));
        EXPECT_EQ(EditingTest::Visible(e->Text()), EditingTest::Visible(QString::fromLatin1(c.afterDelete)));
        // The first undo brings back the deleted text, the second takes back the drop along with
        // any LF it added to a neighbouring CR. No third step may exist.
        e->Undo();
        EXPECT_EQ(EditingTest::Visible(e->Text()), EditingTest::Visible(dropped));
        e->Undo();
        EXPECT_EQ(EditingTest::Visible(e->Text()), EditingTest::Visible(text));
        EXPECT_FALSE(e->CanUndo());
    }
}

// Moves as a mouse drag makes them: the data the drag offers, dropped
// into the same editor.
struct MoveCase {
    const char* name;
    const char* text;
    qint64 start, length, at;
    const char* expected;
    const char* offered; // with LF line ends (the platform's here)
    // Selection after the move, counted in stored characters, so a CR LF adds two.
    qint64 selStart, selLength;
};

TEST(EditingDragDrop, DraggedLineBreaksMoveExactlyInEveryForm)
{
    // In CrLfToEnd, four characters "b\r\nc" leave a text of ten, so the target 10 becomes 6 and
    // the selection is 6+4. The LF and CR variants move three characters and end at 5+3.
    const MoveCase cases[] = {
        {"LfToEnd", "ab\ncd\nef", 1, 3, 8, "ad\nefb\nc", "b\nc", 5, 3},
        {"CrLfToEnd", "ab\r\ncd\r\nef", 1, 4, 10, "ad\r\nefb\r\nc", "b\nc", 6, 4},
        {"CrToEnd", "ab\rcd\ref", 1, 3, 8, "ad\refb\rc", "b\nc", 5, 3},
        {"LfLineToStart", "ab\ncd\nef", 3, 3, 0, "cd\nab\nef", "cd\n", 0, 3},
        {"CrLfLineToStart", "ab\r\ncd\r\nef", 4, 4, 0, "cd\r\nab\r\nef", "cd\n", 0, 4},
        {"CrLineToStart", "ab\rcd\ref", 3, 3, 0, "cd\rab\ref", "cd\n", 0, 3},
        // What is left is one line, whose own break tells nothing.
        {"LfLeavingOneLine", "ab\ncd", 1, 3, 5, "adb\nc", "b\nc", 2, 3},
        {"CrLfLeavingOneLine", "ab\r\ncd", 1, 4, 6, "adb\r\nc", "b\nc", 2, 4},
        {"MixedKeepsEachForm", "a\rb\nc\r\nd", 2, 5, 0, "b\nc\r\na\rd", "b\nc\n", 0, 5},
        {"BreakAloneToStart", "ab\r\ncd", 2, 2, 0, "\r\nabcd", "\n", 0, 2},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditingTest::Clock clock(true);
        const QString text = QString::fromLatin1(c.text);
        auto e = EditingTest::MakeEditor(text);
        e->ChangeSelection(c.start, c.length);
        // The offered text has its breaks converted, yet the moved text must keep each original
        // form. MixedKeepsEachForm offers "b\nc\n" but has to insert "b\nc\r\n", so the offered
        // text alone cannot supply the breaks.
        std::unique_ptr<QMimeData> data(e->NewDragData());
        EXPECT_EQ(EditingTest::Visible(data->text()), EditingTest::Visible(QString::fromLatin1(c.offered)));
        e->DragTextSelection = DataRange(c.start, c.length);
        e->DragSource = e.get();
        e->DragTextPos = c.at;
        e->Event_DropObject(data.get());
        const QString moved = QString::fromLatin1(c.expected);
        EXPECT_EQ(EditingTest::Visible(e->Text()), EditingTest::Visible(moved));
        EXPECT_EQ(e->SelectionStart(), c.selStart);
        EXPECT_EQ(e->SelectionLength(), c.selLength);
        EXPECT_EQ(e->LineCount(), LineBreaks(moved) + 1);
        // The move is one undo step, and redo has to restore the original break forms as well.
        e->Undo();
        EXPECT_EQ(EditingTest::Visible(e->Text()), EditingTest::Visible(text));
        EXPECT_FALSE(e->CanUndo());
        e->Redo();
        EXPECT_EQ(EditingTest::Visible(e->Text()), EditingTest::Visible(moved));
    }
}

TEST(EditingDragDrop, DragOffersWhatCopyPutsOnTheClipboard)
{
    // Covers each line-end form, a mix of them, and U+0001, which Copy turns into NUL; the drag
    // data must make the same conversions.
    const QString texts[] = {QStringLiteral("ab\r\ncd\r\n"), QStringLiteral("ab\ncd"), QStringLiteral("ab\rcd"),
                             QStringLiteral("a\rb\nc\r\nd"), QStringLiteral("x") + QChar(1) + QStringLiteral("y")};
    for (const QString& text : texts) {
        auto e = EditingTest::MakeEditor(text);
        e->SelectAll();
        e->Copy();
        std::unique_ptr<QMimeData> data(e->NewDragData());
        EXPECT_EQ(EditingTest::Visible(data->text()), EditingTest::Visible(QGuiApplication::clipboard()->text()));
    }
}

TEST(EditingDragDrop, NulFromOutsideIsStoredAsWhenPasted)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("ab"));
    // Only the target is set, with no DragSource, so the text counts as coming from outside. Its
    // NUL is stored as U+0001, just as Paste stores it.
    e->DragTextPos = 1;
    QMimeData data;
    data.setText(QStringLiteral("x") + QChar(0) + QStringLiteral("y"));
    e->Event_DropObject(&data);
    EXPECT_EQ(e->Text(), QStringLiteral("ax") + QChar(1) + QStringLiteral("yb"));
}

TEST(EditingDragDrop, DropOntoItselfChangesNothing)
{
    // Start, inside and end of the dragged range 0+5: both edges count as a drop onto itself, and
    // not even an empty undo step may appear.
    for (qint64 at : {0, 3, 5}) {
        auto e = EditingTest::MakeEditor(QStringLiteral("hello world"));
        DropOwn(*e, 0, 5, at);
        EXPECT_EQ(e->Text(), QStringLiteral("hello world")) << at;
        EXPECT_FALSE(e->CanUndo());
    }
}

TEST(EditingDragDrop, ForeignTextIsInsertedAndSelected)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("ab"));
    // The drag-over comes first, as in a real drag, and sets a target from the pointer. The line
    // after it then replaces that target with 1, so the order matters.
    e->Event_DragOver(0, 0);
    e->DragTextPos = 1;
    QMimeData data;
    data.setText(QStringLiteral("x\r\ny"));
    e->Event_DropObject(&data);
    // The CR LF is stored as one CR in this text without breaks, so the selection "x\ry" is three
    // characters long.
    EXPECT_EQ(e->Text(), QStringLiteral("ax\ryb"));
    EXPECT_EQ(e->SelectionStart(), 1);
    EXPECT_EQ(e->SelectionLength(), 3);
    EXPECT_FALSE(e->DragSource);
}

TEST(EditingDragDrop, FilesGoToTheHost)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("ab"));
    QString dropped;
    // The handler writes to a local by reference, so that variable has to live until the drop is
    // done.
    e->SetFileDroppedHandler([&](const QString& file) { dropped = file; });
    QMimeData data;
    // The data carries a file and a text together. The file must win: the host gets its path and
    // the text is not inserted.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/some file.json"))});
    data.setText(QStringLiteral("ignored"));
    e->Event_DropObject(&data);
    EXPECT_EQ(dropped, QStringLiteral("/tmp/some file.json"));
    EXPECT_EQ(e->Text(), QStringLiteral("ab"));
}

TEST(EditingDragDrop, DragOverFollowsPointerForForeignDrags)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("hello"));
    double x = 0, y = 0;
    e->XYAtCharPos(3, x, y);
    // The y from XYAtCharPos is treated as the bottom of the line, so going up half a text height
    // points at its middle.
    e->Event_DragOver(qint64(x), qint64(y - e->TextHeight() / 2));
    EXPECT_EQ(e->DragTextPos, 3);
    // The caret moves along with the pointer to show where the text would land.
    EXPECT_EQ(e->CaretPos(), 3);
    EXPECT_TRUE(e->CaretVisible);
}

TEST(EditingDragDrop, DragPictureLabelAndSize)
{
    auto e = EditingTest::MakeEditor(QString(200, QLatin1Char('a')) + QStringLiteral("b"), 300, 200);
    e->ChangeSelection(0, 200);
    // A selection of 200 characters appears in full, followed by a blank.
    EXPECT_EQ(e->DragImageLabel(), QString(200, QLatin1Char('a')) + QLatin1Char(' '));
    e->ChangeSelection(0, 201);
    // At 201 characters the label is cut to the first 200 and ends in " ...".
    EXPECT_EQ(e->DragImageLabel(), QString(200, QLatin1Char('a')) + QStringLiteral(" ..."));
    // The picture may not be wider than the editor, so a label this long has to wrap, which shows
    // in its height.
    const QPixmap p = e->SelectedTextDragImage();
    EXPECT_LE(p.width(), e->width());
    EXPECT_GT(p.height(), int(e->TextHeight())); // wrapped onto several rows
}

TEST(EditingDragDrop, QtDropEventsOnTheViewport)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("hello"));
    double x = 0, y = 0;
    e->XYAtCharPos(2, x, y);
    // Events go straight to the viewport, so the point is in viewport coordinates. sendEvent
    // returns only after the event is handled, which lets each result be checked at once.
    const QPointF at(x, y - e->TextHeight() / 2);
    // The events below keep only a pointer to this data, so it must outlive all three of them.
    QMimeData data;
    data.setText(QStringLiteral("XY"));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &enter);
    // Qt delivers moves and the drop only to a widget that has accepted the drag on entry.
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &move);
    EXPECT_EQ(e->CaretPos(), 2);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(e->viewport(), &drop);
    // Inserted at position 2, between "he" and "llo", and selected there with its two characters.
    EXPECT_EQ(e->Text(), QStringLiteral("heXYllo"));
    EXPECT_EQ(e->SelectionStart(), 2);
    EXPECT_EQ(e->SelectionLength(), 2);
}
