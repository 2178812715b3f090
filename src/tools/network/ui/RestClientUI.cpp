/*
 * Lets the user build an HTTP request, send it and read the reply. The controls hold the request:
 * ApplySpec writes a RestSpec into them for imports, history entries and clearing, and CurrentSpec
 * reads one back for sending and for cURL export. SendRequest starts mConnection and stores the
 * request in the history, and ResponseArrived takes the reply and keeps its text in mBodyText and
 * mHeadersText for Copy, Save and the viewer. mApplied and mBodyAsSet remember what was last put
 * in, so that CurrentSpec can tell untouched parts from edited ones.
 */
#include "tools/network/ui/RestClientUI.h"
#include "ui/SegmentedButton.h"
#include "app/Settings.h"
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include "tools/network/RestHistory.h"
#include "tools/network/RestResponse.h"
#include <QCheckBox>
#include <memory>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <limits>

using namespace ToolWidgets;

namespace {
const QString kHistoryKey = QStringLiteral("restHistory");

// The editor keeps CR line ends; the request model works with LF.
QString WithLineFeeds(QString text)
{
    // CRLF has to go first: with the lone CR replaced first, "a\r\nb" would become "a\n\nb", with
    // an extra empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString EditorText(const SyntaxArea::Editor* editor)
{
    return WithLineFeeds(editor->Text());
}

SyntaxArea::Editor* MakeEditor(QWidget* parent, const QString& name)
{
    auto* editor = new SyntaxArea::Editor(parent);
    editor->setObjectName(name);
    return editor;
}

// The methods the menu always lists; a request with another method gets a
// row of its own after them.
const QStringList& StandardMethods()
{
    // The order matters: ApplySpec uses row 0 for an empty method, and TextReceived moves from row
    // 0 to row 1 when it takes in a body.
    static const QStringList methods{QStringLiteral("GET"),    QStringLiteral("POST"), QStringLiteral("PUT"),
                                     QStringLiteral("PATCH"),  QStringLiteral("DELETE"), QStringLiteral("HEAD"),
                                     QStringLiteral("OPTIONS")};
    return methods;
}

// A menu row for a method: control characters shown as U+FFFD (sending
// refuses them anyway), a long method shortened.
QString MethodTitle(const QString& method)
{
    // A method of 24 characters is shown whole; one of 25 keeps its first 23 and gets an ellipsis,
    // 24 in all. This changes the title alone, since ApplySpec stores the real method as the row's
    // data.
    QString title = method.size() > 24 ? method.left(23) + QChar(0x2026) : method;
    for (QChar& c : title)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar(0xFFFD);
    // Blanks at an end are part of the method ("PUT " sends "PUT  /x"):
    // quoted, so the row shows them.
    if (!method.isEmpty() && (method.front().isSpace() || method.back().isSpace()))
        title = QChar(0x201C) + title + QChar(0x201D);
    return title;
}

QComboBox* MakeMenu(QWidget* parent, const QString& name, const QStringList& items)
{
    auto* menu = new QComboBox(parent);
    menu->setObjectName(name);
    menu->addItems(items);
    menu->setCurrentIndex(0);
    return menu;
}

} // namespace

RestClientUI::RestClientUI(QWidget* parent) : KitView(parent), mConnection(new RestSender(this))
{
    AddCard(QRect(4, 4, 736, 80));
    mMethodMenu = MakeMenu(Card1(), QStringLiteral("MethodMenu"), StandardMethods());
    mUrlField = MakeField(Card1(), QStringLiteral("UrlField"), QString());
    mUrlField->setPlaceholderText(QStringLiteral("https://api.example.com/items"));
    mSendButton = MakeButton(Card1(), QStringLiteral("SendButton"), QStringLiteral("Send"));
    AddInputRow({.card = Card1(), .top = 48});
    mCopyCurlButton = MakeButton(Card1(), QStringLiteral("CopyCurlButton"), QStringLiteral("Copy as cURL"));
    mHistoryMenu = MakeMenu(Card1(), QStringLiteral("HistoryMenu"), {QStringLiteral("History")});
    mReqTabs = MakeSegments(this, QStringLiteral("ReqTabs"),
                            {QStringLiteral("Headers"), QStringLiteral("Auth"), QStringLiteral("Body"),
                             QStringLiteral("Options")});
    mTabHintLabel = MakeStatusLine(this, QStringLiteral("TabHintLabel"));
    mHeadersArea = MakeEditor(this, QStringLiteral("HeadersArea"));
    mAuthMenu = MakeSegments(this, QStringLiteral("AuthMenu"),
                             {QStringLiteral("None"), QStringLiteral("Basic"), QStringLiteral("Bearer")});
    mAuthUserField = MakeField(this, QStringLiteral("AuthUserField"), QString());
    mAuthUserField->setPlaceholderText(QStringLiteral("Username"));
    mAuthPassField = MakeField(this, QStringLiteral("AuthPassField"), QString());
    mAuthPassField->setPlaceholderText(QStringLiteral("Password"));
    mAuthPassField->setEchoMode(QLineEdit::Password);
    mAuthTokenField = MakeField(this, QStringLiteral("AuthTokenField"), QString());
    mAuthTokenField->setPlaceholderText(QStringLiteral("Token"));
    // An address, user name, password or token of any length is kept whole:
    // a field's default limit would cut it and send the shortened value.
    for (QLineEdit* field : {mUrlField, mAuthUserField, mAuthPassField, mAuthTokenField})
        field->setMaxLength(std::numeric_limits<int>::max());
    mBodyTypeMenu = MakeMenu(this, QStringLiteral("BodyTypeMenu"),
                             {QStringLiteral("JSON"), QStringLiteral("Form (key=value lines)"), QStringLiteral("Text"),
                              QStringLiteral("None")});
    mBodyArea = MakeEditor(this, QStringLiteral("BodyArea"));
    mFollowCheck = MakeCheck(this, QStringLiteral("FollowCheck"), QStringLiteral("Follow redirects"), true);
    mVerifyCheck = MakeCheck(this, QStringLiteral("VerifyCheck"), QStringLiteral("Verify SSL certificates"), true);
    mTimeoutLabel = MakeLabel(this, QStringLiteral("TimeoutLabel"), QStringLiteral("Timeout (seconds)"));
    mTimeoutField = MakeField(this, QStringLiteral("TimeoutField"), QStringLiteral("30"));
    mRespTabs = MakeSegments(this, QStringLiteral("RespTabs"), {QStringLiteral("Body"), QStringLiteral("Headers")});
    mResultLabel = MakeStatusLine(this, QStringLiteral("ResultLabel"));
    mResponseBodyArea = MakeEditor(this, QStringLiteral("ResponseBodyArea"));
    mResponseHeadersArea = MakeEditor(this, QStringLiteral("ResponseHeadersArea"));
    mViewerButton = MakeButton(this, QStringLiteral("ViewerButton"), QStringLiteral("Open in JSON Viewer"));

    // The request tabs share one area, as do the two response panes: the headers editor and the
    // auth menu both start at (12, 130). Visibility decides which of them is seen, so a new
    // control here also needs its place in ShowRequestTab.
    Place({
        {mMethodMenu, QRect(12, 12, 92, 22)},
        {mUrlField, QRect(112, 12, 520, 22), TopWide},
        {mSendButton, QRect(640, 12, 92, 20), TopRight},
        {mCopyCurlButton, QRect(276, 48, 110, 20)},
        {mHistoryMenu, QRect(394, 47, 150, 22)},
        {mReqTabs, QRect(12, 96, 300, 24)},
        {mTabHintLabel, QRect(320, 98, 412, 20), TopWide},
        {mHeadersArea, QRect(12, 130, 720, 122), TopWide},
        {mAuthMenu, QRect(12, 130, 240, 24)},
        {mAuthUserField, QRect(12, 166, 240, 22)},
        {mAuthPassField, QRect(260, 166, 240, 22)},
        {mAuthTokenField, QRect(12, 166, 488, 22)},
        {mBodyTypeMenu, QRect(12, 130, 170, 22)},
        {mBodyArea, QRect(12, 160, 720, 92), TopWide},
        {mFollowCheck, QRect(12, 132, 200, 20)},
        {mVerifyCheck, QRect(12, 158, 240, 20)},
        {mTimeoutLabel, QRect(12, 190, 130, 20)},
        {mTimeoutField, QRect(150, 188, 60, 22)},
        {mRespTabs, QRect(12, 264, 160, 24)},
        {mResultLabel, QRect(184, 266, 548, 20), TopWide},
        {mResponseBodyArea, QRect(12, 296, 720, 400), Fill},
        {mResponseHeadersArea, QRect(12, 296, 720, 400), Fill},
    });
    AddCopyRow({.statusLeft = 350,
                .copyAction = [this] { CopyButton_Pressed(); },
                .saveAction = [this] { SaveButton_Pressed(); },
                .more = {{mViewerButton, 150}}});
    SetDefaultButton(mSendButton);
    SetTabChain({mMethodMenu, mUrlField, mSendButton, ClipboardButton(), SampleButton(), ClearButton(), mCopyCurlButton,
                 mHistoryMenu, mHeadersArea, mAuthUserField, mAuthPassField, mAuthTokenField, mBodyTypeMenu, mBodyArea,
                 mFollowCheck, mVerifyCheck, mTimeoutField, mResponseBodyArea, mResponseHeadersArea, CopyButton(),
                 SaveButton(), mViewerButton});

    // The view starts on the Headers tab with the response body showing, so what belongs to the
    // other tabs and to the second response pane is hidden.
    for (QWidget* hidden : std::initializer_list<QWidget*>{mAuthMenu, mAuthUserField, mAuthPassField, mAuthTokenField,
                                                           mBodyTypeMenu, mBodyArea, mFollowCheck, mVerifyCheck,
                                                           mTimeoutLabel, mTimeoutField, mResponseHeadersArea})
        hidden->setVisible(false);

    // The menus got their rows before this point, so filling them runs none of these handlers.
    connect(mSendButton, &QPushButton::clicked, this, [this] { SendRequest(); });
    connect(mCopyCurlButton, &QPushButton::clicked, this, [this] { CopyCurlButton_Pressed(); });
    connect(mHistoryMenu, &QComboBox::currentIndexChanged, this, [this](int) { HistoryMenu_SelectionChanged(); });
    connect(mReqTabs, &SegmentedButton::Pressed, this, [this](int index) { ShowRequestTab(index); });
    connect(mAuthMenu, &SegmentedButton::Pressed, this, [this](int) { ShowAuthFields(); });
    connect(mBodyTypeMenu, &QComboBox::currentIndexChanged, this, [this](int) { ApplyBodyLanguage(); });
    connect(mRespTabs, &SegmentedButton::Pressed, this, [this](int index) { RespTabs_Pressed(index); });
    connect(mViewerButton, &QPushButton::clicked, this, [this] { ViewerButton_Pressed(); });
    connect(mConnection, &RestSender::Finished, this, [this](const RestReply& reply) { ResponseArrived(reply); });
}

RestClientUI::~RestClientUI()
{
    // A request still running is cancelled before the view goes, because its reply would be
    // handled by ResponseArrived on this object.
    mConnection->Cancel();
}

void RestClientUI::Event_Opening()
{
    SetPrimaryInput(mUrlField);
    const QString font = MonospaceFontName();
    CodeEditors::Setup(mHeadersArea, QStringLiteral("text"), font, 12, true, false);
    CodeEditors::Setup(mBodyArea, QStringLiteral("json"), font, 12, true, false);
    CodeEditors::Setup(mResponseBodyArea, QStringLiteral("json"), font, 12, false, true);
    CodeEditors::Setup(mResponseHeadersArea, QStringLiteral("text"), font, 12, false, false);
    AcceptFileDrops(mBodyArea);
    mHeadersArea->SetText(QStringLiteral("Accept: application/json"));
    // Also writes the hint line for the first tab, which the constructor leaves without text.
    ShowRequestTab(0);
    RefreshHistoryMenu();
    UpdateButtons();
}

// ---------------------------------------------------------------------------
// Request controls

void RestClientUI::ApplySpec(const RestSpec& spec)
{
    // A method the menu does not list (PURGE, say, or "post": methods are
    // case-sensitive) gets a row of its own while this request is shown, so
    // Send, Copy as cURL and the history keep it as typed. The row stays
    // when another method is picked, until the next request.
    const int standard = int(StandardMethods().size());
    while (mMethodMenu->count() > standard)
        mMethodMenu->removeItem(mMethodMenu->count() - 1);
    // Exactly as given: "PUT " is a method of its own.
    const QString method = spec.Method;
    // A row of -1 means still looking. "PUT" ends at row 2 and an empty method takes row 0, GET,
    // without a search. "post" matches nothing, so it is added behind the seven standard rows and
    // becomes row 7.
    int row = method.isEmpty() ? 0 : -1;
    for (int i = 0; i < standard && row < 0; ++i)
        if (mMethodMenu->itemText(i) == method)
            row = i;
    if (row < 0) {
        mMethodMenu->addItem(MethodTitle(method), method);
        row = standard;
    }
    mMethodMenu->setCurrentIndex(row);
    mUrlField->setText(spec.Url);
    mHeadersArea->SetText(spec.Headers);
    // The auth kind is the segment's index: 0 for None, 1 for Basic, 2 for Bearer. ShowAuthFields
    // tests the same numbers, so the segments cannot be reordered on their own.
    mAuthMenu->SetSelectedSegmentIndex(int(spec.AuthKind));
    mAuthUserField->setText(spec.AuthUser);
    mAuthPassField->setText(spec.AuthPass);
    mAuthTokenField->setText(spec.AuthToken);
    // The body type is the menu row: 0 JSON, 1 form, 2 text, 3 none. A value outside that range is
    // moved to the nearest end, so 7 becomes 3 and -1 becomes 0.
    mBodyTypeMenu->setCurrentIndex(int(qBound(qint64(0), spec.BodyType, qint64(3))));
    SetBodyText(spec.Body);
    mFollowCheck->setChecked(spec.FollowRedirects);
    mVerifyCheck->setChecked(spec.VerifyCertificates);
    mTimeoutField->setText(QString::number(spec.TimeoutSeconds));
    // Later edits change the controls but not mApplied, which gives CurrentSpec the original
    // method and body type to compare with.
    mApplied = spec;
    // The menu signals just a change of row, so this is called outright instead of being left to
    // the signal.
    ApplyBodyLanguage();
    // The open tab stays open; the call is needed to show the fields that fit the new auth kind.
    ShowRequestTab(mReqTabs->SelectedSegmentIndex());
}

RestSpec RestClientUI::CurrentSpec() const
{
    RestSpec s;
    // An extra row holds its method as typed; its title may be shortened.
    const QVariant method = mMethodMenu->currentData();
    // The standard rows carry no data, so currentData is invalid for them and their title is the
    // method itself.
    s.Method = method.isValid() ? method.toString() : mMethodMenu->currentText();
    s.Url = mUrlField->text();
    s.Headers = EditorText(mHeadersArea);
    // With no segment selected the index is negative, which counts as None.
    s.AuthKind = qMax(0, mAuthMenu->SelectedSegmentIndex());
    s.AuthUser = mAuthUserField->text();
    s.AuthPass = mAuthPassField->text();
    s.AuthToken = mAuthTokenField->text();
    s.BodyType = mBodyTypeMenu->currentIndex();
    // A body put here whole (an import, say) goes out byte for byte while
    // the editor still holds it; the line breaks the user types are CR in
    // the editor and go out as LF.
    s.Body = mBodyArea->Text();
    // One edit converts the whole body, not just the edited line: "a\r\nb" with a "c" typed at its
    // end goes out as "a\nbc".
    if (s.Body != mBodyAsSet)
        s.Body = WithLineFeeds(std::move(s.Body));
    s.FollowRedirects = mFollowCheck->isChecked();
    s.VerifyCertificates = mVerifyCheck->isChecked();
    // Text that is not a number parses as 0 and gives 1 second, and 90 gives 60. The field is not
    // rewritten, so it can show another number than the one used.
    s.TimeoutSeconds = qBound(qint64(1), qint64(mTimeoutField->text().trimmed().toLongLong()), qint64(60));
    // What an import implies stays while the controls it depends on do:
    // the implied POST while the method is the one imported, cURL's data
    // (sent even empty, with the form type) while the body type is.
    s.ImpliedMethod = mApplied.ImpliedMethod && s.Method == mApplied.Method;
    s.CurlData = mApplied.CurlData && s.BodyType == mApplied.BodyType;
    return s;
}

void RestClientUI::ApplyBodyLanguage()
{
    const int row = mBodyTypeMenu->currentIndex();
    CodeEditors::SetLanguage(mBodyArea, row == 0 ? QStringLiteral("json") : QStringLiteral("text"));
    // With None the editor is disabled but keeps its text, so picking another type brings the same
    // body back into use.
    mBodyArea->setEnabled(row != 3);
}

void RestClientUI::ShowRequestTab(int index)
{
    mHeadersArea->setVisible(index == 0);
    mAuthMenu->setVisible(index == 1);
    mBodyTypeMenu->setVisible(index == 2);
    mBodyArea->setVisible(index == 2);
    for (QWidget* w : std::initializer_list<QWidget*>{mFollowCheck, mVerifyCheck, mTimeoutLabel, mTimeoutField})
        w->setVisible(index == 3);
    // This reads the selected segment, not the index passed in, so code that switches tabs must
    // select the segment first, as TextReceived and FileLoaded do.
    ShowAuthFields();
    switch (index) {
    case 0: mTabHintLabel->setText(QStringLiteral("One header per line as Name: value. Start a line with # to turn it off.")); break;
    case 1: mTabHintLabel->setText(QStringLiteral("Adds an Authorization header for you.")); break;
    case 2: mTabHintLabel->setText(QStringLiteral("Sent with POST, PUT, PATCH and DELETE.")); break;
    default: mTabHintLabel->setText(QString()); break;
    }
}

void RestClientUI::ShowAuthFields()
{
    const bool auth = mReqTabs->SelectedSegmentIndex() == 1;
    const int kind = mAuthMenu->SelectedSegmentIndex();
    // Basic needs two fields and Bearer one, and the token field lies over the other two, so the
    // kind decides which are seen. On the other request tabs all three are hidden.
    mAuthUserField->setVisible(auth && kind == 1);
    mAuthPassField->setVisible(auth && kind == 1);
    mAuthTokenField->setVisible(auth && kind == 2);
}

// Bodies set by code go through here so that mBodyAsSet matches what the editor was given. Calling
// SetText on mBodyArea directly would leave the old copy behind, and CurrentSpec would then take
// the new body for an edited one and change its line breaks.
void RestClientUI::SetBodyText(const QString& text)
{
    mBodyArea->SetText(text);
    mBodyAsSet = text;
}

bool RestClientUI::LooksLikeJSON(const QString& text)
{
    // A file saved with a byte order mark starts with U+FEFF, which
    // trimming leaves in place; the body itself keeps it.
    QStringView t(text);
    if (t.startsWith(QChar(0xFEFF)))
        t = t.mid(1);
    t = t.trimmed();
    // The first character decides and nothing is parsed: "[draft" counts as JSON, while a bare
    // number or a quoted string does not.
    return t.startsWith(QLatin1Char('{')) || t.startsWith(QLatin1Char('['));
}

// ---------------------------------------------------------------------------
// History

void RestClientUI::RefreshHistoryMenu()
{
    // Clearing and refilling the menu changes its current row, which would call
    // HistoryMenu_SelectionChanged. The flag makes that handler return at once.
    mUpdatingMenu = true;
    mHistoryMenu->clear();
    // Row 0 is the menu's title, so the saved request at position 0 sits in row 1.
    // HistoryMenu_SelectionChanged takes the 1 off again.
    mHistoryMenu->addItem(QStringLiteral("History"));
    const QList<RestSpec> saved = RestHistory::Load(Settings::GetString(kHistoryKey, QString()));
    for (const RestSpec& spec : saved)
        mHistoryMenu->addItem(RestHistory::MenuTitle(spec));
    // The clearing row comes after the saved requests, so it does not shift their positions, and
    // it is left out when there is nothing to clear.
    if (!saved.isEmpty())
        mHistoryMenu->addItem(QStringLiteral("Clear History"));
    mHistoryMenu->setCurrentIndex(0);
    mUpdatingMenu = false;
}

void RestClientUI::RestoreHistory(int index)
{
    // The stored list is read again here, so the index has to match the order the menu was filled
    // in. An index outside the list does nothing.
    const QList<RestSpec> saved = RestHistory::Load(Settings::GetString(kHistoryKey, QString()));
    if (index < 0 || index >= saved.size())
        return;
    ApplySpec(saved.at(index));
    ClearResponse();
    QStringList leftOut;
    // Called for the names it puts in leftOut, which the status line reports; the returned request
    // is not used, as the saved one has already been applied.
    RestHistory::Sanitized(saved.at(index), &leftOut);
    QString status = QStringLiteral("Restored from history (passwords and tokens are not saved).");
    if (!leftOut.isEmpty())
        status += QStringLiteral(" The values of ") + leftOut.join(QStringLiteral(", "))
            + QStringLiteral(" were left out.");
    SetStatus(status, false);
}

void RestClientUI::HistoryMenu_SelectionChanged()
{
    if (mUpdatingMenu)
        return;
    const int i = mHistoryMenu->currentIndex();
    // Row 0 is the title and -1 means no row, so neither stands for a request.
    if (i <= 0)
        return;
    if (mHistoryMenu->itemText(i).compare(QLatin1String("Clear History"), Qt::CaseInsensitive) == 0) {
        Settings::SetString(kHistoryKey, QString());
        Settings::Save();
        RefreshHistoryMenu();
        return;
    }
    RestoreHistory(i - 1);
    // Going back to the title row makes a second pick of the same entry a change again, so it can
    // be restored twice in a row. The flag keeps this step from running the handler again. After
    // clearing, RefreshHistoryMenu has already done the same.
    mUpdatingMenu = true;
    mHistoryMenu->setCurrentIndex(0);
    mUpdatingMenu = false;
}

// ---------------------------------------------------------------------------
// Sending and the response

void RestClientUI::SendRequest()
{
    // While a request runs the button reads Cancel, so pressing it ends that request and starts no
    // new one. The sending state is reset here without waiting for ResponseArrived.
    if (mIsSending) {
        mConnection->Cancel();
        mIsSending = false;
        SetResult(QStringLiteral("Cancelled"));
        UpdateButtons();
        return;
    }
    const RestSpec spec = CurrentSpec();
    if (spec.Url.trimmed().isEmpty()) {
        // The earlier response stays on screen in this case, whereas a request that Start refuses
        // clears it.
        SetStatus(QStringLiteral("Enter a URL first."), true);
        return;
    }
    // An empty string means the request has started; other text is the reason it was refused.
    const QString error = mConnection->Start(spec);
    if (!error.isEmpty()) {
        mIsSending = false;
        ClearResponse();
        SetResult(QStringLiteral("Failed"));
        SetStatus(QStringLiteral("Could not send that request: ") + error, true);
        return;
    }
    mIsSending = true;
    UpdateButtons();
    SetStatus(QString(), false);
    // Just the result line changes: the earlier response can still be read and copied until
    // ResponseArrived replaces or clears it.
    SetResult(QStringLiteral("Sending..."));
    // Stored after Start has accepted the request, so a refused one leaves the history as it was.
    // The menu is refilled afterwards because its rows must follow the stored list.
    Settings::SetString(kHistoryKey, RestHistory::Add(Settings::GetString(kHistoryKey, QString()), spec));
    Settings::Save();
    RefreshHistoryMenu();
}

void RestClientUI::ResponseArrived(const RestReply& reply)
{
    mIsSending = false;
    // This branch is for a reply with nothing to show. One that broke off midway has to come with
    // ok set to reach the partial branch below.
    if (!reply.ok) {
        ClearResponse();
        SetResult(QStringLiteral("Failed"));
        SetStatus(reply.error, true);
        return;
    }
    mHeadersText = RestResponse::HeaderLines(reply.headers);
    mResponseHeadersArea->SetText(mHeadersText);
    mBodyText = reply.shownText;
    mIsJSONResponse = reply.shownIsJson;
    CodeEditors::SetLanguage(mResponseBodyArea, mIsJSONResponse ? QStringLiteral("json") : QStringLiteral("text"));
    // The size given here is that of reply.body, while the editor, Copy and Save get shownText, so
    // the two can differ in length.
    const QString line = RestResponse::ResultLine(reply.status, reply.reason, reply.millis, reply.body.size(),
                                                  reply.certificateIgnored);
    QString status;
    bool statusIsError = false;
    if (reply.partial) {
        // Never a plain success: the result line says the transfer failed,
        // and the body shown is marked as the part that arrived.
        ShowStatus(mResultLabel, reply.transferError, true);
        status = QStringLiteral("Only part of the body arrived; what is shown is partial (") + line + QStringLiteral(").");
        statusIsError = true;
    } else {
        SetResult(line);
        status = reply.shownNote;
    }
    // Both mBodyText and mIsJSONResponse are set by now, so Copy, Save and the viewer work even
    // while a large body is still being made ready for the editor.
    UpdateButtons();
    if (mBodyText.size() < SyntaxArea::Editor::BulkReplaceUnits) {
        // A worker still preparing an earlier large body is stopped, or its text could replace
        // this one.
        Runner()->Cancel();
        mResponseBodyArea->SetText(mBodyText);
        if (!status.isEmpty())
            SetStatus(status, statusIsError);
        return;
    }
    // A large body is made ready for the editor on a worker; the status line
    // says "Working..." until it shows.
    Runner()->Start(
        [text = mBodyText](const BackgroundRunner::CancelFlag&) {
            // The worker holds its own string, so mBodyText may be replaced while it runs. The
            // result travels as a shared pointer, so passing it on copies a pointer and not the
            // prepared text.
            auto prepared = std::make_shared<SyntaxArea::PreparedText>();
            prepared->Prepare(QStringView(text));
            return prepared;
        },
        [this, status, statusIsError](const std::shared_ptr<SyntaxArea::PreparedText>& prepared) {
            mResponseBodyArea->SetPreparedText(*prepared);
            SetStatus(status, statusIsError);
        });
}

void RestClientUI::ClearResponse()
{
    // This comes first, or a large body still in preparation could turn up in the emptied editor.
    Runner()->Cancel();
    mResponseBodyArea->SetText(QString());
    mResponseHeadersArea->SetText(QString());
    mBodyText.clear();
    mHeadersText.clear();
    mIsJSONResponse = false;
    SetResult(QString());
    // Comes last because it reads the body text and the JSON flag cleared above.
    UpdateButtons();
}

// Works from mIsSending, mIsJSONResponse and mBodyText, so it has to be called after a change to
// one of them. Copy and Save depend on the body text whichever response pane is selected.
void RestClientUI::UpdateButtons()
{
    mSendButton->setText(mIsSending ? QStringLiteral("Cancel") : QStringLiteral("Send"));
    mViewerButton->setEnabled(mIsJSONResponse);
    CopyButton()->setEnabled(!mBodyText.isEmpty());
    SaveButton()->setEnabled(!mBodyText.isEmpty());
}

void RestClientUI::SetResult(const QString& text)
{
    // The result line is written without the error mark here; for a partial reply ResponseArrived
    // calls ShowStatus itself to set it.
    ShowStatus(mResultLabel, text, false);
}

// ---------------------------------------------------------------------------
// Handlers and view events

void RestClientUI::RespTabs_Pressed(int index)
{
    mResponseBodyArea->setVisible(index == 0);
    mResponseHeadersArea->setVisible(index == 1);
}

QString RestClientUI::SelectedPaneText() const
{
    // Taken from the stored strings and not from the editors, so the text is whole even before a
    // large body has reached its editor.
    return mRespTabs->SelectedSegmentIndex() == 1 ? mHeadersText : mBodyText;
}

void RestClientUI::CopyButton_Pressed()
{
    CopyText(SelectedPaneText());
    SetStatus(QStringLiteral("Copied."), false);
}

void RestClientUI::SaveButton_Pressed()
{
    SaveTextFile(SelectedPaneText(), mIsJSONResponse ? QStringLiteral("response.json") : QStringLiteral("response.txt"));
}

void RestClientUI::ViewerButton_Pressed()
{
    if (mBodyText.isEmpty())
        return;
    SendToTool(QStringLiteral("JSON Viewer"), mBodyText);
}

void RestClientUI::CopyCurlButton_Pressed()
{
    const RestSpec spec = CurrentSpec();
    // A line break in a header would add headers of its own to the command,
    // and a NUL would cut the body short: nothing is copied then.
    if (const QString problem = spec.CurlLineProblem(); !problem.isEmpty()) {
        SetStatus(QStringLiteral("Could not copy that request as cURL: ") + problem, true);
        return;
    }
    CopyText(spec.ToCurl());
    SetStatus(QStringLiteral("Copied as a cURL command."), false);
}

// Tries three readings in order: a cURL command is imported, a lone web address goes into the URL
// field, and other text becomes the body. Text that looks like cURL but gives no request from
// ParseCurl falls through to the later two.
void RestClientUI::TextReceived(const QString& text)
{
    const QString t = text.trimmed();
    if (RestSupport::LooksLikeCurl(t)) {
        RestSupport::CurlImportNotes notes;
        // The command as pasted but for white space before it: what Qt
        // counts as white space at its end (U+3000, say) is part of its
        // last word for the shell.
        qsizetype start = 0;
        while (start < text.size() && text.at(start).isSpace())
            ++start;
        if (const auto spec = RestSupport::ParseCurl(text.mid(start), &notes)) {
            // This check and the header check below come before ApplySpec, so a refused command
            // leaves the current request untouched.
            if (!notes.problem.isEmpty()) {
                SetStatus(QStringLiteral("Could not import the cURL command: ") + notes.problem, true);
                return;
            }
            // The headers editor turns a CR into a line break, which would
            // send the header cut short: such a command is refused whole.
            if (const QString problem = RestSupport::HeaderProblem(spec->Headers); !problem.isEmpty()) {
                SetStatus(QStringLiteral("Could not import the cURL command: ") + problem, true);
                return;
            }
            ApplySpec(*spec);
            QString status = QStringLiteral("Imported the cURL command. Press Send to run it.");
            if (const QString note = RestSupport::CurlImportNoteText(notes); !note.isEmpty())
                status += QLatin1Char(' ') + note;
            if (const QString note = RestSupport::CurlImportDifferenceText(notes); !note.isEmpty())
                status += QLatin1Char(' ') + note;
            // CurlData makes even an empty body count as one that was given. The line-break note
            // is the alternative to this one, since a body that is not sent needs no word about
            // its line breaks.
            if ((!spec->Body.isEmpty() || spec->CurlData) && !spec->SendsBody())
                status += QStringLiteral(" The body (-d) is not sent: the REST Client sends a body only with POST, "
                                         "PUT, PATCH and DELETE.");
            else if (spec->Body.contains(QLatin1Char('\r')))
                status += QStringLiteral(" The body's CR line breaks are sent as they are until you edit the body; "
                                         "an edited body's line breaks are sent as LF.");
            SetStatus(status, false);
            return;
        }
    }
    if ((t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
         || t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        && !t.contains(QLatin1Char(' ')) && !t.contains(QLatin1Char('\n'))) {
        // Just the address is replaced; the method, headers, auth and body stay, so a request can
        // be pointed at another address.
        mUrlField->setText(t);
        SetStatus(QString(), false);
        return;
    }
    SetBodyText(text);
    // Text that does not look like JSON gets row 2, Text, and not the form type.
    mBodyTypeMenu->setCurrentIndex(LooksLikeJSON(text) ? 0 : 2);
    ApplyBodyLanguage();
    mReqTabs->SetSelectedSegmentIndex(2);
    ShowRequestTab(2);
    // Row 0 is GET, which sends no body, so it becomes POST. Another method already picked is
    // kept.
    if (mMethodMenu->currentIndex() == 0)
        mMethodMenu->setCurrentIndex(1);
}

QString RestClientUI::SampleCommand()
{
    return QStringLiteral("curl -X POST https://jsonplaceholder.typicode.com/posts -H 'Content-Type: application/json' "
                          "-d '{\"title\": \"Gearloft\", \"body\": \"Hello from the REST client\", \"userId\": 1}'");
}

QString RestClientUI::SampleRequested()
{
    return SampleCommand();
}

// Unlike TextReceived, this takes the content as the body whatever it is, even a cURL command or
// an address, and leaves the method alone.
void RestClientUI::FileLoaded(const QString& text, const QString& file)
{
    SetBodyText(text);
    mBodyTypeMenu->setCurrentIndex(LooksLikeJSON(text) ? 0 : 2);
    ApplyBodyLanguage();
    mReqTabs->SetSelectedSegmentIndex(2);
    ShowRequestTab(2);
    SetStatus(QStringLiteral("Loaded ") + QFileInfo(file).fileName() + QStringLiteral(" as the request body."), false);
}

void RestClientUI::ClearRequested()
{
    // A default RestSpec resets the request controls in one step and removes an extra method row.
    // It also replaces mApplied, so the flags of an earlier import no longer count.
    ApplySpec(RestSpec());
    ClearResponse();
    SetStatus(QString(), false);
}
