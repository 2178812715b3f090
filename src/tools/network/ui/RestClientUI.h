/*
 * Declares a widget that turns its controls into a RestSpec and back: ApplySpec takes a request in
 * and CurrentSpec returns one. SendRequest and the private ResponseArrived form the two ends of an
 * exchange, with the RestReply handed in as an argument instead of being returned by the send. The
 * body text, header text and two flags are kept as members beside the widgets, so callers can read
 * the response state without going through an editor.
 */
#pragma once
// The REST client's view: the request line and toolbar, four request panes
// (headers, auth, body, options), the response panes and the bottom row.
#include "toolkit/KitView.h"
#include "tools/network/RestSender.h"
#include "tools/network/RestSpec.h"

// Forward declarations are enough here because these types appear only as pointers. A source file
// that calls into one of the widgets has to include its header itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class SegmentedButton;
namespace SyntaxArea {
class Editor;
}

class RestClientUI : public KitView {
    Q_OBJECT
public:
    explicit RestClientUI(QWidget* parent = nullptr);
    ~RestClientUI() override;

    // The getters return the view's own widget pointers, so a change made through one of them acts
    // on the live control.
    QComboBox* MethodMenu() const { return mMethodMenu; }
    QLineEdit* UrlField() const { return mUrlField; }
    QPushButton* SendButton() const { return mSendButton; }
    QPushButton* CopyCurlButton() const { return mCopyCurlButton; }
    QComboBox* HistoryMenu() const { return mHistoryMenu; }
    SegmentedButton* ReqTabs() const { return mReqTabs; }
    QLabel* TabHintLabel() const { return mTabHintLabel; }
    SyntaxArea::Editor* HeadersArea() const { return mHeadersArea; }
    SegmentedButton* AuthMenu() const { return mAuthMenu; }
    QLineEdit* AuthUserField() const { return mAuthUserField; }
    QLineEdit* AuthPassField() const { return mAuthPassField; }
    QLineEdit* AuthTokenField() const { return mAuthTokenField; }
    QComboBox* BodyTypeMenu() const { return mBodyTypeMenu; }
    SyntaxArea::Editor* BodyArea() const { return mBodyArea; }
    QCheckBox* FollowCheck() const { return mFollowCheck; }
    QCheckBox* VerifyCheck() const { return mVerifyCheck; }
    QLabel* TimeoutLabel() const { return mTimeoutLabel; }
    QLineEdit* TimeoutField() const { return mTimeoutField; }
    SegmentedButton* RespTabs() const { return mRespTabs; }
    QLabel* ResultLabel() const { return mResultLabel; }
    SyntaxArea::Editor* ResponseBodyArea() const { return mResponseBodyArea; }
    SyntaxArea::Editor* ResponseHeadersArea() const { return mResponseHeadersArea; }
    QPushButton* ViewerButton() const { return mViewerButton; }

    // Response state.
    QString BodyText() const { return mBodyText; }
    // Returned by value: a caller keeps the text it read even if the member is replaced later.
    // QString shares its data, so the copy is cheap.
    QString HeadersText() const { return mHeadersText; }
    bool IsJSONResponse() const { return mIsJSONResponse; }
    bool IsSending() const { return mIsSending; }
    RestSender* Connection() const { return mConnection; }

    // The request controls.
    void ApplySpec(const RestSpec& spec);
    // Const, so reading the request cannot reassign the view's members. The result is a separate
    // value that later edits in the controls do not reach.
    RestSpec CurrentSpec() const;
    void ApplyBodyLanguage();
    void ShowRequestTab(int index);
    void ShowAuthFields();
    // Static, so the test depends on the given text and not on the state of a view.
    static bool LooksLikeJSON(const QString& text);
    // Puts a whole body into the body editor; CurrentSpec sends it exactly
    // (CR and CR LF breaks included) until the editor's text changes.
    void SetBodyText(const QString& text);

    // History.
    void RefreshHistoryMenu();
    void RestoreHistory(int index);

    // Sending and the response.
    void SendRequest();
    void ClearResponse();
    void UpdateButtons();

    // The sample cURL command.
    static QString SampleCommand();

protected:
    void Event_Opening() override;
    void TextReceived(const QString& text) override;
    QString SampleRequested() override;
    void FileLoaded(const QString& text, const QString& file) override;
    void ClearRequested() override;

private:
    void ResponseArrived(const RestReply& reply);
    void CopyCurlButton_Pressed();
    void HistoryMenu_SelectionChanged();
    void RespTabs_Pressed(int index);
    void CopyButton_Pressed();
    void SaveButton_Pressed();
    void ViewerButton_Pressed();
    QString SelectedPaneText() const;
    void SetResult(const QString& text);

    // The widget pointers down to mViewerButton have no default value, so the constructor has to
    // assign them before a getter or handler uses them.
    QComboBox* mMethodMenu;
    QLineEdit* mUrlField;
    QPushButton* mSendButton;
    QPushButton* mCopyCurlButton;
    QComboBox* mHistoryMenu;
    SegmentedButton* mReqTabs;
    QLabel* mTabHintLabel;
    SyntaxArea::Editor* mHeadersArea;
    SegmentedButton* mAuthMenu;
    QLineEdit* mAuthUserField;
    QLineEdit* mAuthPassField;
    QLineEdit* mAuthTokenField;
    QComboBox* mBodyTypeMenu;
    SyntaxArea::Editor* mBodyArea;
    QCheckBox* mFollowCheck;
    QCheckBox* mVerifyCheck;
    QLabel* mTimeoutLabel;
    QLineEdit* mTimeoutField;
    SegmentedButton* mRespTabs;
    QLabel* mResultLabel;
    SyntaxArea::Editor* mResponseBodyArea;
    SyntaxArea::Editor* mResponseHeadersArea;
    QPushButton* mViewerButton;

    QString mBodyText;
    // This pointer has no default value either, unlike the flags below, which start as false.
    RestSender* mConnection;
    QString mHeadersText;
    bool mIsJSONResponse = false;
    bool mIsSending = false;
    bool mUpdatingMenu = false;
    QString mBodyAsSet; // the body as last put into the editor whole
    // Held by value, which is why RestSpec.h is included above instead of a forward declaration.
    RestSpec mApplied;  // the request as last put into the controls
};
