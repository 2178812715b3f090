#pragma once
// A plain-text area that gives back exactly the text it was given.
// QPlainTextEdit turns CR and CR LF into paragraph breaks and reads U+00A0
// back as a space; tools that count characters need the raw text, so the
// area keeps what was set until the user edits it, and otherwise reads the
// document's raw text.
//
// A line separator (U+2028) is a character like any other: one that came
// in as text is U+2028 in Text(), Snapshot(), a copy and a drag, however it
// came in. Shift+Return types a line break, as Return does, so the area
// holds no U+2028 but those it was given.
//
// Building the document for a large text takes seconds, so a large text is
// added in slices between events: the window keeps answering, and the area is
// read-only until the last slice is in. Text() gives the whole text at once;
// textChanged fires once, when the text is complete. Each line is a block of
// the document and costs far more than a character, so slices are bounded in
// lines as well as in characters.
//
// A block is laid out whole whenever it changes or is drawn, so a line of
// millions of characters would cost seconds on every slice and every paint.
// A line longer than JoinedUnits is shown as several blocks of at most that
// many units, joined: the break between them is no line break of the text.
// Text() leaves joins out, the keys and the clipboard step over them.
//
// A join is a break whose paragraph separator's character format has the
// object type JoinObject. The mark lives in the document, so whatever edits,
// undoes or redoes the text (keys, menus, the Edit menu through the base
// class, document()->undo() itself) carries the joins along with it: a
// separator that goes takes its mark with it, one that comes back brings
// it back. Every break an edit puts in is unmarked: Qt leaves a format's object
// type out of what typing and inserted plain text take from the text around
// them, the area inserts pasted and dropped text itself with a plain format,
// and a text goes in with the caret's format made plain first (Return takes
// the caret's format, object type included). Text the area inserts, or a line that
// grows past twice JoinedUnits, is joined again, so a long line pasted costs
// what a set one does.
//
// The text with joins left out is kept beside the document in pieces of
// shared strings (TextChunks), changed with each change of the document: an
// edit costs what it changes, whatever the text's size. Snapshot() hands a
// reader the text as it is now for the price of the pieces' list; the reader
// makes the flat string on its worker. Text() is that string made at once.
// While a new text goes in, both give the whole new text. Keys
// that delete delete what they delete in a plain text: the same key acts on
// a plain copy of the text around the caret, and the area deletes that.
//
// Insert turns overwrite mode on and off; a character typed at the end of a
// row overwrites the one after the join, as in a plain text.
//
// The clipboard carries the characters themselves, both ways: a copy puts
// the selected characters as text/plain (a no-break space and a line
// separator as they are; until the first edit, the text set's own breaks),
// a paste or drop inserts the plain text offered, never markdown or HTML
// read as formatted text. A large copy holds the pieces of the text and is
// made flat only when the clipboard is read; pasted into an area, its
// pieces go in as they are. Another program's text is read with a time
// limit for each reply of its owner: a paste or drop that offers text but
// gives none is asked once more, then said (TextNotRead, the view's status
// line), and nothing changes.
//
// The document takes seconds to take or put in a large stretch, and as long
// to undo it. An edit that takes or puts in at least BigUnits units or
// BigBlocks blocks (a select-all replaced, a large paste, cut or drop) makes
// the text anew instead: the new text is loaded in slices, as a large text
// set is, and the edit is one step to undo, kept by the area beside the
// document's own steps. The document's steps made before such an edit are
// one step there too. The steps hold the texts as pieces; a large text to
// load is made flat on a worker first, and the area is read-only meanwhile.
//
// What reaches the area while a text goes in waits for it: keys, the input
// method, the Edit menu's commands and the context menu's, mouse presses
// and drags, a text the tool sets, a swap with another area. They are kept
// in one order and carried out once the last slice is in, on the whole text
// (a Select All selects all of it, a copy copies what it would copy then),
// each on the text the ones before it left. A mouse action is kept as the
// offset it was made at; in the slices, with nothing waiting, it acts at
// once on the part already in (slices only append), and the caret or
// selection it leaves stays where it is when the last slice is in. The
// context menu offers then what it offers after the load. While the text is
// made flat the old one is still shown: nothing of it is selected or
// dragged then.
#include "tools/text/ui/TextChunks.h"
#include "ui/MenuRouting.h"

