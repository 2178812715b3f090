// Editor: clipboard, Edit menu and context menu.
#include "ui/MenuRouting.h"
#include <QHash>
#include "editor/control/Editor.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>

namespace SyntaxArea {

namespace {

QString PlatformLineEnding()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

// CR LF, CR and LF all become the platform's line ending.
QString ToPlatformLineEndings(const QString& text)
{
    QString out;
    // The extra sixteenth leaves room for line ends that grow from one character to two; longer
    // growth only costs another allocation.
    out.reserve(text.size() + text.size() / 16);
    const QString eol = PlatformLineEnding();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out += eol;
            // The LF of a CR LF is skipped here, otherwise the pair would come out as two line
            // breaks.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += eol;
        } else {
            out += c;
        }
    }
    return out;
}

bool ClipboardHasText()
{
    // The clipboard may have no data object at all, so the pointer is tested before use.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// The order is the order in the menu, and a null entry stands for a separator. Each name must be
// known to MenuAction and MenuItemEnabled, or its entry would do nothing and stay disabled.
const char* const kContextItems[] = {"EditCut", "EditCopy", "EditPaste", "EditClear", nullptr, "EditSelectAll"};

// Captions when no menu bar is installed (the editor on its own).
QString FallbackCaption(const QString& item)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("EditCut"), QStringLiteral("Cu&t")},
        {QStringLiteral("EditCopy"), QStringLiteral("&Copy")},
        {QStringLiteral("EditPaste"), QStringLiteral("&Paste")},
        {QStringLiteral("EditClear"), QStringLiteral("&Delete")},
        {QStringLiteral("EditSelectAll"), QStringLiteral("Select &All")}};
    // A name outside the table gives an empty caption.
    return captions.value(item);
}

} // namespace

// Undoes the substitution made in Paste: the document holds character 1 where the outside text has
// a NUL. Copy, cut and text drags all pass through here, so other programs get the same text from
// each.
QString Editor::ForOtherPrograms(QString text)
{
    text.replace(QChar(1), QChar(0));
    return ToPlatformLineEndings(text);
}

void Editor::Copy()
{
    // An empty selection returns early so that the clipboard keeps its contents.
    if (SelectionLength() == 0)
        return;
    QGuiApplication::clipboard()->setText(ForOtherPrograms(SelectionText()));
}

void Editor::Paste()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    QString text = data->text();
    // Indentation is drawn by the editor only while it also keeps the text
    // indented; otherwise pasted text keeps its own.
    if (IndentVisually() && KeepTextIndented())
        text = LeftTrimLines(text);
    // A NUL is stored as character 1; ForOtherPrograms turns it back on the way out.
    text.replace(QChar(0), QChar(1));
    SetSelectionText(text);
    InvalidateAllLines();
    Redraw(true);
}

// Removes the leading white space of each line. Line ends are unified first, so that one split
// finds every CR, LF and CR LF; the result therefore carries the platform's line ends. A line of
// blanks becomes an empty line but is not dropped.
QString Editor::LeftTrimLines(const QString& text)
{
    const QString eol = PlatformLineEnding();
    QStringList pieces = ToPlatformLineEndings(text).split(eol);
    for (QString& piece : pieces) {
        qsizetype i = 0;
        while (i < piece.size() && piece.at(i).isSpace())
            ++i;
        piece.remove(0, i);
    }
    return pieces.join(eol);
}

bool Editor::EditClearAction()
{
    SetSelectionText(QString());
    Redraw(false);
    return true;
}

bool Editor::EditCopyAction()
{
    Copy();
    return true;
}

bool Editor::EditCutAction()
{
    // Without a selection there is nothing to cut, and the clipboard keeps
    // what it holds.
    if (SelectionLength() == 0)
        return true;
    // The clipboard is filled before the selection is replaced, since afterwards the text could no
    // longer be read from it.
    QGuiApplication::clipboard()->setText(ForOtherPrograms(SelectionText()));
    SetSelectionText(QString());
    Redraw(false);
    return true;
}

