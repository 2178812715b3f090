/*
 * Turns the cURL command in the input editor into a snippet in the chosen language. Transform
 * converts a short command at once and returns the result, while a long one goes to mConverter and
 * comes back later through ShowResult. Both ways fill mCode with the whole snippet and mHasCode
 * with whether there is one, and Copy, Save and the REST Client button do nothing while mHasCode
 * is false. The language row is read at each conversion and restored from the settings when the
 * view opens.
 */
#include "tools/network/ui/CurlToCodeUI.h"
#include "app/Settings.h"
#include "common/Format.h"
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include "toolkit/BackgroundRunner.h"
#include "tools/network/CurlCodeGen.h"
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

using namespace ToolWidgets;
using CurlCodeGen::Language;

namespace {

TransformView::Design ViewDesign()
{
    return {.cardHeight = 44,
            .inputTop = 76,
            .inputHeight = 220,
            .outputTop = 324,
            .outputHeight = 372,
            .inputCaption = QStringLiteral("cURL command"),
            .outputCaption = QStringLiteral("Code"),
            .inputLanguage = QStringLiteral("text"),
            .outputLanguage = QStringLiteral("javascript"),
            .delayMs = 250};
}

// The output editor's highlighting for a language row: the closest of the
// editor's own definitions.
QString EditorLanguage(int language)
{
    switch (language) {
    case CurlCodeGen::JavaScript: return QStringLiteral("javascript");
    case CurlCodeGen::PHP: return QStringLiteral("php");
    case CurlCodeGen::Java: return QStringLiteral("java");
    case CurlCodeGen::Go:
    case CurlCodeGen::CSharp:
    case CurlCodeGen::Swift: return QStringLiteral("c");
    // Rows without a case of their own are shown as plain text, and so is -1, the index of a menu
    // with no row selected.
    default: return QStringLiteral("text");
    }
}

} // namespace

CurlToCodeUI::CurlToCodeUI(QWidget* parent)
    : TransformView(ViewDesign(), parent), mConverter(new BackgroundRunner(this))
{
    mLanguageLabel = MakeLabel(Card1(), QStringLiteral("LanguageLabel"), QStringLiteral("Language"));
    mLanguageLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mLanguageMenu = new QComboBox(Card1());
    mLanguageMenu->setObjectName(QStringLiteral("LanguageMenu"));
    mRestClientButton = MakeButton(this, QStringLiteral("RestClientButton"), QStringLiteral("Open in REST Client"));
    mRestClientButton->setToolTip(QStringLiteral("Send this cURL command to the REST Client"));
    Place({
        {mLanguageLabel, QRect(470, 12, 80, 20), TopLeft, QRect(410, 12, 80, 20)},
        {mLanguageMenu, QRect(558, 11, 170, 22), TopLeft, QRect(498, 11, 170, 22)},
    });
    AddBottomRow({{CopyButton(), 80}, {SaveButton(), 80}, {mRestClientButton, 150}});
    SetTabChain({SelectFileButton(), ClipboardButton(), SampleButton(), ClearButton(), mLanguageMenu, InputArea(),
                 OutputArea(), CopyButton(), SaveButton(), mRestClientButton});

    connect(mLanguageMenu, &QComboBox::currentIndexChanged, this, [this](int) { LanguageMenu_SelectionChanged(); });
    connect(mRestClientButton, &QPushButton::clicked, this, [this] { RestClientButton_Pressed(); });
    connect(mConverter, &BackgroundRunner::Finished, this, [this] { emit BackgroundFinished(); });
    // Quitting need not wait for a snippet nobody will see.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { CancelBackground(); });
}

CurlToCodeUI::~CurlToCodeUI()
{
    // The worker's completion callback uses this view, so the run is cancelled before the view
    // goes.
    CancelBackground();
}

void CurlToCodeUI::Event_Opening()
{
    {
        // Filling the menu and restoring its row must not write the setting.
        const QSignalBlocker block(mLanguageMenu);
        // addItems appends, so this counts on the menu being empty.
        mLanguageMenu->addItems(CurlCodeGen::LanguageNames());
        // Without a stored setting row 0 is used, and a stored number goes through ClampLanguage
        // before it selects a row.
        mLanguageMenu->setCurrentIndex(CurlCodeGen::ClampLanguage(
            Settings::GetInteger(QLatin1String(CurlToCodeLogic::LanguageSettingKey), 0)));
    }
    mRestClientButton->setEnabled(false);
    TransformView::Event_Opening();
    // The blocker kept LanguageMenu_SelectionChanged from running, so the restored row's
    // highlighting is set here in place of the design's javascript.
    CodeEditors::SetLanguage(OutputArea(), EditorLanguage(mLanguageMenu->currentIndex()));
}

