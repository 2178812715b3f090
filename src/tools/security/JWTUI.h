#pragma once
#include "app/toolkit/KitView.h"
#include "tools/security/JwtLogic.h"
#include <functional>

class BackgroundRunner;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
namespace SyntaxArea {
class Editor;
}

class JWTUI : public KitView {
    Q_OBJECT
public:
    explicit JWTUI(QWidget* parent = nullptr);

    // Tokens up to this many characters are decoded at once; longer ones
    // off the UI thread.
    static constexpr qsizetype SyncChars = 1 << 20;

    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QLineEdit* SecretField() const { return mSecretField; }
    SyntaxArea::Editor* TokenArea() const { return mTokenArea; }
    SyntaxArea::Editor* HeaderArea() const { return mHeaderArea; }
    SyntaxArea::Editor* PayloadArea() const { return mPayloadArea; }
    QLabel* PayloadLabel() const { return mPayloadLabel; }
    QPlainTextEdit* ClaimsArea() const { return mClaimsArea; }
    QLabel* SignatureLabel() const { return mSignatureLabel; }
    QPushButton* CopyHeaderButton() const { return mCopyHeaderButton; }
    QPushButton* CopyPayloadButton() const { return mCopyPayloadButton; }
    BackgroundRunner* Worker() const { return mWorker; }

    void Decode();
    // The clock the claims are measured against (tests fix it).
    void SetClock(std::function<double()> now) { mNow = std::move(now); }

protected:
    void Event_Opening() override;
    void Arrange() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void ClearRequested() override;

private:
    void Show(const JwtLogic::Result& r);
    void SetTokenText(const QString& text);

    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    QLabel* mSecretLabel;
    QLineEdit* mSecretField;
    QLabel* mTokenLabel;
    SyntaxArea::Editor* mTokenArea;
    QLabel* mHeaderLabel;
    SyntaxArea::Editor* mHeaderArea;
    QLabel* mPayloadLabel;
    SyntaxArea::Editor* mPayloadArea;
    QLabel* mClaimsLabel;
    QPlainTextEdit* mClaimsArea;
    QLabel* mSignatureLabel;
    QPushButton* mCopyHeaderButton;
    QPushButton* mCopyPayloadButton;
    BackgroundRunner* mWorker;
    std::function<double()> mNow = &JwtLogic::NowSeconds;
    bool mSettingToken = false;
};
