#pragma once
// What the shell needs of a code editor: file drops, the Edit-menu commands
// and a scroll reset. The editor control implements this.
#include <QString>
#include <functional>

class ICodeEditor {
public:
    virtual ~ICodeEditor() = default;
    // Called with the first file of a drop; no text is inserted for it.
    virtual void SetFileDroppedHandler(std::function<void(const QString& file)> handler) = 0;
    // Scroll back to the first line and column and redraw.
    virtual void ResetScroll() = 0;
};
