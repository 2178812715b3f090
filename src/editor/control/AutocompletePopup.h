#pragma once
// The editor's suggestion list: a one-column list inside the editor's window,
// hidden until the editor opens it at the caret. While open it holds the
// focus; it talks to its editor only through messages (type and sender are
// the list): 1 cancelled (info 2: refocus), 2 options wanted (the editor
// adds info 3), 3 typed text (info 2), 4 option chosen (info 2).
#include "editor/control/Autocomplete.h"
#include <QListWidget>
#include <QPointer>

namespace SyntaxArea {

class EditorCore;

class AutocompletePopup : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kMaxRows = 20;

    explicit AutocompletePopup(EditorCore* owner);

    EditorCore* Owner() const { return mOwner.data(); }
    // Opens with the editor's stored options, top-left at (x, y) in the
    // coordinates of the widget that holds the list.
    void Show(qint64 x, qint64 y);
    void LoadSuggestions(const QStringList& options);
    // "" submits the selected row.
    void Submit(const QString& option);
    void Cancel(bool refocus);
    void ScaleFactorChanged() {}
    bool OptionSubmitted = false;
    // The list's width; it only grows.
    int ListWidth() const { return mWidth; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Send(qint64 kind, const QVariant& info = QVariant());
    AutocompleteOptionsPtr AskForOptions();
    void ApplyColours();

    QPointer<EditorCore> mOwner;
    int mWidth = 0;
    AutocompleteOptionsPtr mLastReply;
};

} // namespace SyntaxArea
