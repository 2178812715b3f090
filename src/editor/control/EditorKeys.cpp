/*
 * Turns key events into the text the editor's input handling works with, and tells that text apart
 * from control codes: each code EditorKeyText returns for a special key is one that
 * IsPrintableText rejects.
 */
#include "editor/control/EditorKeys.h"
#include <QKeyEvent>

namespace SyntaxArea {

QString EditorKeyText(const QKeyEvent* event)
{
    auto one = [](int code) { return QString(QChar(char16_t(code))); };
    switch (event->key()) {
    case Qt::Key_Return: return one(13);
    case Qt::Key_Enter: return one(3);
    case Qt::Key_Tab:
    // Backtab gives the same code as Tab, so the two differ only by the event itself.
    case Qt::Key_Backtab: return one(9);
    case Qt::Key_Backspace: return one(8);
    case Qt::Key_Delete: return one(127);
    case Qt::Key_Escape: return one(27);
    case Qt::Key_Left: return one(28);
    case Qt::Key_Right: return one(29);
    case Qt::Key_Up: return one(30);
    case Qt::Key_Down: return one(31);
    case Qt::Key_Home: return one(1);
    case Qt::Key_End: return one(4);
    case Qt::Key_PageUp: return one(11);
    case Qt::Key_PageDown: return one(12);
    default: break;
    }
    if (event->key() == Qt::Key_Space)
        return QStringLiteral(" ");
    return event->text();
}

bool IsPrintableText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const ushort u = c.unicode();
        // The bounds exclude 0x9F but let the no-break space at 0xA0 through.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0))
            return false;
    }
    return true;
}

} // namespace SyntaxArea
