#include "tools/security/ui/JWTUI.h"
#include "ui/Appearance.h"
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include "toolkit/BackgroundRunner.h"
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

using namespace ToolWidgets;

namespace {
QString RawText(const SyntaxArea::Editor* area)
{
    QString text = area->Text();
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
// A plain text area that hands a paste or drop too long for it to `big`.
class TokenWrapEdit : public QPlainTextEdit {
public:
    TokenWrapEdit(QWidget* parent, std::function<bool(const QString&)> big) : QPlainTextEdit(parent), mBig(std::move(big)) {}

protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        if (source && source->hasText() && mBig(source->text()))
            return;
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    std::function<bool(const QString&)> mBig;
};

QString RawText(const QPlainTextEdit* area)
{
    QString text = area->document()->toRawText();
    text.replace(QChar(0x2029), QLatin1Char('\n'));
    return text;
}
} // namespace

JWTUI::JWTUI(QWidget* parent) : KitView(parent), mWorker(new BackgroundRunner(this))
{
    ToolCard* card = AddCard(QRect(4, 4, 736, 72));
    mClipboardButton = MakeButton(card, QStringLiteral("ClipboardButton"), QStringLiteral("Clipboard"));
    mSampleButton = MakeButton(card, QStringLiteral("SampleButton"), QStringLiteral("Sample"));
    mClearButton = MakeButton(card, QStringLiteral("ClearButton"), QStringLiteral("Clear"));
    mSecretLabel = MakeLabel(card, QStringLiteral("SecretLabel"), QStringLiteral("Secret"));
    mSecretField = MakeField(card, QStringLiteral("SecretField"), QString());
    mTokenLabel = MakeLabel(this, QStringLiteral("TokenLabel"), QStringLiteral("Token"));
    // The code editor rather than a plain text area: a token is one long
    // line, which the editor lays out quickly at any length.
    mTokenArea = new SyntaxArea::Editor(this);
    mTokenArea->setObjectName(QStringLiteral("TokenArea"));
    mTokenWrap = new TokenWrapEdit(this, [this](const QString& inserted) { return TokenWrap_BigInsert(inserted); });
    mTokenWrap->setObjectName(QStringLiteral("TokenWrapArea"));
    mTokenWrap->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mTokenWrap->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    mTokenWrap->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTokenWrap->setTabChangesFocus(true);
    mTokenArea->hide();
    mHeaderLabel = MakeLabel(this, QStringLiteral("HeaderLabel"), QStringLiteral("Header"));
    mHeaderArea = new SyntaxArea::Editor(this);
    mHeaderArea->setObjectName(QStringLiteral("HeaderArea"));
    mPayloadLabel = MakeLabel(this, QStringLiteral("PayloadLabel"), QStringLiteral("Payload"));
    mPayloadArea = new SyntaxArea::Editor(this);
    mPayloadArea->setObjectName(QStringLiteral("PayloadArea"));
    mClaimsLabel = MakeLabel(this, QStringLiteral("ClaimsLabel"), QStringLiteral("Claims"));
    mClaimsArea = MakeOutputArea(this, QStringLiteral("ClaimsArea"));
    mSignatureLabel = MakeLabel(this, QStringLiteral("SignatureLabel"), QString());
    mSignatureLabel->setTextFormat(Qt::PlainText);
    QFont bold = mSignatureLabel->font();
    bold.setBold(true);
    mSignatureLabel->setFont(bold);
    mCopyHeaderButton = MakeButton(this, QStringLiteral("CopyHeaderButton"), QStringLiteral("Copy Header"));
    mCopyPayloadButton = MakeButton(this, QStringLiteral("CopyPayloadButton"), QStringLiteral("Copy Payload"));
    Place({
        {mClipboardButton, QRect(12, 12, 90, 20)},
        {mSampleButton, QRect(110, 12, 80, 20)},
        {mClearButton, QRect(198, 12, 70, 20)},
        {mSecretLabel, QRect(12, 48, 50, 20)},
        {mSecretField, QRect(66, 46, 420, 22)},
        {mTokenLabel, QRect(12, 80, 300, 20)},
        {mTokenArea, QRect(12, 100, 720, 90), TopWide},
        {mTokenWrap, QRect(12, 100, 720, 90), TopWide},
        {mHeaderLabel, QRect(12, 198, 300, 20)},
        {mHeaderArea, QRect(12, 218, 350, 110)},
        {mPayloadLabel, QRect(378, 198, 300, 20)},
        {mPayloadArea, QRect(378, 218, 354, 110)},
        {mClaimsLabel, QRect(12, 336, 300, 20)},
        {mClaimsArea, QRect(12, 356, 720, 80), TopWide},
        {mSignatureLabel, QRect(12, 446, 720, 24), TopWide},
        {mCopyHeaderButton, QRect(12, 712, 110, 20), BottomLeft},
        {mCopyPayloadButton, QRect(130, 712, 120, 20), BottomLeft},
    });
    AddStatusLine(QRect(262, 714, 468, 20), BottomWide);
    SetTabChain({mClipboardButton, mSampleButton, mClearButton, mSecretField, mTokenWrap, mTokenArea, mHeaderArea, mPayloadArea,
                 mClaimsArea, mCopyHeaderButton, mCopyPayloadButton});
    // Pin the signature line to the palette's colour before a verdict colours it.
    ShowStatus(mSignatureLabel, QString(), false);

    connect(mClipboardButton, &QPushButton::clicked, this, [this] { PasteInput(); });
    connect(mSampleButton, &QPushButton::clicked, this, [this] { LoadSample(); });
    connect(mClearButton, &QPushButton::clicked, this, [this] { ClearInput(); });
    connect(mSecretField, &QLineEdit::textChanged, this, [this] { Decode(); });
    connect(mTokenArea, &SyntaxArea::EditorCore::textChanged, this, [this] {
        FollowTokenLength();
        if (!mSettingToken)
            Decode();
    });
    connect(mTokenWrap, &QPlainTextEdit::textChanged, this, [this] { TokenWrap_TextChanged(); });
    connect(mCopyHeaderButton, &QPushButton::clicked, this, [this] { CopyText(mHeaderArea->Text()); });
    connect(mCopyPayloadButton, &QPushButton::clicked, this, [this] { CopyText(mPayloadArea->Text()); });
}

void JWTUI::Event_Opening()
{
    SetPrimaryInput(mTokenArea);
    const QString font = MonospaceFontName();
    CodeEditors::Setup(mTokenArea, QStringLiteral("text"), font, 12, true, false);
    QFont wrapFont(font);
    wrapFont.setPointSize(12);
    mTokenWrap->setFont(wrapFont);
    FollowTokenLength();
    mClaimsArea->setFont(QFont(font));
    mSecretField->setFont(QFont(font));
    CodeEditors::Setup(mHeaderArea, QStringLiteral("json"), font, 12, false, false);
    CodeEditors::Setup(mPayloadArea, QStringLiteral("json"), font, 12, false, false);
    Decode();
}

void JWTUI::Arrange()
{
    const int w = width();
    const int half = (w - 36) / 2;
    const int payloadLeft = half + 24;
    // Left and top anchored, so the layout keeps these exact rectangles.
    const QRect header(12, 218, half, 110);
    const QRect payload(payloadLeft, 218, w - 12 - payloadLeft, 110);
    const QRect payloadLabel(payloadLeft, 198, 300, 20);
    Layout()->SetDesign(mHeaderArea, header);
    Layout()->SetDesign(mPayloadArea, payload);
    Layout()->SetDesign(mPayloadLabel, payloadLabel);
    mHeaderArea->setGeometry(header);
    mPayloadArea->setGeometry(payload);
    mPayloadLabel->setGeometry(payloadLabel);
}

void JWTUI::Decode()
{
    const QString token = RawText(mTokenArea);
    const QString secret = mSecretField->text();
    const double now = mNow();
    if (token.size() <= SyncChars) {
        mWorker->Cancel();
        Show(JwtLogic::Decode(token, secret, now));
        return;
    }
    // A very long token: clear the outputs and decode off the UI thread.
    JwtLogic::Result pending;
    pending.status = QStringLiteral("Decoding\u2026");
    Show(pending);
    mWorker->Start(
        [token, secret, now](const BackgroundRunner::CancelFlag&) { return JwtLogic::Decode(token, secret, now); },
        [this](JwtLogic::Result r) { Show(r); });
}

void JWTUI::Show(const JwtLogic::Result& r)
{
    if (mHeaderArea->Text() != r.header)
        mHeaderArea->SetText(r.header);
    if (mPayloadArea->Text() != r.payload)
        mPayloadArea->SetText(r.payload);
    mClaimsArea->setPlainText(r.claims);
    if (!r.hasVerdict) {
        mSignatureLabel->setText(QString());
    } else if (r.verdict.style == JwtLogic::Verdict::Note) {
        ShowStatus(mSignatureLabel, r.verdict.text, false);
    } else {
        mSignatureLabel->setText(r.verdict.text);
        QPalette pal = mSignatureLabel->palette();
        pal.setColor(QPalette::WindowText,
                     r.verdict.style == JwtLogic::Verdict::Verified ? SuccessColor() : ErrorColor());
        mSignatureLabel->setPalette(pal);
    }
    SetStatus(r.status, r.statusIsError);
}

void JWTUI::FollowTokenLength()
{
    if (mMirroring)
        return;
    // Code points, so at most twice as many UTF-16 units: cheap to test
    // before the text is copied out.
    const bool wrap = mTokenArea->TextLength() <= WrapChars;
    if (wrap) {
        QString shown = mTokenArea->Text();
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (RawText(mTokenWrap) != shown) {
            mMirroring = true;
            mTokenWrap->setPlainText(shown);
            mMirroring = false;
        }
    } else if (!mTokenWrap->document()->isEmpty()) {
        mMirroring = true;
        mTokenWrap->clear();
        mMirroring = false;
    }
    if (mTokenWrap->isHidden() == !wrap)
        return;
    QWidget* from = wrap ? static_cast<QWidget*>(mTokenArea) : mTokenWrap;
    QWidget* to = wrap ? static_cast<QWidget*>(mTokenWrap) : mTokenArea;
    const bool focused = from->hasFocus();
    to->show();
    from->hide();
    SetPrimaryInput(to);
    if (focused)
        to->setFocus();
}

void JWTUI::TokenWrap_TextChanged()
{
    if (mMirroring)
        return;
    mMirroring = true;
    mTokenArea->SetText(RawText(mTokenWrap));
    mMirroring = false;
    FollowTokenLength();
}

bool JWTUI::TokenWrap_BigInsert(const QString& inserted)
{
    const QTextCursor cursor = mTokenWrap->textCursor();
    const QString text = RawText(mTokenWrap);
    if (text.size() - (cursor.selectionEnd() - cursor.selectionStart()) + inserted.size() <= WrapChars)
        return false;
    // The editor takes the whole token, and shows it from here on.
    mTokenArea->SetText(text.left(cursor.selectionStart()) + inserted + text.mid(cursor.selectionEnd()));
    return true;
}

void JWTUI::SetTokenText(const QString& text)
{
    mSettingToken = true;
    mTokenArea->SetText(text);
    mSettingToken = false;
    Decode();
}

void JWTUI::TextReceived(const QString& text)
{
    SetTokenText(text.trimmed());
}

QString JWTUI::SampleRequested()
{
    const QSignalBlocker block(mSecretField);
    mSecretField->setText(JwtLogic::SampleSecret());
    return JwtLogic::SampleToken();
}

void JWTUI::ClearRequested()
{
    SetTokenText(QString());
}