#include <QPlainTextEdit>
#include <QTextBlock>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class BackgroundRunner;

// The text of an area at one moment, made flat by whoever reads it (on a
// worker for a large text).
class TextSnapshot {
public:
    // In UTF-16 units (before a new text's breaks are read as line feeds).
    qsizetype size() const { return mDone.size() + mRest.size(); }
    QString Flat() const;

private:
    friend class TextArea;
    TextChunks mDone;
    // Past mDone, while a new text goes in: its breaks still to be read as
    // a plain area reads them.
    TextChunks mRest;
};

class TextArea : public QPlainTextEdit, public IMenuHandler {
    Q_OBJECT
public:
    // Texts from this size on (UTF-16 units), or with more than SliceLines
    // line breaks, are added in slices of at most SliceUnits units and
    // SliceLines lines, each well under 100 ms.
    static constexpr qsizetype SlicedFrom = qsizetype(1) << 20;
    static constexpr qsizetype SliceUnits = qsizetype(1) << 17;
    static constexpr int SliceLines = 1024;
    // A document of more blocks than ClearBlocks is emptied by slices of
    // ClearSlice blocks down to ClearSlice (the rest at once).
    static constexpr int ClearBlocks = 1 << 17;
    static constexpr int ClearSlice = 1 << 14;
    // The longest stretch of a line one block holds when it is set or
    // inserted; an edit joins a block again once it is longer than twice
    // this.
    static constexpr qsizetype JoinedUnits = qsizetype(1) << 10;
    // The object type of a join's separator.
    static constexpr int JoinObject = QTextFormat::UserObject + 0x4A4E;
    // An edit that takes or puts in this many units, or spans this many
    // blocks, makes the text anew.
    static constexpr qsizetype BigUnits = qsizetype(1) << 17;
    static constexpr int BigBlocks = 4096;
    // Tests make smaller edits big; 0 restores the sizes above.
    static void SetBigEditForTesting(qsizetype units, int blocks);

    // editable: the user may type; tabTypes: the Tab key types a tab instead
    // of moving the focus; wrap: lines wrap at the area's width.
    TextArea(QWidget* parent, const QString& name, bool editable, bool tabTypes, bool wrap);
    ~TextArea() override;

    // sliced false: the whole document is built now, e.g. before formats
    // are laid on its blocks.
    // A text set while actions wait for a load is set in its turn, after
    // them (Loaded follows it, if a load was going on when it was set).
    void SetText(const QString& text, bool sliced = true);
    // Sets another area's text, taken with its Snapshot(); Text() then
    // gives what that area's Text() gave.
    void SetText(const TextSnapshot& text);
    // Carries out `action` once each area has carried out the actions that
    // wait in it (at once when none waits: a text going in is read whole);
    // what reaches an area meanwhile waits for the action. The action may
    // set the areas' texts (a swap).
    static void Together(const std::vector<TextArea*>& areas, std::function<void()> action);
    QString Text() const;
    // The text as Text() gives it, made flat by the reader.
    TextSnapshot Snapshot() const;
    // A large text is still being added.
    bool Loading() const { return mLoadAt >= 0 || mPending; }
    // The textChanged being raised reports that the last slice is in, not an
    // edit or a text set at once.
    bool LoadEnding() const { return mLoadEnding; }
    // Where the text's blocks are joined: the offsets in Text() at which a
    // block starts that goes on the line before it (ascending).
    std::vector<qsizetype> Joins() const;
    // The break before this block of the area's document is a join, no line
    // break.
    bool Joined(const QTextBlock& block) const;

    // The window's Edit > Cut and Delete: the area takes the selection away
    // itself, so that the row it leaves is joined again if it is long. The
    // rest is left to the standard handling.
    bool MenuAction(const QString& itemName) override;
    bool MenuItemEnabled(const QString& itemName) override;

    // What an action kept while a text goes in may change (for the context
    // menu shown before it is carried out).
    enum class Reach { Nothing, Selection, Text };

