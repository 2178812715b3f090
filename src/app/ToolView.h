#pragma once
// Base of every tool view: status line, file loading and saving, paste,
// sample, clear, focus and the layout hook. Views customise it through the
// six event hooks and PrimaryInput only.
#include <QHash>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QAbstractItemView;
class ICodeEditor;

class ToolView : public QWidget {
    Q_OBJECT
public:
    explicit ToolView(QWidget* parent = nullptr);
    ~ToolView() override;

    // Design size of a tool view; the main window's panel is 744 x 716.
    static constexpr int DesignWidth = 744;
    static constexpr int DesignHeight = 776;
    static constexpr qint64 MaxFileBytes = 52428800;

    QWidget* PrimaryInput() const { return mPrimaryInput; }
    void SetPrimaryInput(QWidget* input) { mPrimaryInput = input; }

    void ShowStatus(QLabel* label, const QString& text, bool isError);
    void LoadFile(const QString& file);
    void OpenTextFile();
    void OpenFile();
    bool CanOpenFile();
    void SaveTextFile(const QString& text, const QString& suggestedName);
    void AcceptFileDrops(QAbstractItemView* list);
    void AcceptFileDrops(QPlainTextEdit* area);
    void AcceptFileDrops(ICodeEditor* editor);
    void PasteInput();
    void LoadSample();
    void ClearInput();
    void FocusInput();
    void ReceiveText(const QString& text);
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
    virtual void FileLoaded(const QString& text, const QString& file) { Q_UNUSED(text); Q_UNUSED(file); }
    virtual void FileError(const QString& message) { Q_UNUSED(message); }
    virtual void ClearRequested() {}
    virtual void Arrange() {}

    void InputReplaced();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void HandleDropEvent(QEvent* event);

    QWidget* mPrimaryInput = nullptr;
    QHash<QString, QColor> mDefaultColors;
    bool mHasDefaultColors = false;
    int mOpenButtonState = 0;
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
