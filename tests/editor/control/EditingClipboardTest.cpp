// Clipboard conversions, the Edit-menu handlers and the context menu.
#include "EditingFixture.h"
#include <QAction>
#include <QClipboard>
#include <QMenu>

using namespace SyntaxArea;

namespace {

// Reads the one clipboard the whole process shares, so text left by an earlier test is still
// there. A test that depends on known content sets it first.
QString Clip()
{
    return QGuiApplication::clipboard()->text();
}

#ifdef Q_OS_WIN
// Line end expected in copied text. The editor stores pasted breaks as CR but hands them out in
// the platform's form, so expectations about the clipboard use kEol and those about Text() use CR.
const QString kEol = QStringLiteral("\r\n");
#else
const QString kEol = QStringLiteral("\n");
#endif

} // namespace

TEST(EditingClipboard, CopyConvertsLineEndsAndNul)
{
    // U+0001 stands in the editor's text for a NUL, and Copy must turn it back into a real one.
    auto e = EditingTest::MakeEditor(QStringLiteral("a\rb\rc") + QChar(1));
    e->SelectAll();
    e->Copy();
    EXPECT_EQ(Clip(), QStringLiteral("a") + kEol + QStringLiteral("b") + kEol + QStringLiteral("c") + QChar(0));
}

TEST(EditingClipboard, CopyWithoutSelectionKeepsClipboard)
{
    // Seeded so that any write by Copy, even of an empty string, would show.
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
    auto e = EditingTest::MakeEditor(QStringLiteral("abc"));
    e->Copy();
    EXPECT_EQ(Clip(), QStringLiteral("keep"));
}

TEST(EditingClipboard, CutConvertsLikeCopy)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("a\rb\rc"));
    e->SelectAll();
    EXPECT_TRUE(e->MenuAction(QStringLiteral("EditCut")));
    EXPECT_EQ(Clip(), QStringLiteral("a") + kEol + QStringLiteral("b") + kEol + QStringLiteral("c"));
    EXPECT_TRUE(e->Text().isEmpty());
}

TEST(EditingClipboard, PasteConvertsNulAndLineEnds)
{
    // Seven characters go in and six are stored: the NUL becomes U+0001, and both the CR LF and
    // the lone LF become a single CR.
    QGuiApplication::clipboard()->setText(QStringLiteral("x") + QChar(0) + QStringLiteral("\r\ny\nz"));
    auto e = EditingTest::MakeEditor();
    e->Paste();
    EXPECT_EQ(e->Text(), QStringLiteral("x") + QChar(1) + QStringLiteral("\ry\rz"));
    // Round trip: Copy writes NUL and platform line ends, and pasting that into the emptied editor
    // must give the same six characters again.
    e->SelectAll();
    e->Copy();
    e->SetText(QString());
    e->Paste();
    EXPECT_EQ(e->Text(), QStringLiteral("x") + QChar(1) + QStringLiteral("\ry\rz"));
}

TEST(EditingClipboard, PasteTrimsOnlyWhileTheEditorKeepsIndentation)
{
    // Leading blanks and tabs go from each line, while the blanks after "b" and the empty line
    // stay.
    QGuiApplication::clipboard()->setText(QStringLiteral("    a\n    b  \n\n\tc"));
    auto e = EditingTest::MakeEditor();
    e->Paste();
    EXPECT_EQ(e->Text(), QStringLiteral("a\rb  \r\rc"));
    // With the setting off, the same clipboard text keeps its indentation, but its line ends are
    // still converted to CR.
    auto plain = EditingTest::MakeEditor();
    plain->SetKeepTextIndented(false); // as in the tool editors
    plain->Paste();
    EXPECT_EQ(plain->Text(), QStringLiteral("    a\r    b  \r\r\tc"));
}

TEST(EditingClipboard, LeftTrimLinesKeepsLineCount)
{
    // Takes CR text and returns platform line ends. The empty line between the two CRs must
    // survive the trimming.
    EXPECT_EQ(Editor::LeftTrimLines(QStringLiteral("  a\r\r  b")), QStringLiteral("a") + kEol + kEol + QStringLiteral("b"));
}