    // Undo and redo: the document's own steps, then the area's.
    void Undo();
    void Redo();
    bool UndoAvailable() const;
    bool RedoAvailable() const;

signals:
    // A large text starts going in: what the area showed is gone, the new
    // text is not whole yet (textChanged follows with the last slice).
    void LoadStarted();
    // The last slice of a large text is in.
    void Loaded();
    // A paste or drop offered text but none could be read; the message says
    // so (it is shown in the status line of the view the area is in).
    void TextNotRead(const QString& message);

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Puts a text in: sliced when large; rawRead: Text() gives it as set
    // until the first edit, else as a plain area gives it back; caret: the
    // offset to put the caret at once it is in (-1: the start).
    void Load(const QString& text, bool sliced, bool rawRead, qsizetype caret);
    void SetTextNow(const QString& text, bool sliced);
    void SetTextNow(const TextSnapshot& text);
    // A mouse event while actions wait: false when it is to be handled now
    // (in the slices, nothing waiting); kept as an offset otherwise.
    bool PointerLater(QMouseEvent* event);
    // Carries out a mouse event kept: press, drag, release or double click
    // at a text offset.
    void Point(QEvent::Type type, Qt::KeyboardModifiers modifiers, qsizetype offset);
    // Text dropped from elsewhere while actions wait: kept, to go in at
    // the offset it was dropped at. False when it is to be dropped now.
    bool DropLater(QDropEvent* event);
    // A caret or selection the user sets with the mouse in the slices.
    void NoteUserCaret(const QMouseEvent* event);
    // The caret the user set in the slices, put back where a slice moved it.
    void KeepUserCaret();
    void EndLoad(qsizetype caret);
    void AddSlice(quint64 load);
    // Adds mRaw[from, end) at the document's end, long lines as joined blocks.
    void Append(QTextCursor& cursor, qsizetype from, qsizetype end);
    // Keeps mText, the text as edited, in step with the text set, slice by
    // slice (shared with mRaw while the two are alike).
    void FollowRaw(qsizetype from, qsizetype end);
    // The document's characters between two positions, joins left out,
    // every other break a line feed (a line separator kept).
    QString TextBetween(int from, int to) const;
    // Follows a change of the document: the joins it holds and the text.
    void Changed(int pos, int removed, int added);
    bool JoinAt(int pos) const;
    bool JoinsIn(int from, int to) const;
    // The offset in Text() of a document position, and back (a join's two
    // sides are one offset; after: the position after the joins there).
    int TextOffset(int pos) const;
    int DocumentPosition(int offset, bool after) const;
    // Inserts text at the cursor as a plain area would (the cursor's
    // selection goes first), with every break a line break and long lines
    // joined. Inside an edit block of the caller's.
    void InsertPlain(QTextCursor& cursor, const QString& text);
    // Joins the block at pos again if an edit made it longer than twice
    // JoinedUnits. Inside an edit block of the caller's.
    void JoinLongBlock(int pos);
    // Deletes, for a key that deletes without a selection, what the key
    // deletes in a plain text; false when the key is no such key.
    bool DeleteAsPlain(QKeyEvent* event);
    // Return in an emptied row of a line with text: a new line as a plain
    // area puts it in such a line; false when that is not the case.
    bool NewLineAsPlain();
    // Return over a selection, in a text with joins: the selection replaced
    // by a line break as a paste replaces it.
    bool NewLineOverSelection();
    // Typed text that would make a block longer than twice JoinedUnits:
    // typed here, the block joined again in the same step to undo.
    bool TypeJoined(QKeyEvent* event);
    // Says that a paste or drop offered text that could not be read.
    void NotRead();
    // Takes the selection away (to the clipboard first when cut).
    void RemoveSelection(bool cut);
    // The text as edited (Text() once edited), breaks as line feeds; while
    // a new text goes in, as far as it is in.
    const TextChunks& Plain() const { return mText; }
    QString Exact(qsizetype from, qsizetype to) const;
    // Whether replacing document positions [from, to) by `put` is an edit
    // to make as a new text.
    bool Big(int from, int to, QStringView put) const;
    // Replaces offsets [from, to) of the text by `put` as a new text, the
    // caret after it.
    void ReplaceAsNewText(qsizetype from, qsizetype to, const QString& put);
    void ReplaceAsNewText(qsizetype from, qsizetype to, const ExactText& put);
    // The text becomes `after` as one step to undo.
    void EditAsNewText(const ExactText& after, qsizetype caret);
    // Loads a new text: a large one is made flat on a worker first (the
    // area is read-only and Loading() meanwhile, Text() gives it). Its CR LF
    // pairs and other breaks are read as line breaks unless rawRead (a text
    // set); caret counts them as they are.
    void LoadNew(const ExactText& text, qsizetype caret, bool rawRead = false);
    // A key that replaces a large selection; false when it is none.
    bool BigKey(QKeyEvent* event);
    // Typing in overwrite mode in a text with joins: the character after
    // the caret is replaced as in a plain text, across a join.
    bool OverwriteAtJoin(QKeyEvent* event);
    bool Types(const QKeyEvent* event) const;
    // What the user does waits while a text goes in (and while earlier
    // actions still wait).
    bool Waiting() const { return Loading() || Queued(); }
    // Actions wait to be carried out (a text set or a swap now would come
    // before them; with the load alone waiting, it replaces the text whole).
    bool Queued() const { return mHeld > 0 || (!mLater.empty() && !mCatchingUp); }
    // The keys the area acts on, editable or not.
    bool Acts(const QKeyEvent* event) const;
    // Keeps a user's action for when the text is in; false (the action is
    // to be done now) when no text goes in.
    bool Later(std::function<void()> action, Reach reach = Reach::Text);
    // The most any action kept may change.
    Reach Reaches() const;
    // Carries out the actions kept, in order, until one starts a new load.
    void CatchUp();
    // A load that ended at once: the actions kept follow on the next turn.
    void Settled();
    // An Edit menu command (EditCopy, EditSelectAll...); false when the
    // area has no such command.
    bool Perform(const QString& itemName);
    // A selection of joins alone selects no character: it becomes the caret.
    void DropEmptySelection();
    // A selection that starts before a join or ends after one starts and
    // ends beside it: what replaces the selection then never replaces a
    // join alone.
    void LeaveJoinsOutOfSelection();
    static bool HasLongLine(const QString& text);
    static bool ManyLines(const QString& text);
    // Where the slice that starts at `from` ends.
    static qsizetype SliceEnd(const QString& text, qsizetype from);

