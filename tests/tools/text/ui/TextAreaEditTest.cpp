// A text area with long lines (shown as joined blocks) edits its text as a
// plain text area edits the same text: the same text, caret and keys give
// the same text, whatever the joins around the caret.
#include "app/MainMenuBar.h"
#include "tools/text/ui/TextArea.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The document position of an offset of the text in the area. At a join,
// after: at the start of the row after it, else at the end of the row
// before.
int AreaPosition(const TextArea& area, int offset, bool after)
{
    // t is the offset in the text at which block b starts. The walk adds up block lengths because
    // a join is a block break that takes a document position but no unit of the text, so the two
    // counts drift apart by one at each join passed.
    const QTextBlock first = area.document()->firstBlock();
    int t = 0;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        // A break before b counts as one unit of the text unless it is a join. The first block has
        // no break before it, so it is left out of the count.
        if (b != first && !area.Joined(b))
            ++t;
        // QTextBlock::length() counts the block's separator too, hence the minus one.
        const int length = b.length() - 1;
        // Only a join gives one offset two positions. With rows of 1,024 units, offset 1,024 is
        // position 1,024 (end of the first row) when after is false. When it is true the walk goes
        // on, t becomes 1,024 and the result is 1,025, the start of the second row. At a real
        // break the row's end and the next row's start are different offsets, so after changes
        // nothing.
        if (offset < t + length || (offset == t + length && !(after && area.Joined(b.next()))))
            return b.position() + offset - t;
        t += length;
    }
    // An offset beyond the text lands at the document's end. characterCount() includes the final
    // separator, so one less is the last position a cursor can take.
    return area.document()->characterCount() - 1;
}

// The text a plain area holds, its breaks as line feeds (and the line
// separator it types for Shift+Return, where a text area types a line feed).
QString PlainText(const QPlainTextEdit& edit)
{
    // The raw text keeps the separators as Qt stores them, so both kinds can be turned into line
    // feeds here and no other character is converted.
    QString t = edit.document()->toRawText();
    t.replace(QChar(0x2029), QLatin1Char('\n'));
    t.replace(QChar(0x2028), QLatin1Char('\n'));
    return t;
}

// Acts on a text area or on a plain one by offsets of the text.
struct Editor {
    // The area is passed through this base pointer as well, so keys, events and menu items reach
    // both editors by the same calls.
    QPlainTextEdit* edit;
    TextArea* area; // null for the plain area

