#pragma once
// Base of every tool view: status line, file loading and saving, paste,
// sample, clear, focus, handing text to another tool and the layout hook.
// Views customise it through the six event hooks and PrimaryInput only.
// Tool views are built on the kit in src/toolkit (see its README).
#include <QHash>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QAbstractItemView;
class ICodeEditor;

class ToolView : public QWidget {
    Q_OBJECT
public:
    explicit ToolView(QWidget* parent = nullptr);
    ~ToolView() override;

    // Design size of a tool view. The main window's panel is 744 x 716, so
    // a view is laid out for 744 x 776 and then resized to the panel.
    static constexpr int DesignWidth = 744;
    static constexpr int DesignHeight = 776;
    static constexpr qint64 MaxFileBytes = 52428800;

    QWidget* PrimaryInput() const { return mPrimaryInput; }
    void SetPrimaryInput(QWidget* input) { mPrimaryInput = input; }

    // Shows `text` as plain text, in the error colour or the palette's.
    void ShowStatus(QLabel* label, const QString& text, bool isError);
    // The status line that file errors go to by default.
    void SetStatusLabel(QLabel* label) { mStatusLabel = label; }
    QLabel* StatusLabelOf() const { return mStatusLabel; }
    void LoadFile(const QString& file);
    void OpenTextFile();
    void OpenFile();
    // Whether File > Open File reaches this view (views with an Open File
    // button say so).
    bool CanOpenFile() const { return mOpensFiles; }
    void SetOpensFiles(bool opens) { mOpensFiles = opens; }
    void SaveTextFile(const QString& text, const QString& suggestedName);
    void AcceptFileDrops(QAbstractItemView* list);
    void AcceptFileDrops(QPlainTextEdit* area);
    void AcceptFileDrops(ICodeEditor* editor);
    void PasteInput();
    void LoadSample();
    void ClearInput();
    void FocusInput();
    void ReceiveText(const QString& text);
    // Hands text to another tool, which the window then shows.
    void SendToTool(const QString& toolName, const QString& text);
    // The shell installs how text reaches another tool (tests install a fake).
    using ToolSender = std::function<void(const QString& toolName, const QString& text)>;
    static void SetToolSender(ToolSender sender);
    void ArrangeControls();
    QString MonospaceFontName() const;

    // Runs once, after the view is constructed and embedded by the main
    // window (virtual calls do not reach a subclass from its constructor).
    void Open();
    bool IsOpened() const { return mOpened; }

protected:
    // Event hooks. A view implements the ones it needs.
    virtual void Event_Opening() {}
    virtual void TextReceived(const QString& text) { Q_UNUSED(text); }
    virtual QString SampleRequested() { return {}; }
    // A loaded file goes to the input as received text, unless a view does
    // more with it; a file error goes to the status line.
    virtual void FileLoaded(const QString& text, const QString& file);
    virtual void FileError(const QString& message);
    virtual void ClearRequested() {}
    virtual void Arrange() {}

    void InputReplaced();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void HandleDropEvent(QEvent* event);

    QWidget* mPrimaryInput = nullptr;
    QLabel* mStatusLabel = nullptr;
    bool mOpensFiles = false;
    bool mOpened = false;
    QList<QObject*> mDropTargets;
};

// The file type tool views accept for drops: any file, with or without an
// extension.
namespace TextFiles {
struct FileType {
    QString Name;
    QStringList Extensions; // empty: any file
};
const FileType& AnyFile();
} // namespace TextFiles
