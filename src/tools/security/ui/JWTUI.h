#pragma once
#include "toolkit/KitView.h"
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
    // Tokens up to this many characters wrap in a plain text area (vertical
    // scrolling only); a longer one is shown on one line by the code editor,
    // which stays quick at any length.
    static constexpr qsizetype WrapChars = 64 * 1024;

    QPushButton* ClipboardButton() const { return mClipboardButton; }
    QPushButton* SampleButton() const { return mSampleButton; }
    QPushButton* ClearButton() const { return mClearButton; }
    QLineEdit* SecretField() const { return mSecretField; }
    SyntaxArea::Editor* TokenArea() const { return mTokenArea; }
    // The wrapping view of the token, shown instead of TokenArea while the
    // token has at most WrapChars characters; its edits go to TokenArea.
    QPlainTextEdit* TokenWrapArea() const { return mTokenWrap; }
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
    // Shows the token in the wrapping area or the editor, after its length.
    void FollowTokenLength();
    void TokenWrap_TextChanged();
    // A paste or drop into the wrapping area that would make the token too
    // long for it goes to the editor instead; true when it did.
    bool TokenWrap_BigInsert(const QString& inserted);

    QPushButton* mClipboardButton;
    QPushButton* mSampleButton;
    QPushButton* mClearButton;
    QLabel* mSecretLabel;
    QLineEdit* mSecretField;
    QLabel* mTokenLabel;
    SyntaxArea::Editor* mTokenArea;
    QPlainTextEdit* mTokenWrap;
    bool mMirroring = false;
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
