#include "toolkit/TransformView.h"
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include "common/LineEnds.h"
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <exception>
#include <thread>
#include <utility>

using namespace ToolWidgets;

TransformView::TransformView(const Design& design, QWidget* parent) : KitView(parent), mDesign(design)
{
    AddCard(QRect(4, 4, 736, design.cardHeight));
    AddInputRow({.card = Card1(), .openFile = true, .clearLeft = design.clearLeft});
    if (!design.openFile)
        DropOpenFile();
    mInputLabel = MakeLabel(this, QStringLiteral("InputLabel"), design.inputCaption);
    mInputArea = new SyntaxArea::Editor(this);
    mInputArea->setObjectName(QStringLiteral("InputArea"));
    mOutputLabel = MakeLabel(this, QStringLiteral("OutputLabel"), design.outputCaption);
    mOutputArea = new SyntaxArea::Editor(this);
    mOutputArea->setObjectName(QStringLiteral("OutputArea"));
    MakeCopyButton([this] { CopyRequested(); });
    MakeSaveButton([this] { SaveRequested(); });
    Place({
        {mInputLabel, QRect(12, design.inputTop - 20, 300, 20)},
        {mInputArea, QRect(12, design.inputTop, 720, design.inputHeight), TopWide},
        {mOutputLabel, QRect(12, design.outputTop - 20, 300, 20)},
        {mOutputArea, QRect(12, design.outputTop, 720, design.outputHeight), Fill},
    });

    mTimer = new QTimer(this);
    mTimer->setSingleShot(true);
    mTimer->setInterval(design.delayMs);
    connect(mTimer, &QTimer::timeout, this, [this] { ProcessTimerFired(); });

    connect(mInputArea, &SyntaxArea::EditorCore::textChanged, this, [this] { InputArea_TextChanged(); });
    // A load whose run failed is given up: the old input stays and is the input again.
    connect(Runner(), &BackgroundRunner::Failed, this, [this] { mLoadingText = QString(); });
}

QPushButton* TransformView::MakeGoToErrorButton()
{
    if (!mGoToErrorButton) {
        mGoToErrorButton = MakeButton(this, QStringLiteral("GoToErrorButton"), QStringLiteral("Go to Error"));
        mGoToErrorButton->setToolTip(QStringLiteral("Move the cursor to the error in the input"));
        mGoToErrorButton->setVisible(false);
        connect(mGoToErrorButton, &QPushButton::clicked, this, [this] { GoToError(); });
    }
    return mGoToErrorButton;
}

QPushButton* TransformView::MakeUseAsInputButton(const QString& caption)
{
    if (!mUseAsInputButton) {
        mUseAsInputButton = MakeButton(this, QStringLiteral("SwapButton"), caption);
        connect(mUseAsInputButton, &QPushButton::clicked, this, [this] { UseAsInputRequested(); });
    }
    return mUseAsInputButton;
}

void TransformView::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    const QString font = MonospaceFontName();
    CodeEditors::Setup(mInputArea, mDesign.inputLanguage, font, 13, true, mDesign.lineNumbers);
    CodeEditors::Setup(mOutputArea, mDesign.outputLanguage, font, 13, false, mDesign.lineNumbers);
    AcceptFileDrops(mInputArea);
    Process(false);
}

void TransformView::TextReceived(const QString& text)
{
    LoadText(text);
}

void TransformView::ClearRequested()
{
    LoadText(QString());
}

void TransformView::LoadText(const QString& text)
{
    if (text.size() >= SyntaxArea::Editor::BulkReplaceUnits && mInputArea->UndoManager() && !mInputArea->ReadOnly()
        && BackgroundTransform()) {
        // Converting and splitting the text for the editor would hold the
        // window: the run does it on the worker (see Process).
        mLoadingText = text;
        mTimer->stop(); // processing the old input is moot
        Process(true);
        return;
    }
    mLoadingText = QString();
    ReplaceInput(text);
    mInputArea->ResetScroll();
    Process(true);
}

void TransformView::TakeLoadedInput(SyntaxArea::PreparedText& input)
{
    mLoadingText = QString();
    mInputArea->ReplaceAllPrepared(input);
    mInputArea->ResetScroll();
    // The run that made it ready also processed it.
    mInputChanged = false;
    mTimer->stop();
}

void TransformView::ReplaceInput(const QString& text)
{
    // One undoable step: Ctrl+Z brings the text the user had back.
    mInputArea->ReplaceAllText(text);
}

void TransformView::SetOutput(const QString& text)
{
    // Setting the same text again would only reset the output's scrolling.
    if (OutputIs(text))
        return;
    mOutputText = text;
    mOutputInEditor = false;
    mOutputArea->SetText(text);
}

QString TransformView::OutputText() const
{
    return mOutputInEditor ? mOutputArea->Text() : mOutputText;
}

bool TransformView::OutputIs(const QString& text) const
{
    if (!mOutputInEditor)
        return text == mOutputText;
    const auto storage = mOutputArea->TextStorage();
    return storage && storage->Equals(QStringView(text), true);
}