    // The caret at offset; at a join, after it (start of the next row).
    void Caret(int offset, bool after = true) const { Select(offset, after, offset, after); }
    // Selects from..to, each end at a join on the side inside the selection.
    void Select(int from, int to) const { Select(from, from < to, to, from > to); }
    // Anchor and caret choose their side of a join separately. Select(1024, 2048) puts the anchor
    // at the start of the second row and the caret at its end, so neither join is selected;
    // Select(1024, false, 1024, true) selects the join alone, which in a plain area is an empty
    // selection.
    void Select(int anchor, bool anchorAfter, int pos, bool posAfter) const
    {
        QTextCursor c(edit->document());
        // A plain area has no joins, so there an offset is already a document position. In the
        // area it has to be looked up anew for each end, as earlier keys of the same act may have
        // moved the rows.
        c.setPosition(area ? AreaPosition(*area, anchor, anchorAfter) : anchor);
        c.setPosition(area ? AreaPosition(*area, pos, posAfter) : pos, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QTest::keyClick(edit, key, modifiers);
    }
    void Type(const QString& text) const
    {
        // Key code 0 leaves only the text to act on, so no shortcut can match. The whole string
        // arrives as one key press, which matters in overwrite mode.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &press);
    }
    void Paste(const QString& text) const
    {
        // This replaces what the clipboard held, so an act that pastes this way ends with the same
        // clipboard in both runs unless the editor itself changes it.
        QGuiApplication::clipboard()->setText(text);
        Key(Qt::Key_V, Qt::ControlModifier);
    }
    // An item of the window's Edit menu, as the menu bar performs it.
    void Menu(const char* item) const { StandardEdit::Perform(edit, QString::fromLatin1(item)); }
    // An input method's commit, replacing `length` units from `start`
    // (relative to the caret) when length > 0.
    void Commit(const QString& text, int start = 0, int length = 0) const
    {
        QInputMethodEvent event;
        event.setCommitString(text, start, length);
        QApplication::sendEvent(edit, &event);
    }
    void Preedit(const QString& text) const
    {
        // Preedit text is shown at the caret but is not part of the document's text until a commit
        // arrives, and a later preedit replaces it.
        QInputMethodEvent event(text, {});
        QApplication::sendEvent(edit, &event);
    }
};

// The area's text is its document's, joins left out, other breaks line feeds.
void ExpectJoinsHold(const TextArea& area)
{
    QString shown = area.document()->toRawText();
    const std::vector<qsizetype> joins = area.Joins();
    // Joins() gives offsets in the text without joins, and each earlier join adds one break to the
    // document, so join k sits at its offset plus k: joins 1,024 and 2,048 are breaks at 1,024 and
    // 2,049. Removing from the last to the first keeps the lower indexes valid. The signed counter
    // lets an empty list skip the loop.
    for (qsizetype k = qsizetype(joins.size()) - 1; k >= 0; --k) {
        const qsizetype at = joins[size_t(k)] + k; // the join's break in the document
        // Checked before the character is read, since at() must not be given an index past the
        // end. A failed ASSERT leaves this helper only; the calling test goes on with its next
        // row.
        ASSERT_LT(at, shown.size());
        ASSERT_EQ(shown.at(at), QChar(0x2029)) << k;
        shown.remove(at, 1);
    }
    // The separators still left are real breaks. A join the area has lost track of would become a
    // line feed here and must then also be one in Text().
    shown.replace(QChar(0x2029), '\n');
    EXPECT_TRUE(shown == area.Text());
}

TEST(TextAreaEdit, KeysAroundJoinsEditAsInAPlainText)
{
    // The joins fall at different places in the pattern: units 1,023 and 1,024 are "a" and "b", so
    // the first join splits a word, while 2,047 and 2,048 are "b" and a space, so the second lies
    // at a word's end. The word-deleting keys at 1,024 thus have to see a word that runs across
    // two rows.
    const QString line = QStringLiteral("ab ").repeated(1000); // joins at 1,024 and 2,048
    // One character of two UTF-16 units. After 1,023 units it takes 1,023 and 1,024, so a join at
    // 1,024 would cut it in half; after 1,022 units, two of them meet exactly at 1,024. Backspace
    // and Delete must take both units together.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    // act runs twice for a row, first on the area and then on the plain one, so it must do the
    // same each time and reach the editor only through its argument.
    struct Row {
        const char* name;
        QString text;
        std::function<void(const Editor&)> act;
    };
    const auto ctrl = Qt::ControlModifier;
    // "first\n" takes 6 units, so 6 is the start of the long line and 6 + n is n units into it.
    // The long line ends at 3,006, and a line feed after it makes 3,007 the empty last line.
    const Row rows[] = {
        // A selection from a row start into a later row.
        {"delete from a line start into the 2nd row", "first\n" + line,
         [](const Editor& e) { e.Select(6, 6 + 1034); e.Key(Qt::Key_Delete); }},
        {"backspace from a line start into the 3rd row", "first\n" + line,
         [](const Editor& e) { e.Select(6, 6 + 2100); e.Key(Qt::Key_Backspace); }},
        {"typing over a line start into the 2nd row", "first\n" + line,
         [](const Editor& e) { e.Select(6, 6 + 1100); e.Type("X"); }},
        {"return over a line start into the 2nd row", "first\n" + line,
         [](const Editor& e) { e.Select(6, 6 + 1100); e.Key(Qt::Key_Return); }},
        {"shift+return over a line start into the 2nd row", "first\n" + line,
         [](const Editor& e) { e.Select(6, 6 + 1100); e.Key(Qt::Key_Return, Qt::ShiftModifier); }},
        {"cut from a line start into the 2nd row", "first\n" + line,
         [&](const Editor& e) { e.Select(6, 6 + 1100); e.Key(Qt::Key_X, ctrl); }},
        {"paste over a line start into the 2nd row", "first\n" + line,
         [](const Editor& e) { e.Select(6, 6 + 1100); e.Paste("p"); }},
        {"delete from the 3rd row start into the next line", line + "\nnext",
         [](const Editor& e) { e.Select(2048, 3003); e.Key(Qt::Key_Delete); }},
        {"typing from the 2nd row start into the next line", line + "\nnext",
         [](const Editor& e) { e.Select(1024, 3002); e.Type("Y"); }},
        // An emptied row.
        {"backspace after an emptied row", line,
         [](const Editor& e) {
             // The selection holds the second row's 1,024 units and neither join. If the emptied
             // row stays between two joins, Caret(1024, true) walks past it to the start of the
             // row after it, and Backspace has to reach back over both joins to unit 1,023.
             e.Select(1024, 2048);
             e.Key(Qt::Key_Delete);
             e.Caret(1024, true);
             e.Key(Qt::Key_Backspace);
         }},
        {"delete before an emptied row", line,
         [](const Editor& e) {
             // The mirror case: the caret stays at the end of the first row, and Delete has to
             // reach over the emptied row to the first unit of the row after it, the space that
             // was unit 2,048.
             e.Select(1024, 2048);
             e.Key(Qt::Key_Delete);
             e.Caret(1024, false);
             e.Key(Qt::Key_Delete);
         }},
        // Other deleting keys at a join.
        {"shift+backspace at a join", line,
         [](const Editor& e) { e.Caret(1024); e.Key(Qt::Key_Backspace, Qt::ShiftModifier); }},
        {"ctrl+backspace at a join", line, [&](const Editor& e) { e.Caret(1024); e.Key(Qt::Key_Backspace, ctrl); }},
        {"ctrl+delete at a join", line, [&](const Editor& e) { e.Caret(1024, false); e.Key(Qt::Key_Delete, ctrl); }},
        {"ctrl+delete at a join, row start", line,
         [&](const Editor& e) { e.Caret(1024, true); e.Key(Qt::Key_Delete, ctrl); }},
        {"ctrl+backspace in a row's first word", line,
         [&](const Editor& e) { e.Caret(1025); e.Key(Qt::Key_Backspace, ctrl); }},
        {"ctrl+k in a joined row", line, [&](const Editor& e) { e.Caret(1500); e.Key(Qt::Key_K, ctrl); }},
        // Separators set or pasted beyond the first rows.
        {"U+2029 set beyond 1,024 units", QString(1500, 'x') + QChar(0x2029) + QString(600, 'y'),
         [](const Editor& e) { e.Caret(2101); e.Type("k"); }},
        {"U+FDD0 pasted into the 2nd row", line,
         [](const Editor& e) { e.Caret(1500); e.Paste(QStringLiteral("u") + QChar(0xFDD0) + "v"); }},
        {"U+2029 and CR pasted into the 3rd row", line,
         [](const Editor& e) { e.Caret(2500); e.Paste(QStringLiteral("u") + QChar(0x2029) + "v\rw" + QChar(0xFDD1)); }},
        // Backspace, Delete, Return and paste at and around joins.
        {"backspace at a join", line, [](const Editor& e) { e.Caret(1024); e.Key(Qt::Key_Backspace); }},
        {"backspace at a join, row end", line, [](const Editor& e) { e.Caret(1024, false); e.Key(Qt::Key_Backspace); }},
        {"delete at a join", line, [](const Editor& e) { e.Caret(1024, false); e.Key(Qt::Key_Delete); }},
        {"delete at a join, row start", line, [](const Editor& e) { e.Caret(1024); e.Key(Qt::Key_Delete); }},
        {"backspaces across a join", line,
         [](const Editor& e) {
             // Six Backspaces take units 1,026 down to 1,021. The third leaves the caret at the
             // row's start, and the fourth must take a character from the row before, not just the
             // join.
             e.Caret(1027);
             for (int i = 0; i < 6; ++i)
                 e.Key(Qt::Key_Backspace);
         }},
        {"return at a join", line, [](const Editor& e) { e.Caret(1024); e.Key(Qt::Key_Return); }},
        {"return at a join, row end", line, [](const Editor& e) { e.Caret(1024, false); e.Key(Qt::Key_Return); }},
        {"return then backspace at a join", line,
         [](const Editor& e) {
             // The first Backspace takes back the typed line feed and the second must delete unit
             // 2,047, so 2,999 units are left. If the second removed only a join, there would be
             // 3,000.
             e.Caret(2048);
             e.Key(Qt::Key_Return);
             e.Key(Qt::Key_Backspace);
             e.Key(Qt::Key_Backspace);
         }},
        {"paste lines into a joined row", line, [](const Editor& e) { e.Caret(1029); e.Paste("p\r\nq\n"); }},
        {"paste at a join", line, [](const Editor& e) { e.Caret(2048, false); e.Paste("\nr\n"); }},
        {"return over a join alone", line,
         [](const Editor& e) { e.Select(1024, false, 1024, true); e.Key(Qt::Key_Return); }},
        {"cut of a join alone, then return", line,
         [&](const Editor& e) {
             // The selection spans one document position but no text. A plain area has nothing to
             // cut here and leaves "clip" on the clipboard, so the area must do so too, and the
             // Return then adds just one line feed.
             e.Select(1024, false, 1024, true);
             e.Key(Qt::Key_X, ctrl);
             e.Key(Qt::Key_Return);
         }},
        {"cut of a join after an empty line, then return", line,
         [&](const Editor& e) {
             // Return at the end of the first row leaves an empty line at offset 1,025. If that
             // line is joined to the next row, the two ends of the selection take in the join; if
             // not, they fall on one position. Either way the second Return must give two line
             // feeds in a row, 3,002 units in all.
             e.Caret(1024, false);
             e.Key(Qt::Key_Return);
             e.Select(1025, false, 1025, true);
             e.Key(Qt::Key_X, ctrl);
             e.Key(Qt::Key_Return);
         }},
        {"return over a join after an empty line", line,
         [&](const Editor& e) {
             // As in the case before, but Return itself replaces the selected join, with no cut to
             // clear the selection first.
             e.Caret(1024, false);
             e.Key(Qt::Key_Return);
             e.Select(1025, false, 1025, true);
             e.Key(Qt::Key_Return);
         }},
        {"typing over a join alone", line,
         [](const Editor& e) { e.Select(2048, false, 2048, true); e.Type("t"); }},
        {"typing over a join", line, [](const Editor& e) { e.Select(1021, 1027); e.Type("Z"); }},
        {"paste over a join of the same text with a line break there", line,
         [](const Editor& e) { e.Select(1023, 1025); e.Paste("a\nb"); }},
        {"paste over joins of the same text with line breaks there", line,
         [&](const Editor& e) { e.Select(1023, 2049); e.Paste(line.mid(1023, 1).append('\n').append(line.mid(1024, 1024)).append('\n').append(line.mid(2048, 1))); }},
        {"cut, paste, undo and redo across joins", line,
         [&](const Editor& e) {
             // The 100 units cut span the join at 1,024 and must reach the clipboard without a
             // line feed for it. The two undos take back the paste and then the cut, and the redo
             // makes the cut again.
             e.Select(1000, 1100);
             e.Key(Qt::Key_X, ctrl);
             e.Caret(2400);
             e.Key(Qt::Key_V, ctrl);
             e.Key(Qt::Key_Z, ctrl);
             e.Key(Qt::Key_Z, ctrl);
             e.Key(Qt::Key_Z, ctrl | Qt::ShiftModifier);
         }},
        {"undo of a deleted join", line,
         [&](const Editor& e) {
             // Undo brings back 1,100 units with both joins inside. They must be known as joins
             // again: a break taken for a real one would add a line feed to the text and shift the
             // caret set next.
             e.Select(1000, 2100);
             e.Key(Qt::Key_Delete);
             e.Key(Qt::Key_Z, ctrl);
             e.Caret(1024);
             e.Key(Qt::Key_Backspace);
         }},
        {"undo and redo of a break typed at a join", line,
         [&](const Editor& e) {
             // A real break now stands where a join was, and undo and redo move between the two.
             // The deletion of 1,000 to 1,030 at the end runs over that place, so a break of the
             // wrong kind shows in the text. How much one undo takes back is left to the plain
             // area to say.
             e.Caret(1024);
             e.Key(Qt::Key_Return);
             e.Type("q");
             e.Key(Qt::Key_Z, ctrl);
             e.Key(Qt::Key_Z, ctrl);
             e.Key(Qt::Key_Z, ctrl | Qt::ShiftModifier);
             e.Select(1000, 1030);
             e.Key(Qt::Key_Delete);
         }},
        {"return over a selection into an empty last line, then undo", line + "\n",
         [&](const Editor& e) {
             // The text has 3,001 units, so the selection ends in the empty last line and holds
             // both the join at 2,048 and the real break at 3,000. Undo has to bring each back as
             // what it was.
             e.Select(1100, 3001);
             e.Key(Qt::Key_Return);
             e.Key(Qt::Key_Z, ctrl);
         }},
        {"return over a selection across joins, a copy, then undo", "first\n" + line + "\n",
         [&](const Editor& e) {
             // Selected backwards, so the caret is at 10 and the anchor in the empty last line.
             // Return leaves the caret at 11, and Shift+Left selects the new line feed, which the
             // copy must put on the clipboard as a plain area does. The copy and the changed
             // selection must not disturb the undo after them.
             e.Select(3007, 10);
             e.Key(Qt::Key_Return);
             e.Key(Qt::Key_Left, Qt::ShiftModifier);
             e.Key(Qt::Key_C, ctrl);
             e.Key(Qt::Key_Z, ctrl);
         }},
        // Surrogate pairs and CR LF pairs at a join.
        {"backspace after a pair at a join", QString(1023, 'w') + smile + QString(1000, 'v'),
         [](const Editor& e) { e.Caret(1025); e.Key(Qt::Key_Backspace); }},
        {"delete before a pair at a join", QString(1022, 'w') + smile + smile + QString(1000, 'v'),
         [](const Editor& e) { e.Caret(1024, false); e.Key(Qt::Key_Delete); }},
        {"backspace after a CR LF at a row end", QString(1024, 'x') + "\r\n" + QString(1500, 'y'),
         [](const Editor& e) { e.Caret(1025); e.Key(Qt::Key_Backspace); }},
        {"delete of a CR LF after a join", QString(2048, 'x') + "\r\n" + QString(10, 'y'),
         [](const Editor& e) { e.Caret(2048); e.Key(Qt::Key_Delete); }},
        {"backspace after a lone CR past joins", QString(2100, 'x') + "\r" + QString(1500, 'y'),
         [](const Editor& e) { e.Caret(2101); e.Key(Qt::Key_Backspace); e.Key(Qt::Key_Backspace); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TextArea area(nullptr, "A", true, false, true);
        area.resize(400, 300);
        area.SetText(row.text);
        // Without a join the row would say nothing about joins, so a text that SetText leaves in
        // one piece stops the test.
        ASSERT_FALSE(area.Joins().empty());
        QPlainTextEdit plain;
        plain.resize(400, 300);
        plain.setPlainText(row.text);
        // Both runs start from the same clipboard, so rows that only paste get the same text and
        // rows that copy nothing must leave it as it is.
        QGuiApplication::clipboard()->setText("clip");
        row.act(Editor{&area, &area});
        // Read now, because both editors share the one clipboard and the plain run is about to
        // overwrite it.
        const QString clipboard = QGuiApplication::clipboard()->text();
        QGuiApplication::clipboard()->setText("clip");
        // The null area makes Caret and Select use offsets as positions.
        row.act(Editor{&plain, nullptr});
        const QString expected = PlainText(plain);
        EXPECT_EQ(area.Text().size(), expected.size());
        // Compared inside EXPECT_TRUE so that a failure doesn't print thousands of characters; the
        // sizes compared before it show how far apart the texts are.
        EXPECT_TRUE(area.Text() == expected);
        EXPECT_EQ(clipboard, QGuiApplication::clipboard()->text());
        ExpectJoinsHold(area);
    }
}

// Like Row but without a text, as these cases share the one long line. act again runs on both
// editors.
struct Case {
    const char* name;
    std::function<void(const Editor&)> act;
};

// Runs each case on "ab " x 1000 (joins at 1,024 and 2,048) in a text area
// and in a plain one, unwrapped as in String Inspector, and compares.
void ExpectAsInAPlainText(const std::vector<Case>& cases)
{
    const QString line = QStringLiteral("ab ").repeated(1000);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TextArea area(nullptr, "A", true, true, false);
        area.resize(400, 300);
        area.SetText(line);
        // The cases name offsets on either side of 1,024 and 2,048, so they mean something only if
        // the joins are exactly there. A failure ends the helper and the cases left in the list.
        ASSERT_EQ(area.Joins(), (std::vector<qsizetype>{1024, 2048}));
        QPlainTextEdit plain;
        // Without wrapping, the plain area shows the whole text as one line, so keys that move by
        // shown lines find no row below.
        plain.setLineWrapMode(QPlainTextEdit::NoWrap);
        plain.resize(400, 300);
        plain.setPlainText(line);
        QGuiApplication::clipboard()->setText("clip");
        row.act(Editor{&area, &area});
        const QString clipboard = QGuiApplication::clipboard()->text();
        QGuiApplication::clipboard()->setText("clip");
        row.act(Editor{&plain, nullptr});
        const QString expected = PlainText(plain);
        const QString text = area.Text();
        // The counts tell the kinds of failure apart: a join that became a line feed shows as
        // 3,001 units and 1 line feed against 3,000 and none.
        EXPECT_TRUE(text == expected) << text.size() << " units, " << text.count('\n') << " line feeds; a plain area "
                                      << expected.size() << " units, " << expected.count('\n') << " line feeds";
        EXPECT_EQ(clipboard, QGuiApplication::clipboard()->text());
        ExpectJoinsHold(area);
    }
}

// Edits and undos come here by three ways: key presses, StandardEdit::Perform, and direct calls on
// the QTextDocument, which don't pass through the widget's key handling. The joins must hold
// whichever way is taken, and when the ways are mixed.
TEST(TextAreaEdit, EditMenuAndDocumentUndoKeepTheText)
{
    const auto ctrl = Qt::ControlModifier;
    ExpectAsInAPlainText({
        {"delete across a join by keys, Edit > Undo",
         [&](const Editor& e) {
             // The two carets part at Down: the area has a second row to go to, the plain area has
             // not. So different text is deleted, and the case compares only what the undo
             // restores, the whole text in both. Shift+Left five times from two units into the row
             // reaches back over the join.
             e.Key(Qt::Key_Home, ctrl);
             e.Key(Qt::Key_Down);
             e.Key(Qt::Key_Right);
             e.Key(Qt::Key_Right);
             for (int i = 0; i < 5; ++i)
                 e.Key(Qt::Key_Left, Qt::ShiftModifier);
             e.Key(Qt::Key_Delete);
             e.Menu("EditUndo");
         }},
        {"delete of a selection across a join, Edit > Undo",
         [](const Editor& e) { e.Select(1020, 1030); e.Key(Qt::Key_Delete); e.Menu("EditUndo"); }},
        {"Select All, Edit > Cut, Edit > Undo",
         [](const Editor& e) { e.Menu("EditSelectAll"); e.Menu("EditCut"); e.Menu("EditUndo"); }},
        {"Edit > Cut across a join, Edit > Undo",
         [](const Editor& e) { e.Select(2000, 2100); e.Menu("EditCut"); e.Menu("EditUndo"); }},
        {"Edit > Clear across a join, Edit > Undo",
         [](const Editor& e) { e.Select(1000, 1100); e.Menu("EditClear"); e.Menu("EditUndo"); }},
        {"Edit > Clear across both joins, Edit > Undo",
         [](const Editor& e) { e.Select(1000, 2100); e.Menu("EditClear"); e.Menu("EditUndo"); }},
        {"Ctrl+V over a join, Edit > Undo",
         [](const Editor& e) { e.Select(1022, 1026); e.Paste("p"); e.Menu("EditUndo"); }},
        {"Edit > Paste over a join, Edit > Undo",
         [](const Editor& e) {
             // Set inside the act, after "clip", so both runs paste it. The 10 units around the
             // join at 2,048 give way to 3 with a real break, and undo must bring back the join
             // without that break.
             QGuiApplication::clipboard()->setText("p\nq");
             e.Select(2040, 2050);
             e.Menu("EditPaste");
             e.Menu("EditUndo");
         }},
        {"Edit > Cut, Edit > Paste elsewhere, Edit > Undo twice",
         [](const Editor& e) {
             // The 30 units span the join at 1,024 and are pasted into the first row, which moves
             // all the text between. The two undos must bring back the paste's place and then the
             // cut's, joins included.
             e.Select(1010, 1040);
             e.Menu("EditCut");
             e.Caret(5);
             e.Menu("EditPaste");
             e.Menu("EditUndo");
             e.Menu("EditUndo");
         }},
        {"Ctrl+Z, then document redo and Edit > Undo",
         [&](const Editor& e) {
             // The redo is made on the document itself, so the area gets no key press to tell it
             // that the join at 1,024 is gone again. The menu's undo then has to restore the whole
             // text.
             e.Select(1020, 1030);
             e.Key(Qt::Key_Delete);
             e.Key(Qt::Key_Z, ctrl);
             e.edit->document()->redo();
             e.Menu("EditUndo");
         }},
        {"document undo of a delete across a join",
         [](const Editor& e) { e.Select(1020, 1030); e.Key(Qt::Key_Delete); e.edit->document()->undo(); }},
        {"document undo and redo of a cut across a join, then undo by key",
         [&](const Editor& e) {
             // The cut is undone and redone on the document and undone once more by key, so the
             // text must end whole, with the join at 2,048 still no line feed.
             e.Select(2040, 2060);
             e.Key(Qt::Key_X, ctrl);
             e.edit->document()->undo();
             e.edit->document()->redo();
             e.Key(Qt::Key_Z, ctrl);
         }},
        {"Edit > Undo, then redo by key",
         [&](const Editor& e) {
             // Both joins go with the 1,100 units, come back, go and come back again, by menu and
             // by keys in turn.
             e.Select(1000, 2100);
             e.Key(Qt::Key_Delete);
             e.Menu("EditUndo");
             e.Key(Qt::Key_Z, ctrl | Qt::ShiftModifier);
             e.Key(Qt::Key_Z, ctrl);
         }},
    });
}

TEST(TextAreaEdit, InputMethodReplacementsReplaceAsInAPlainText)
{
    // Start and length count units of the text, but a join takes a document position as well. With
    // the caret at the start of the second row, (-1, 1) must replace unit 1,023, though the
    // position just before the caret is the join. A selection goes first and the range counts from
    // the caret left: Select(1030, 1026) with (-3, 2) replaces units 1,023 and 1,024.
    ExpectAsInAPlainText({
        {"1 unit before the caret at a joined row's start",
         [](const Editor& e) { e.Caret(1024, true); e.Commit("X", -1, 1); }},
        {"1 unit after the caret at a row end", [](const Editor& e) { e.Caret(1024, false); e.Commit("X", 0, 1); }},
        {"2 units across a join, from the row start",
         [](const Editor& e) { e.Caret(2048, true); e.Commit("X", -1, 2); }},
        {"2 units across a join, from the row end",
         [](const Editor& e) { e.Caret(2047); e.Commit("X", 0, 2); }},
        {"2 units before the caret across a join", [](const Editor& e) { e.Caret(1025); e.Commit("X", -2, 2); }},
        {"nothing committed, 2 units across a join",
         [](const Editor& e) { e.Caret(1024, true); e.Commit({}, -1, 2); }},
        {"a selection from a row start, then 1 unit before",
         [](const Editor& e) { e.Select(1024, 1030); e.Commit("X", -1, 1); }},
        {"a selection up to a row end, then 1 unit after",
         [](const Editor& e) { e.Select(1020, 1024); e.Commit("X", 0, 1); }},
        {"a selection backwards, then 2 units across a join before it",
         [](const Editor& e) { e.Select(1030, 1026); e.Commit("X", -3, 2); }},
        {"a preedit, then a commit replacing 1 unit before at a row start",
         [](const Editor& e) {
             // The preedit letter is not yet text, so it must not count in the range: the commit
             // replaces unit 1,023, and the text keeps its 3,000 units.
             e.Caret(1024, true);
             e.Preedit("p");
             e.Commit("X", -1, 1);
         }},
        // Hold today: commits without replacement, a preedit then a commit.
        {"a commit at a row start", [](const Editor& e) { e.Caret(1024, true); e.Commit("X"); }},
        {"a commit at a row end", [](const Editor& e) { e.Caret(1024, false); e.Commit("X"); }},
        {"a commit over a selection across a join", [](const Editor& e) { e.Select(1020, 1030); e.Commit("X"); }},
        {"a preedit, then a commit at a row start",
         [](const Editor& e) {
             // The second preedit replaces the first and the commit replaces that, so only "Y" is
             // added: 3,001 units.
             e.Caret(2048, true);
             e.Preedit("p");
             e.Preedit("pq");
             e.Commit("Y");
         }},
        {"a preedit over a selection across a join, then a commit",
         [](const Editor& e) {
             // The selected 10 units go and only the committed letter takes their place, 2,991
             // units in all.
             e.Select(2040, 2050);
             e.Preedit("p");
             e.Commit("Y");
         }},
    });
}

TEST(TextAreaEdit, OverwriteModeReplacesTheCharacterAfterAJoin)
{
    // Insert turns overwrite mode on in the area; a plain area is told.
    auto overwrite = [](const Editor& e) {
        if (e.area)
            e.Key(Qt::Key_Insert);
        else
            e.edit->setOverwriteMode(true);
        // A failed ASSERT leaves only this lambda; the case still types and compares. It is called
        // once in a case, on a new editor.
        ASSERT_TRUE(e.edit->overwriteMode());
    };
    // One key press for each character, since overwrite mode replaces one character for a press
    // however long its text is.
    auto type = [](const Editor& e, const QString& text) {
        for (QChar c : text)
            e.Type(c);
    };
    // Qt's own overwrite inserts at the end of a block, where there is nothing to replace. The end
    // of a joined row is such an end, yet the text goes on, so the next row's first character has
    // to be replaced. "abcd" from 1,022 leaves 3,000 units; "xyz" from 2,999 replaces one and adds
    // two, 3,002 units.
    ExpectAsInAPlainText({
        {"typing across the first join", [&](const Editor& e) { overwrite(e); e.Caret(1022); type(e, "abcd"); }},
        {"typing across the second join", [&](const Editor& e) { overwrite(e); e.Caret(2046); type(e, "abcd"); }},
        {"at a row end", [&](const Editor& e) { overwrite(e); e.Caret(1024, false); type(e, "xy"); }},
        {"at a row start", [&](const Editor& e) { overwrite(e); e.Caret(1024, true); type(e, "xy"); }},
        {"at the text's end", [&](const Editor& e) { overwrite(e); e.Caret(2999); type(e, "xyz"); }},
        {"over a selection across a join", [&](const Editor& e) { overwrite(e); e.Select(1020, 1030); type(e, "Q"); }},
        {"at a row end, then undo",
         [&](const Editor& e) {
             // "uvw" replaces units 1,023 to 1,025, the last two beyond the join. Undo must bring
             // back the replaced characters in as large a step as in a plain area.
             overwrite(e);
             e.Caret(1023);
             type(e, "uvw");
             e.Key(Qt::Key_Z, Qt::ControlModifier);
         }},
    });
}

} // namespace

// A paste of the selection over itself changes no character, yet it is an
// edit: from then on the text is what a plain area gives back (its lone CR
// and CR LF read as line feeds).
TEST(TextAreaEdit, AnEditThatLeavesTheCharactersGivesTheTextAsAPlainArea)
{
    // The line before the lone CR has 1,502 units, long enough to be split, so the text has a join
    // as well as both kinds of break.
    const QString text = QStringLiteral("ab ").repeated(500) + "th\r\u00e9 of\r\n" + QStringLiteral("cd ").repeated(500);
    for (const char* way : {"keys", "menu"}) {
        SCOPED_TRACE(way);
        TextArea area(nullptr, "A", true, true, false);
        area.resize(400, 300);
        area.SetText(text);
        ASSERT_FALSE(area.Joins().empty());
        QTextCursor cursor(area.document());
        // Positions 5 to 150 lie in the first row, before any break, so they equal offsets and the
        // copied text holds no join or line end.
        cursor.setPosition(5);
        cursor.setPosition(150, QTextCursor::KeepAnchor);
        area.setTextCursor(cursor);
        area.copy();
        // The std::string makes this compare the characters; two const char pointers would be
        // compared by address.
        if (way == std::string("keys"))
            QTest::keyClick(&area, Qt::Key_V, Qt::ControlModifier);
        else
            StandardEdit::Perform(&area, QStringLiteral("EditPaste"));
        QString expected = text;
        // CR LF goes first: were the lone CRs replaced before it, "of\r\n" would end in two line
        // feeds.
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        EXPECT_TRUE(area.Text() == expected);
    }
}