void CurlToCodeUI::LanguageMenu_SelectionChanged()
{
    Settings::SetInteger(QLatin1String(CurlToCodeLogic::LanguageSettingKey), mLanguageMenu->currentIndex());
    Settings::Save();
    CodeEditors::SetLanguage(OutputArea(), EditorLanguage(mLanguageMenu->currentIndex()));
    Process();
}

TransformView::Result CurlToCodeUI::Transform(const QString& input)
{
    const int language = CurlCodeGen::ClampLanguage(mLanguageMenu->currentIndex());
    CancelBackground();
    // BackgroundChars is 1 << 19, so 524287 characters are converted here and 524288 go to the
    // worker.
    if (input.size() < BackgroundChars) {
        const CurlToCodeLogic::Result r = CurlToCodeLogic::Convert(input, language);
        // An empty output without an error still counts as no code, which keeps the copy, save and
        // send actions off.
        mHasCode = !r.isError && !r.output.isEmpty();
        mCode = r.output;
        return {r.preview.isEmpty() ? r.output : r.preview, r.status, r.isError, -1};
    }

    // A long command: the old snippet stays until the new one is ready.
    mConverting = true;
    // The editor still shows the old snippet, but it no longer belongs to the input, so the
    // actions have nothing to give until ShowResult runs.
    mHasCode = false;
    mCode.clear();
    mConverter->Start(
        [input, language](const BackgroundRunner::CancelFlag& cancel) {
            // Input and language are captured by value, so the worker reads no widget. The cancel
            // flag is passed on to Convert.
            return CurlToCodeLogic::Convert(input, language, &cancel);
        },
        [this](const CurlToCodeLogic::Result& result) {
            mConverting = false;
            ShowResult(result);
        });
    return {OutputText(),
            QStringLiteral("Converting ") + Gearloft::FormatCount(input.size()) + QStringLiteral(" characters\u2026"),
            false, -1};
}

void CurlToCodeUI::CancelBackground()
{
    if (mConverter->IsBusy())
        mConverter->Cancel();
    mConverting = false;
}

// Does for a worker's result what Transform's return value and Processed do for a short command,
// which is why the button is set here as well.
void CurlToCodeUI::ShowResult(const CurlToCodeLogic::Result& result)
{
    mHasCode = !result.isError && !result.output.isEmpty();
    mCode = result.output;
    SetOutput(result.preview.isEmpty() ? result.output : result.preview);
    SetStatus(result.status, result.isError);
    mRestClientButton->setEnabled(mHasCode);
}

void CurlToCodeUI::Processed(const Result& result)
{
    // The button follows mHasCode, which Transform has set: during a background run it is false,
    // so the button stays off.
    Q_UNUSED(result);
    mRestClientButton->setEnabled(mHasCode);
}

QString CurlToCodeUI::SampleRequested()
{
    return CurlToCodeLogic::Sample();
}

QString CurlToCodeUI::SuggestedFileName() const
{
    // The names stand in the order of the language rows, and the index relies on ClampLanguage
    // staying within these nine entries. A new language needs its name at the matching place.
    static const char* const names[] = {"request.mjs", "request.py", "request.php", "main.go", "Program.cs",
                                        "Main.java",   "main.swift", "request.xojo_code", "request.ps1"};
    return QLatin1String(names[CurlCodeGen::ClampLanguage(mLanguageMenu->currentIndex())]);
}

void CurlToCodeUI::CopyRequested()
{
    if (!mHasCode)
        return;
    CopyText(mCode);
    SetStatus(QStringLiteral("Copied."), false);
}

void CurlToCodeUI::SaveRequested()
{
    if (!mHasCode)
        return;
    SaveTextFile(mCode, SuggestedFileName());
}

void CurlToCodeUI::RestClientButton_Pressed()
{
    if (!mHasCode)
        return;
    // The command goes over, not the snippet; mHasCode merely shows that the command could be
    // converted.
    SendToTool(QStringLiteral("REST Client"), LogicText(InputArea()->Text()));
}
