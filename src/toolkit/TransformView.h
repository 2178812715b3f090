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
struct PreparedText;
}

class TransformView : public KitView {
    Q_OBJECT
public:
    // The design numbers of a transform view's standard rows; the defaults
    // are the two-line option card most transform views have.
    struct Design {
        int cardHeight = 76;    // the option card: (4, 4, 736, cardHeight)
        int inputTop = 108;     // the input editor: (12, inputTop, 720, inputHeight)
        int inputHeight = 236;
        int outputTop = 376;    // the output editor: (12, outputTop, 720, outputHeight)
        int outputHeight = 320;
        QString inputCaption;  // the labels sit 20 px above their editors
        QString outputCaption;
        QString inputLanguage;  // CodeEditors language names
        QString outputLanguage;
        int delayMs;            // pause in typing before re-processing
        int clearLeft = -1;     // the Clear button's left edge in the top row; -1: 8 px after Sample
        bool lineNumbers = true; // false: plain text areas, without the line-number column
        bool openFile = true;    // false: no Open File; the row starts with Clipboard
    };

    // What one run of the tool's logic gives.
    struct Result {
        QString output;
        QString status;
        bool isError = false;
        qint64 errorChar = -1; // the error's offset in the input (code points), -1 when none
        // A big output's cells and line table, made on the worker; the
        // output editor takes them.
        std::shared_ptr<SyntaxArea::PreparedText> preparedOutput = {};
        // The output editor gives `output` back exactly once it holds
        // preparedOutput, so the view need not keep a copy.
        bool preparedExact = false;
        // A big loaded input, made on the worker with the run; the input
        // editor takes it before the output is shown.
        std::shared_ptr<SyntaxArea::PreparedText> preparedInput = {};
    };

    TransformView(const Design& design, QWidget* parent = nullptr);

    // Runs the logic on the input now. With moveToError an error moves the
    // cursor to its place in the input.
    void Process(bool moveToError = false);
    // The pause after typing ended: processes when the input changed since.
    void ProcessTimerFired();
    // Replaces the input (one undoable step) and processes it at once. A
    // big text for a view that works in the background goes into the input
    // editor with the run's result: the worker makes the editor's cells and
    // line table too, and the window keeps answering meanwhile.
    virtual void LoadText(const QString& text);
    // A big text LoadText is still making ready for the input editor.
    bool LoadingInput() const { return !mLoadingText.isNull(); }
    void GoToError();

    // The input as the logic reads it: the editor ends lines with CR; a lone
    // CR becomes LF and the length stays, so offsets still match the editor.
    static QString LogicText(const QString& editorText);
    // The same for a text before it goes into the editor: what LogicText
    // gives once the editor has made every line end a CR (CR LF, LF, ETX
    // and CR each give one LF; a lone surrogate gives U+FFFD). Shares the
    // text when nothing changes.
    static QString LogicTextOfLoaded(const QString& text);

    // The output; a big one is read back from the output editor, which
    // then is the only holder of it (ask HasOutput for a cheap test).
    QString OutputText() const;
    bool HasOutput() const { return mOutputInEditor || !mOutputText.isEmpty(); }
    bool ShowingError() const { return mShowingError; }
    qint64 ErrorChar() const { return mErrorChar; }
    QTimer* ProcessTimer() const { return mTimer; }

    QLabel* InputLabel() const { return mInputLabel; }
    SyntaxArea::Editor* InputArea() const { return mInputArea; }
    QLabel* OutputLabel() const { return mOutputLabel; }
    SyntaxArea::Editor* OutputArea() const { return mOutputArea; }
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
    bool OutputIs(const QString& text) const;
    // On the worker: fills r.preparedOutput for a big output.
    static void PrepareOutput(Result& r);

    Design mDesign;
    QTimer* mTimer;
    QString mOutputText;
    bool mOutputInEditor = false; // the output is only in mOutputArea (mOutputText empty)
    bool mShowingError = false;
    qint64 mErrorChar = -1;
    // The input changed since the last run read it.
    bool mInputChanged = false;
    // Puts a loaded text the worker made ready into the input editor.
    void TakeLoadedInput(SyntaxArea::PreparedText& input);
    // A big text LoadText gave, until the run that makes it ready for the
    // input editor ends (null when none): a run started meanwhile starts
    // from it too, so the text is never lost.
    QString mLoadingText;

    QLabel* mInputLabel;
    SyntaxArea::Editor* mInputArea;
    QLabel* mOutputLabel;
    SyntaxArea::Editor* mOutputArea;
    QPushButton* mGoToErrorButton = nullptr;
    QPushButton* mUseAsInputButton = nullptr;
};