QString TransformView::LogicTextOfLoaded(const QString& text)
{
    const qsizetype n = text.size();
    const QChar* s = text.constData();
    qsizetype i = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'\r' || c == char16_t(3))
            break;
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            break;
        }
    }
    if (i == n)
        return text;
    QString out;
    out.reserve(n);
    out.append(QStringView(s, i));
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'\r') {
            out.append(QLatin1Char('\n'));
            if (i + 1 < n && s[i + 1] == QLatin1Char('\n'))
                ++i;
        } else if (c == char16_t(3)) {
            out.append(QLatin1Char('\n'));
        } else if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
                out.append(s[i]);
                out.append(s[++i]);
            } else {
                out.append(QChar(0xFFFD));
            }
        } else {
            out.append(s[i]);
        }
    }
    return out;
}

QString TransformView::LogicText(const QString& editorText)
{
    return LineEnds::LoneCRsToLF(editorText);
}

void TransformView::Process(bool moveToError)
{
    mInputChanged = false;
    if (Work work = BackgroundTransform()) {
        if (!mLoadingText.isNull()) {
            // A loaded text not in the editor yet: the worker makes the
            // editor's form of it, then reads it as the editor will hold it.
            QString loaded = mLoadingText;
            const qsizetype size = loaded.size();
            Runner()->Run(
                size,
                [work = std::move(work), loaded = std::move(loaded)](const BackgroundRunner::CancelFlag& cancel) mutable {
                    // The editor's form of the input is made beside the work.
                    auto input = std::make_shared<SyntaxArea::PreparedText>();
                    std::exception_ptr failed;
                    std::thread side([input, loaded, &failed] {
                        try {
                            input->PrepareWithCRLineEnds(QStringView(loaded));
                        } catch (...) {
                            failed = std::current_exception();
                        }
                    });
                    Result r;
                    try {
                        r = work(LogicTextOfLoaded(std::exchange(loaded, QString())), cancel);
                        PrepareOutput(r);
                    } catch (...) {
                        side.join();
                        throw;
                    }
                    side.join();
                    if (failed)
                        std::rethrow_exception(failed);
                    r.preparedInput = std::move(input);
                    return r;
                },
                [this, moveToError](const Result& r) {
                    if (r.preparedInput)
                        TakeLoadedInput(*r.preparedInput);
                    ShowResult(r, moveToError);
                });
            return;
        }
        // The editor's code points are copied here; turning them into the
        // logic's text is part of the work.
        SyntaxArea::Text text = mInputArea->TextValue();
        const auto size = qsizetype(text.size());
        Runner()->Run(
            size,
            [work = std::move(work), text = std::move(text)](const BackgroundRunner::CancelFlag& cancel) mutable {
                QString input = LogicText(SyntaxArea::ToQString(text));
                // The code points are not needed once converted.
                SyntaxArea::Text().swap(text);
                Result r = work(input, cancel);
                PrepareOutput(r);
                return r;
            },
            [this, moveToError](const Result& r) { ShowResult(r, moveToError); });
        return;
    }
    ShowResult(Transform(LogicText(mInputArea->Text())), moveToError);
}

void TransformView::PrepareOutput(Result& r)
{
    if (r.output.size() < SyntaxArea::Editor::BulkReplaceUnits)
        return;
    r.preparedOutput = std::make_shared<SyntaxArea::PreparedText>();
    r.preparedOutput->Prepare(QStringView(r.output));
    r.preparedExact = r.preparedOutput->Cells.Equals(QStringView(r.output), true);
}

void TransformView::ShowResult(const Result& r, bool moveToError)
{
    mShowingError = r.isError;
    mErrorChar = r.isError ? r.errorChar : -1;
    if (r.preparedOutput && !OutputIs(r.output)) {
        // The same as SetOutput, without converting the text again here;
        // an output the editor holds exactly is not kept twice.
        mOutputArea->SetPreparedText(*r.preparedOutput);
        mOutputInEditor = r.preparedExact;
        mOutputText = r.preparedExact ? QString() : r.output;
    } else {
        SetOutput(r.output);
    }
    SetStatus(r.status, r.isError);
    if (mGoToErrorButton)
        mGoToErrorButton->setVisible(r.isError && r.errorChar >= 0);
    Processed(r);
    if (moveToError)
        GoToError();
}

void TransformView::GoToError()
{
    if (!mShowingError || mErrorChar < 0)
        return;
    mInputArea->setFocus(Qt::OtherFocusReason);
    mInputArea->RevealOffset(mErrorChar);
}

void TransformView::ProcessTimerFired()
{
    // After LoadText the input is already processed; a second pass over a
    // large document would give the same result.
    if (!mInputChanged)
        return;
    Process(false);
}

void TransformView::InputArea_TextChanged()
{
    // A loaded text is on its way and replaces this one: the run making it
    // ready goes on.
    if (!mLoadingText.isNull())
        return;
    mInputChanged = true;
    // A run over the old input would only be dropped when it ends.
    if (Runner()->IsBusy())
        Runner()->Cancel();
    // Restarting keeps one pending run: processing waits for a pause.
    mTimer->start();
}

void TransformView::CopyRequested()
{
    if (mShowingError)
        return;
    CopyText(OutputText());
}

void TransformView::SaveRequested()
{
    if (mShowingError || !HasOutput())
        return;
    SaveTextFile(OutputText(), SuggestedFileName());
}

void TransformView::UseAsInputRequested()
{
    LoadText(OutputText());
}