TEST(EditingClipboard, ClearAndSelectAll)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("hello"));
    // The arguments are start and length: 1 and 3 cover "ell", so clearing leaves "ho".
    e->ChangeSelection(1, 3);
    EXPECT_TRUE(e->MenuAction(QStringLiteral("EditClear")));
    EXPECT_EQ(e->Text(), QStringLiteral("ho"));
    EXPECT_TRUE(e->MenuAction(QStringLiteral("EditSelectAll")));
    EXPECT_EQ(e->SelectionLength(), 2);
    // A name the editor does not handle gives false, so the caller can tell that nothing was done.
    EXPECT_FALSE(e->MenuAction(QStringLiteral("FileOpenFile")));
}

TEST(EditingClipboard, MenuItemEnabledFollowsState)
{
    // EditPaste is expected to be enabled below, so the clipboard gets text here instead of
    // relying on an earlier test.
    QGuiApplication::clipboard()->setText(QStringLiteral("x"));
    auto e = EditingTest::MakeEditor(QStringLiteral("abc"));
    EXPECT_FALSE(e->MenuItemEnabled(QStringLiteral("EditCopy")));
    EXPECT_FALSE(e->MenuItemEnabled(QStringLiteral("EditCut")));
    EXPECT_TRUE(e->MenuItemEnabled(QStringLiteral("EditPaste")));
    EXPECT_TRUE(e->MenuItemEnabled(QStringLiteral("EditSelectAll")));
    // The text the editor was made with does not count as an edit that can be undone.
    EXPECT_FALSE(e->MenuItemEnabled(QStringLiteral("EditUndo")));
    e->ChangeSelection(0, 1);
    EXPECT_TRUE(e->MenuItemEnabled(QStringLiteral("EditCopy")));
    EXPECT_TRUE(e->MenuItemEnabled(QStringLiteral("EditCut")));
    e->HandleInsertText(QStringLiteral("z"));
    EXPECT_TRUE(e->MenuItemEnabled(QStringLiteral("EditUndo")));
    // Read-only switches off Undo as well, although the insertion above was undoable a moment ago.
    e->SetReadOnly(true);
    EXPECT_FALSE(e->MenuItemEnabled(QStringLiteral("EditPaste")));
    EXPECT_FALSE(e->MenuItemEnabled(QStringLiteral("EditUndo")));
}

TEST(EditingClipboard, ReadOnlyKeepsTextButCutStillCopies)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("abc"));
    e->SetReadOnly(true);
    e->ChangeSelection(0, 2);
    e->MenuAction(QStringLiteral("EditCut"));
    EXPECT_EQ(Clip(), QStringLiteral("ab"));
    EXPECT_EQ(e->Text(), QStringLiteral("abc"));
    // The clipboard now holds "ab" from the cut, so a paste that ignored read-only would change
    // the text.
    e->MenuAction(QStringLiteral("EditPaste"));
    EXPECT_EQ(e->Text(), QStringLiteral("abc"));
}

TEST(EditingClipboard, ContextMenuItems)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("abc"));
    QMenu empty;
    EXPECT_TRUE(e->ConstructContextualMenu(empty, 1, 1));
    QStringList names;
    for (QAction* a : empty.actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(names, QStringList({"EditCut", "EditCopy", "EditPaste", "EditClear", "-", "EditSelectAll"}));

    QMenu base;
    base.addAction(QStringLiteral("Host item"));
    e->ConstructContextualMenu(base, 1, 1);
    // Stops the test here if the menu is too short, since at(1) needs a second action.
    ASSERT_GE(base.actions().size(), 2);
    EXPECT_TRUE(base.actions().at(1)->isSeparator());

    QMenu hosted;
    // A handler that returns true takes over the menu: only its own item is present, with none of
    // the editor's.
    e->OnConstructContextualMenu = [](QMenu& m, qint64, qint64) {
        m.addAction(QStringLiteral("Mine"));
        return true;
    };
    e->ConstructContextualMenu(hosted, 1, 1);
    EXPECT_EQ(hosted.actions().size(), 1);
}

TEST(EditingClipboard, ContextMenuItemRunsTheHandler)
{
    auto e = EditingTest::MakeEditor(QStringLiteral("abc"));
    QMenu menu;
    e->ConstructContextualMenu(menu, 1, 1);
    // The item is triggered after the menu has been built, as a click would do, and must still
    // reach the editor.
    for (QAction* a : menu.actions())
        if (a->objectName() == QLatin1String("EditSelectAll"))
            a->trigger();
    EXPECT_EQ(e->SelectionLength(), 3);
}
