/*
 * Builds the case conversion view and keeps its output in step with the input text and the chosen
 * style. Edits go through the pause, which calls Convert at once or after a delay; a style change
 * calls it directly. Convert takes a snapshot of the input, hands it to the runner and writes the
 * result to the output area and the status line. Event_Opening fills the style menu before its
 * first Convert, which reads the menu's index.
 */
#include "tools/text/ui/CaseConverterUI.h"
#include "app/Settings.h"
#include "tools/text/CaseConverter.h"
#include "tools/text/ui/InputPause.h"
#include "tools/text/ui/TextArea.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>

using namespace ToolWidgets;

CaseConverterUI::CaseConverterUI(QWidget* parent) : KitView(parent)
{
    AddCard(QRect(4, 4, 736, 40));
    AddInputRow({.card = Card1()});
    mInputLabel = MakeLabel(this, QStringLiteral("InputLabel"), QStringLiteral("Text"));
    mInputArea = new TextArea(this, QStringLiteral("InputArea"), true, true, false);
    mStyleLabel = MakeLabel(this, QStringLiteral("StyleLabel"), QStringLiteral("Convert to"));
    mStyleMenu = new QComboBox(this);
    mStyleMenu->setObjectName(QStringLiteral("StyleMenu"));
    mOutputArea = new TextArea(this, QStringLiteral("OutputArea"), false, false, false);
    Place({
        {mInputLabel, QRect(12, 52, 300, 20)},
        {mInputArea, QRect(12, 72, 720, 190), TopWide},
        {mStyleLabel, QRect(12, 274, 80, 20)},
        {mStyleMenu, QRect(96, 272, 200, 22)},
        {mOutputArea, QRect(12, 304, 720, 392), Fill},
    });
    AddCopyRow({.text = [this] { return mOutputArea->Text(); }, .copyReports = true});
    SetTabChain({ClipboardButton(), SampleButton(), ClearButton(), mInputArea, mStyleMenu, mOutputArea, CopyButton()});

    mPause = new InputPause(this, BackgroundRunner::DefaultThreshold, [this] { Convert(); }, this);
    // characterCount needs no copy of the text. It counts the final paragraph separator too, so an
    // empty area reports 1.
    connect(mInputArea, &QPlainTextEdit::textChanged, this,
            [this] { mPause->Changed(mInputArea->document()->characterCount()); });
}

void CaseConverterUI::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    AcceptFileDrops(mInputArea);
    QFont font(MonospaceFontName());
    font.setPointSize(13);
    mInputArea->setFont(font);
    mOutputArea->setFont(font);
    {
        const QSignalBlocker block(mStyleMenu);
        mStyleMenu->addItems(CaseConverter::StyleNames());
        const qint64 stored = Settings::GetInteger(QStringLiteral("caseStyle"), 0);
        // A stored index outside the menu is pulled into range: with five styles, 9 becomes 4 and
        // -2 becomes 0.
        mStyleMenu->setCurrentIndex(int(std::clamp<qint64>(stored, 0, mStyleMenu->count() - 1)));
    }
    // Connected only after the menu is filled, so restoring the stored style neither saves it
    // again nor converts early.
    connect(mStyleMenu, &QComboBox::currentIndexChanged, this, [this](int index) {
        Settings::SetInteger(QStringLiteral("caseStyle"), index);
        Settings::Save();
        Convert();
    });
    {
        // Only the sample's first line goes in. With its signal blocked, the Convert below is the
        // one first run.
        const QSignalBlocker block(mInputArea);
        mInputArea->SetText(CaseConverter::Sample().section(QLatin1Char('\n'), 0, 0));
    }
    Convert();
}

void CaseConverterUI::Convert()
{
    // This run reads the current text, so a delayed run still pending would only repeat it.
    mPause->Stop();
    // The text is made flat where the conversion runs.
    const TextSnapshot input = mInputArea->Snapshot();
    const qint64 style = mStyleMenu->currentIndex();
    struct Converted {
        QString output;
        bool blank;
    };
    // The first lambda may run on a worker, so it holds copies and touches no widget; the second
    // one updates the widgets.
    Runner()->Run(
        input.size(),
        [input, style](const BackgroundRunner::CancelFlag& cancel) {
            const QString text = input.Flat();
            // True for an empty text as well, so no input and only white space both bring up the
            // prompt.
            const bool blank = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
            return Converted{CaseConverter::Convert(text, style, &cancel), blank};
        },
        [this](const Converted& r) {
            mOutputArea->SetText(r.output);
            SetStatus(r.blank ? QStringLiteral("Type or paste some text to convert it.") : QString(), false);
        });
}

void CaseConverterUI::TextReceived(const QString& text)
{
    // Setting the text raises textChanged, which converts.
    mInputArea->SetText(text);
}

QString CaseConverterUI::SampleRequested()
{
    return CaseConverter::Sample();
}

void CaseConverterUI::ClearRequested()
{
    mInputArea->SetText(QString());
}
