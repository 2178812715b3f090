#include "tools/security/ui/HashUI.h"
#include "app/Dialogs.h"
#include "toolkit/BackgroundRunner.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"

using namespace ToolWidgets;
using namespace HashLogic;

namespace {
const char* const kRowNames[AlgorithmCount] = {"Md5", "Sha1", "Sha256", "Sha512", "Sha3256", "Sha3512"};
}

HashUI::HashUI(QWidget* parent) : KitView(parent), mWorker(new BackgroundRunner(this))
{
    ToolCard* card1 = AddCard(QRect(4, 4, 736, 72));
    mClipboardButton = MakeButton(card1, QStringLiteral("ClipboardButton"), QStringLiteral("Clipboard"));
    mSampleButton = MakeButton(card1, QStringLiteral("SampleButton"), QStringLiteral("Sample"));
    mClearButton = MakeButton(card1, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    mHashFileButton = MakeButton(card1, QStringLiteral("HashFileButton"), QStringLiteral("Hash File\u2026"));
    mHmacLabel = MakeLabel(card1, QStringLiteral("HmacLabel"), QStringLiteral("HMAC key"));
    mHmacField = MakeField(card1, QStringLiteral("HmacField"), QString());
    mUpperCheck = MakeCheck(card1, QStringLiteral("UpperCheck"), QStringLiteral("Uppercase hex"), false);
    mInputLabel = MakeLabel(this, QStringLiteral("InputLabel"), QStringLiteral("Input"));
    // The code editor rather than a plain text area: it stays responsive with
    // very long lines and inputs of many megabytes.
    mInputArea = new SyntaxArea::Editor(this);
    mInputArea->setObjectName(QStringLiteral("InputArea"));
    Place({
        {mClipboardButton, QRect(12, 12, 90, 20)},
        {mSampleButton, QRect(110, 12, 80, 20)},
        {mClearButton, QRect(198, 12, 70, 20)},
        {mHashFileButton, QRect(276, 12, 110, 20)},
        {mHmacLabel, QRect(12, 48, 70, 20)},
        {mHmacField, QRect(88, 46, 330, 22)},
        {mUpperCheck, QRect(430, 47, 150, 20)},
        {mInputLabel, QRect(12, 80, 300, 20)},
        {mInputArea, QRect(12, 100, 720, 130), TopWide},
    });
    ToolCard* card2 = AddCard(QRect(4, 244, 736, 226));
    QList<QWidget*> chain{mClipboardButton, mSampleButton, mClearButton, mHashFileButton, mHmacField, mUpperCheck, mInputArea};
    for (int row = 0; row < AlgorithmCount; ++row) {
        const QString name = QString::fromLatin1(kRowNames[row]);
        const int top = 256 + 36 * row;
        mLabels[row] = MakeLabel(card2, name + QStringLiteral("Label"), AlgorithmLabel(static_cast<Algorithm>(row)));
        mFields[row] = MakeField(card2, name + QStringLiteral("Field"), QString());
        mFields[row]->setReadOnly(true);
        mCopyButtons[row] = MakeButton(card2, QStringLiteral("Copy") + name + QStringLiteral("Button"), QStringLiteral("Copy"));
        Place({
            {mLabels[row], QRect(12, top + 1, 80, 20)},
            {mFields[row], QRect(96, top, 540, 22), TopWide},
            {mCopyButtons[row], QRect(652, top + 1, 80, 20), TopRight},
        });
        chain << mFields[row] << mCopyButtons[row];
        QLineEdit* field = mFields[row];
        connect(mCopyButtons[row], &QPushButton::clicked, this, [field] { CopyText(field->text()); });
    }
    AddStatusLine(QRect(12, 482, 720, 20), TopWide);
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    connect(mClipboardButton, &QPushButton::clicked, this, [this] { PasteInput(); });
    connect(mSampleButton, &QPushButton::clicked, this, [this] { LoadSample(); });
    connect(mClearButton, &QPushButton::clicked, this, [this] { ClearInput(); });
    connect(mHashFileButton, &QPushButton::clicked, this, [this] { HashFileButton_Pressed(); });
    connect(mHmacField, &QLineEdit::textChanged, this, [this] { Compute(); });
    connect(mUpperCheck, &QCheckBox::toggled, this, [this] { Compute(); });
    connect(mInputArea, &SyntaxArea::EditorCore::textChanged, this, [this] {
        if (mSettingInput)
            return;
        mFile.reset();
        mReadingFile = false;
        Compute();
    });
}

void HashUI::Event_Opening()
{
    SetPrimaryInput(mInputArea);
    const QFont mono(MonospaceFontName());
    CodeEditors::Setup(mInputArea, QStringLiteral("text"), MonospaceFontName(), 13, true, false);
    mHmacField->setFont(mono);
    for (QLineEdit* field : mFields)
        field->setFont(mono);
    Compute();
}

QString HashUI::InputText() const
{
    // The editor keeps CR as its line end; text is hashed with LF.
    QString text = mInputArea->Text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void HashUI::SetInputText(const QString& text)
{
    mSettingInput = true;
    mInputArea->SetText(text);
    mSettingInput = false;
}

void HashUI::Compute()
{
    // A file being read is hashed with the key and case it finds at the end.
    if (mReadingFile)
        return;
    QByteArray data;
    const QByteArray key = mHmacField->text().toUtf8();
    const bool upper = mUpperCheck->isChecked();
    if (mFile && !mFile->data) {
        HashFileAgain(key, upper);
        return;
    }
    if (mFile) {
        data = *mFile->data;
    } else {
        data = InputText().toUtf8();
        SetStatus(TextStatus(data.size(), !key.isEmpty()), false);
    }
    if (data.size() <= SyncBytes) {
        mWorker->Cancel();
        ShowDigests(DigestAll(data, key, upper));
        return;
    }
    // Large input: the fields wait for the worker; a newer change cancels it.
    for (QLineEdit* field : mFields)
        field->setText(QStringLiteral("\u2026"));
    const QString status = mFile ? FileStatus(mFile->fileName, mFile->byteCount) : TextStatus(data.size(), !key.isEmpty());
    SetStatus(status + QStringLiteral(" \u2013 hashing\u2026"), false);
    mWorker->Start(
        [data, key, upper](const BackgroundRunner::CancelFlag& cancel) { return DigestAll(data, key, upper, &cancel); },
        [this, status](QStringList digests) {
            ShowDigests(digests);
            SetStatus(status, false);
        });
}

void HashUI::ShowDigests(const QStringList& digests)
{
    for (int row = 0; row < AlgorithmCount; ++row)
        mFields[row]->setText(digests.value(row));
}

void HashUI::TextReceived(const QString& text)
{
    mFile.reset();
    mReadingFile = false;
    SetInputText(text);
    Compute();
}

QString HashUI::SampleRequested()
{
    return QStringLiteral("Hello, Gearloft!");
}

void HashUI::ClearRequested()
{
    mFile.reset();
    mReadingFile = false;
    SetInputText(QString());
    Compute();
}

void HashUI::HashFileButton_Pressed()
{
    const QString path = Dialogs::Service().GetOpenFileName(this);
    if (path.isEmpty())
        return;
    HashFile(path);
}

void HashUI::HashFile(const QString& path)
{
    // Reading and hashing run off the UI thread in one pass; the mode and
    // digests change only once the whole file has been hashed. The limit is
    // the hash engine's own, not the general file limit of the views.
    const QByteArray key = mHmacField->text().toUtf8();
    const bool upper = mUpperCheck->isChecked();
    SetStatus(QStringLiteral("Reading the file\u2026"), false);
    mReadingFile = true;
    mWorker->Start(
        [path, key, upper](const BackgroundRunner::CancelFlag& cancel) {
            return DigestFile(path, key, upper, HashLogic::MaxFileBytes, &cancel, SyncBytes);
        },
        [this, path, key, upper](FileDigests o) {
            mReadingFile = false;
            if (!o.ok) {
                SetStatus(o.error, true);
                return;
            }
            // The key or case changed while the file was read: hash again.
            const bool stale = key != mHmacField->text().toUtf8() || upper != mUpperCheck->isChecked();
            mFile = FileInput{path, o.fileName, o.byteCount, std::nullopt};
            if (o.byteCount <= SyncBytes)
                mFile->data = std::move(o.data);
            SetStatus(FileStatus(o.fileName, o.byteCount), false);
            if (stale)
                Compute();
            else
                ShowDigests(o.digests);
        });
}

void HashUI::HashFileAgain(const QByteArray& key, bool upper)
{
    for (QLineEdit* field : mFields)
        field->setText(QStringLiteral("\u2026"));
    const QString status = FileStatus(mFile->fileName, mFile->byteCount);
    SetStatus(status + QStringLiteral(" \u2013 hashing\u2026"), false);
    mWorker->Start(
        [path = mFile->path, key, upper](const BackgroundRunner::CancelFlag& cancel) {
            return DigestFile(path, key, upper, HashLogic::MaxFileBytes, &cancel);
        },
        [this](FileDigests o) {
            if (!mFile)
                return;
            if (!o.ok) {
                // The file changed or went away since it was chosen.
                ShowDigests({});
                SetStatus(o.error, true);
                return;
            }
            mFile->byteCount = o.byteCount;
            ShowDigests(o.digests);
            SetStatus(FileStatus(mFile->fileName, o.byteCount), false);
        });
}
