#pragma once
// The key text the editor's key events carry: typed text as it is, and the
// keys that type nothing as one control character (Return 13, Enter 3,
// Tab 9, Backspace 8, Delete 127, Escape 27, arrows left/right/up/down
// 28-31, Home 1, End 4, Page Up 11, Page Down 12). Empty for other keys.
#include <QString>

class QKeyEvent;

namespace SyntaxArea {

QString EditorKeyText(const QKeyEvent* event);
// Text that may reach the document as typed: not empty and free of
// control characters.
bool IsPrintableText(const QString& text);

} // namespace SyntaxArea