bool Editor::EditPasteAction()
{
    Paste();
    return true;
}

bool Editor::EditSelectAllAction()
{
    SelectAll();
    Redraw(false);
    return true;
}

// The result tells whether the name is handled here, not whether anything changed: undo in a
// read-only editor does nothing and still returns true.
bool Editor::MenuAction(const QString& itemName)
{
    if (itemName == QLatin1String("EditCut"))
        return EditCutAction();
    if (itemName == QLatin1String("EditCopy"))
        return EditCopyAction();
    if (itemName == QLatin1String("EditPaste"))
        return EditPasteAction();
    if (itemName == QLatin1String("EditClear"))
        return EditClearAction();
    if (itemName == QLatin1String("EditSelectAll"))
        return EditSelectAllAction();
    // Up and Down aim from where the step left the caret: the position
    // remembered before it may now hold other text.
    if (itemName == QLatin1String("EditUndo")) {
        if (!ReadOnly()) {
            Undo();
            UpdateDesiredColumn(-1);
        }
        return true;
    }
    if (itemName == QLatin1String("EditRedo")) {
        if (!ReadOnly()) {
            Redo();
            UpdateDesiredColumn(-1);
        }
        return true;
    }
    return false;
}

// Mirrors the names in MenuAction, and an unknown name is disabled. Commands that change the text
// also require that the editor is not read-only, while copy and select all stay available there.
bool Editor::MenuItemEnabled(const QString& itemName)
{
    const bool selected = SelectionLength() > 0;
    if (itemName == QLatin1String("EditCut") || itemName == QLatin1String("EditClear"))
        return selected && !ReadOnly();
    if (itemName == QLatin1String("EditCopy"))
        return selected;
    if (itemName == QLatin1String("EditPaste"))
        return !ReadOnly() && ClipboardHasText();
    if (itemName == QLatin1String("EditSelectAll"))
        return TextLength() > 0;
    if (itemName == QLatin1String("EditUndo"))
        return !ReadOnly() && CanUndo();
    if (itemName == QLatin1String("EditRedo"))
        return !ReadOnly() && CanRedo();
    return false;
}

// Fills the menu for a right click. A handler that returns true has taken over the menu, and the
// standard items are left out.
bool Editor::ConstructContextualMenu(QMenu& base, qint64 x, qint64 y)
{
    if (OnConstructContextualMenu && OnConstructContextualMenu(base, x, y))
        return true;
    // The menu may already hold entries, for instance from a handler that returned false; the
    // separator sets them off from the standard items.
    if (!base.isEmpty())
        base.addSeparator();
    for (const char* name : kContextItems) {
        if (!name) {
            base.addSeparator();
            continue;
        }
        const QString item = QString::fromLatin1(name);
        const QAction* source = MenuRouting::Item(item);
        // The caption follows the menu bar's own item when there is one, so both menus read the
        // same.
        QAction* copy = base.addAction(source ? source->text() : FallbackCaption(item));
        copy->setObjectName(item);
        // The state is worked out now, for this menu, and is not copied from the menu bar's item.
        copy->setEnabled(MenuItemEnabled(item));
        // The guarded pointer becomes null when the editor is destroyed, so an action that
        // outlives it does nothing.
        QPointer<Editor> self(this);
        connect(copy, &QAction::triggered, this, [self, item] {
            if (self)
                self->MenuAction(item);
        });
    }
    return true;
}

void Editor::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint p = event->pos(); // viewport coordinates
    QMenu menu(this);
    ConstructContextualMenu(menu, p.x(), p.y());
    // A handler can claim the menu and still leave it empty, in which case none is shown.
    if (!menu.isEmpty())
        menu.exec(event->globalPos());
    event->accept();
}

} // namespace SyntaxArea