    // The characters of a stretch of the text, made flat when needed.
    ExactText ExactPart(qsizetype from, qsizetype to) const;
    static ExactText ExactOf(const QString& text);
    // A step the area undoes by making the text anew; texts as the
    // document holds them, carets as offsets.
    struct Step {
        ExactText before;
        ExactText after;
        qsizetype beforeAt = 0;
        qsizetype afterAt = 0;
    };
    std::vector<Step> mBack;
    std::vector<Step> mForward;
    ExactText mBase;  // the text the document's own undo steps start from
    bool mRawRead = true; // Text() is the text set until the first edit
    qsizetype mCaretAfterLoad = -1;
    bool mClearing = false; // the old text's blocks still go, before the slices
    std::vector<qsizetype> mPairs; // while the text set is the text: offsets of
                                   // the line feeds of its CR LF pairs

    QString mRaw;      // the text set, Text() until the first edit
    TextChunks mText;  // the text, breaks as line feeds, joins left
                       // out (all of mRaw while the two are alike)
    qsizetype mFollowed = 0; // how much of mRaw mText follows while apart
    bool mRawValid = true;
    bool mTextApart = false; // the text set reads otherwise in the document
    bool mPending = false;   // a new text is made flat on mFlattener
    bool mPendingRaw = false; // ... a text set, read as it is
    ExactText mPendingText;
    BackgroundRunner* mFlattener = nullptr;
    bool mSetting = false;
    bool mEditable;
    bool mLoadEnding = false;
    qsizetype mLoadAt = -1; // next slice's start in mRaw, -1 when not loading
    quint64 mLoad = 0;      // the latest SetText; older slices stop
    qsizetype mLineStart = 0;  // where the block being filled starts in mRaw
    std::vector<qsizetype> mJoinAt; // the joins in mRaw, while it is the text
    std::vector<int> mJoins;   // the document positions of the joins' separators
    std::unique_ptr<QPlainTextEdit> mPlain; // a plain area for the keys that delete
    struct Kept {
        std::function<void()> action;
        Reach reach;
    };
    std::deque<Kept> mLater; // the user's actions kept during a load
    bool mCatchingUp = false;
    int mHeld = 0; // Together actions this area waits for
    // The caret the user set with the mouse in the slices (document positions).
    bool mUserCaret = false;
    int mUserAnchor = 0;
    int mUserPosition = 0;
    bool mPointerDown = false; // a press kept, its drag kept with it
    bool mDropping = false; // a drop, not a paste, reads its text
};
