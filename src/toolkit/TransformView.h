#pragma once
// A view that turns the text of an input editor into an output: the top row
// (Open File / Clipboard / Sample / Clear) in the option card, the input and
// output editors, re-processing after a pause in typing, the same-text
// output guard, Copy / Save and the optional "Use as input" and "Go to Error"
// buttons. A tool supplies its design numbers and `Transform`.
#include "toolkit/KitView.h"

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
namespace SyntaxArea {
class Editor;
class GapBuffer;
}

class TransformView : public KitView {
    Q_OBJECT
public:
    // The design numbers of a transform view's standard rows.
    struct Design {
        int cardHeight;     // the option card: (4, 4, 736, cardHeight)
        int inputTop;       // the input editor: (12, inputTop, 720, inputHeight)
        int inputHeight;
        int outputTop;      // the output editor: (12, outputTop, 720, outputHeight)
        int outputHeight;
        QString inputCaption;  // the labels sit 20 px above their editors
        QString outputCaption;
        QString inputLanguage;  // CodeEditors language names
        QString outputLanguage;
        int delayMs;            // pause in typing before re-processing
        int clearLeft = 306;    // the Clear button's left edge in the top row
        bool lineNumbers = true; // false: plain text areas, without the line-number column
    };

    // What one run of the tool's logic gives.
    struct Result {
        QString output;
        QString status;
        bool isError = false;
        qint64 errorChar = -1; // the error's offset in the input (code points), -1 when none
        // A big output's cells, made on the worker; the output editor takes them.
        std::shared_ptr<SyntaxArea::GapBuffer> preparedOutput = {};
    };

    TransformView(const Design& design, QWidget* parent = nullptr);

    // Runs the logic on the input now. With moveToError an error moves the
    // cursor to its place in the input.
    void Process(bool moveToError = false);
    // The pause after typing ended: processes when the input changed since.
    void ProcessTimerFired();
    // Replaces the input (one undoable step) and processes it at once.
    virtual void LoadText(const QString& text);
    void GoToError();

    // The input as the logic reads it: the editor ends lines with CR; a lone
    // CR becomes LF and the length stays, so offsets still match the editor.
    static QString LogicText(const QString& editorText);
    // The same for a text before it goes into the editor: what LogicText
    // gives once the editor has made every line end a CR (CR LF, LF, ETX
    // and CR each give one LF; a lone surrogate gives U+FFFD). Shares the
    // text when nothing changes.
    static QString LogicTextOfLoaded(const QString& text);

    QString OutputText() const { return mOutputText; }
    bool ShowingError() const { return mShowingError; }
    qint64 ErrorChar() const { return mErrorChar; }
    QTimer* ProcessTimer() const { return mTimer; }

    ToolCard* Card1() const { return mCard1; }
    QPushButton* SelectFileButton() const { return mSelectFileButton; }
    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QLabel* InputLabel() const { return mInputLabel; }
    SyntaxArea::Editor* InputArea() const { return mInputArea; }
    QLabel* OutputLabel() const { return mOutputLabel; }
    SyntaxArea::Editor* OutputArea() const { return mOutputArea; }
    QPushButton* CopyButton() const { return mCopyButton; }
    QPushButton* SaveButton() const { return mSaveButton; }
    QPushButton* GoToErrorButton() const { return mGoToErrorButton; }
    QPushButton* UseAsInputButton() const { return mUseAsInputButton; }

protected:
    // The tool's logic: input text (see LogicText) to a result.
    virtual Result Transform(const QString& input) = 0;

    // Background runs, for a view whose logic can take long. The view returns
    // its logic as a pure function with the options it needs read now (on the
    // UI thread); an input of Runner()->Threshold() units or more is then
    // transformed on a worker while the status line says BusyText(). Typing
    // cancels the run in progress and only the latest run's result is shown.
    // The input stays in the editor throughout. Empty (the default): every
    // run calls Transform on the UI thread.
    using Work = std::function<Result(const QString& input, const BackgroundRunner::CancelFlag& cancel)>;
    virtual Work BackgroundTransform() { return {}; }
    // After a run's output and status are shown.
    virtual void Processed(const Result& result) { Q_UNUSED(result); }
    // The name Save suggests.
    virtual QString SuggestedFileName() const { return QStringLiteral("output.txt"); }
    // Copy: the output unless it shows an error. Views may add a status.
    virtual void CopyRequested();
    virtual void SaveRequested();
    // "Use as input": the output becomes the input.
    virtual void UseAsInputRequested();

    // Creates the optional buttons (place them with AddBottomRow).
    QPushButton* MakeGoToErrorButton();
    QPushButton* MakeUseAsInputButton(const QString& caption = QStringLiteral("Use as input"));

    // Replaces the input as one undoable step, without processing.
    void ReplaceInput(const QString& text);
    void SetOutput(const QString& text);

    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    void ClearRequested() override;

private:
    void InputArea_TextChanged();
    void ShowResult(const Result& r, bool moveToError);
    // On the worker: fills r.preparedOutput for a big output.
    static void PrepareOutput(Result& r);

    Design mDesign;
    QTimer* mTimer;
    QString mOutputText;
    bool mShowingError = false;
    qint64 mErrorChar = -1;
    // The input changed since the last run read it.
    bool mInputChanged = false;
    // A big text LoadText just put into the input, with the input's
    // version then: Process hands it to the worker instead of copying the
    // editor's text on the UI thread.
    QString mLoadedText;
    quint64 mLoadedVersion = 0;

    ToolCard* mCard1;
    QPushButton* mSelectFileButton;
    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    QLabel* mInputLabel;
    SyntaxArea::Editor* mInputArea;
    QLabel* mOutputLabel;
    SyntaxArea::Editor* mOutputArea;
    QPushButton* mCopyButton;
    QPushButton* mSaveButton;
    QPushButton* mGoToErrorButton = nullptr;
    QPushButton* mUseAsInputButton = nullptr;
};
