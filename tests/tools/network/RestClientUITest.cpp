/*
 * Drives the REST client view through its own widgets: the tests paste commands, click buttons and
 * pick menu rows, then compare the status line, the history menu, the clipboard and the requests
 * that a RestTestServer in this process received. Most tests open their view with NewView, which
 * empties the stored history first, and send with SendAndWait, which returns once the request has
 * finished. The server answers on the test's own thread, so waits have to run the event loop. The
 * dialog service and the tool sender are process-wide, so tests that replace them put them back
 * before their locals go away.
 */
#include "FakeDialogs.h"
#include "RestTestServer.h"
#include "RunnerWait.h"
#include "ViewTestSupport.h"
#include "app/Dialogs.h"
#include "ui/SegmentedButton.h"
#include "app/Settings.h"
#include "editor/control/Editor.h"
#include "tools/network/ui/RestClientTool.h"
#include "tools/network/ui/RestClientUI.h"
#include "tools/network/ui/CurlToCodeTool.h"
#include "tools/network/ui/CurlToCodeUI.h"
#include "EventWait.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// Decodes the literal as UTF-8, which the expected texts with a middle dot, curly quotes or U+3000
// need: read as Latin-1, each of those characters would become several.
QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Maps each CR of the editor's text to one LF, so that "A: 1\rB: 2" compares equal to a literal
// written with \n. The mapping is one for one: a CR LF pair would come out as two line feeds and
// fail the comparison.
QString Raw(const SyntaxArea::Editor* editor)
{
    QString text = editor->Text();
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Installs the fake dialog service for the length of a scope. The destructor's body runs before
// the member is destroyed, so the service pointer is cleared while the fake still exists. Tests
// declare it ahead of the view, which is therefore destroyed first.
struct DialogScope {
    FakeDialogs fake;
    DialogScope() { Dialogs::SetService(&fake); }
    ~DialogScope() { Dialogs::SetService(nullptr); }
};

// Opens a view with an empty history. Callers declare the tool before the view, so it outlives the
// view that was opened on it.
std::unique_ptr<RestClientUI> NewView(RestClientTool& tool)
{
    // This has to come before the view opens: the tests count history rows from a menu that starts
    // with just its title row.
    Settings::SetString(QStringLiteral("restHistory"), QString());
    auto view = OpenView<RestClientUI>(tool);
    // QApplication::focusWidget() reports a widget of the active window, so the focus checks after
    // the sample import and after Clear depend on this.
    QApplication::setActiveWindow(view.get());
    return view;
}

// Presses Send and waits for the answer of that request.
void SendAndWait(RestClientUI* view)
{
    // The spy is connected before the click, so a request that finishes quickly cannot be missed.
    QSignalSpy finished(view->Connection(), &RestSender::Finished);
    QTest::mouseClick(view->SendButton(), Qt::LeftButton);
    // A refused request never starts, and waiting for it would just run into the timeout; the
    // status text in the message tells why it was refused. A failed ASSERT leaves this helper but
    // not the calling test, which is why callers check the size of server.requests before they
    // index it.
    ASSERT_TRUE(view->IsSending()) << view->StatusLabel()->text().toStdString();
    ASSERT_TRUE(WaitForNext(finished));
}
} // namespace

TEST(RestClientTool, Detect)
{
    RestClientTool tool;
    const struct { const char* text; qint64 score; } cases[] = {
        {"curl https://a.test", 95}, {"$ curl https://a.test", 95}, {"  CURL -X POST a.test", 95},
        {"https://a.test/x", 30}, {"HTTP://a.test", 30}, {"  https://a.test  \n", 30}, {"https://a.test\tx", 30},
        {"https://a.test\rx", 30}, {"https://a.test more", 0}, {"https://a.test\nhttps://b.test", 0},
        {"ftp://a.test", 0}, {"a.test", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tool.Detect(S(c.text)), c.score) << c.text;
    EXPECT_EQ(tool.ToolName(), S("REST Client"));
}

TEST(RestClientView, OpensWithTheHeadersPaneAndDefaults)
{
    RestClientTool tool;
    auto view = NewView(tool);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->HeadersArea()->isVisible());
    // The list's type is spelled out because the accessors return pointers to different widget
    // classes, from which a braced list could not deduce one element type.
    for (QWidget* w : std::initializer_list<QWidget*>{view->AuthMenu(), view->AuthUserField(), view->AuthPassField(),
                                                      view->AuthTokenField(), view->BodyTypeMenu(), view->BodyArea(),
                                                      view->FollowCheck(), view->VerifyCheck(), view->TimeoutLabel(),
                                                      view->TimeoutField(), view->ResponseHeadersArea()})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_TRUE(view->ResponseBodyArea()->isVisible());
    EXPECT_EQ(view->MethodMenu()->currentText(), S("GET"));
    EXPECT_EQ(view->BodyTypeMenu()->currentText(), S("JSON"));
    // Just the title row: "Clear History" appears together with the first entry, which is why one
    // sent request later makes the count 3 and not 2.
    EXPECT_EQ(view->HistoryMenu()->count(), 1);
    EXPECT_EQ(view->HistoryMenu()->currentText(), S("History"));
    EXPECT_EQ(view->ReqTabs()->SelectedSegmentIndex(), 0);
    EXPECT_EQ(view->AuthMenu()->SelectedSegmentIndex(), 0);
    EXPECT_EQ(view->RespTabs()->SelectedSegmentIndex(), 0);
    EXPECT_TRUE(view->FollowCheck()->isChecked());
    EXPECT_TRUE(view->VerifyCheck()->isChecked());
    EXPECT_EQ(view->TimeoutField()->text(), S("30"));
    EXPECT_EQ(Raw(view->HeadersArea()), S("Accept: application/json"));
    EXPECT_EQ(view->TabHintLabel()->text(), S("One header per line as Name: value. Start a line with # to turn it off."));
    EXPECT_EQ(view->SendButton()->text(), S("Send"));
    // With no response yet there is nothing to copy, save or hand on, so the three buttons start
    // disabled.
    EXPECT_FALSE(view->CopyButton()->isEnabled());
    EXPECT_FALSE(view->SaveButton()->isEnabled());
    EXPECT_FALSE(view->ViewerButton()->isEnabled());
    EXPECT_FALSE(view->CanOpenFile());
    EXPECT_EQ(view->DefaultButton(), view->SendButton());
    EXPECT_EQ(view->AuthPassField()->echoMode(), QLineEdit::Password);
    // Clicking a segment must not take the keyboard focus away from the field the user is typing
    // in.
    for (SegmentedButton* s : {view->ReqTabs(), view->AuthMenu(), view->RespTabs()})
        EXPECT_EQ(s->focusPolicy(), Qt::NoFocus);
}

TEST(RestClientView, FollowsTheAnchorsWhenResized)
{
    RestClientTool tool;
    auto view = NewView(tool);
    // The two sizes differ by 100 in width and 200 in height. As the amounts are unequal, a
    // control that follows the wrong edge shows up in the numbers.
    view->resize(744, 776);
    // Called directly, so that the geometry read next belongs to the new size and does not depend
    // on when a resize event is delivered.
    view->ArrangeControls();
    QHash<QWidget*, QRect> before;
    // The controls sit partly on the view and partly on its card, so the direct children of both
    // are recorded. A control missing here would be compared with an empty rectangle in delta and
    // fail.
    const QList<QWidget*> all = view->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)
                                + view->Card1()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* w : all)
        before.insert(w, w->geometry());
    view->resize(844, 976);
    view->ArrangeControls();
    // Gives the change as x, y, width, height. A control fixed to the top left yields {0, 0, 0,
    // 0}, one tied to the right edge {100, 0, 0, 0}, and one stretched between left and right {0,
    // 0, 100, 0}.
    auto delta = [&](QWidget* w) {
        const QRect a = before.value(w), b = w->geometry();
        return QList<int>{b.x() - a.x(), b.y() - a.y(), b.width() - a.width(), b.height() - a.height()};
    };
    EXPECT_EQ(delta(view->UrlField()), (QList<int>{0, 0, 100, 0}));
    EXPECT_EQ(delta(view->SendButton()), (QList<int>{100, 0, 0, 0}));
    EXPECT_EQ(delta(view->HeadersArea()), (QList<int>{0, 0, 100, 0}));
    EXPECT_EQ(delta(view->BodyArea()), (QList<int>{0, 0, 100, 0}));
    EXPECT_EQ(delta(view->ResultLabel()), (QList<int>{0, 0, 100, 0}));
    // The two response areas take up the whole extra height: the body goes from 720 by 400 to 820
    // by 600. What lies below them moves down by 200 without growing.
    EXPECT_EQ(delta(view->ResponseBodyArea()), (QList<int>{0, 0, 100, 200}));
    EXPECT_EQ(delta(view->ResponseHeadersArea()), (QList<int>{0, 0, 100, 200}));
    EXPECT_EQ(delta(view->CopyButton()), (QList<int>{0, 200, 0, 0}));
    EXPECT_EQ(delta(view->ViewerButton()), (QList<int>{0, 200, 0, 0}));
    EXPECT_EQ(delta(view->StatusLabel()), (QList<int>{0, 200, 100, 0}));
    for (QWidget* w : std::initializer_list<QWidget*>{view->ReqTabs(), view->MethodMenu(), view->HistoryMenu(),
                                                      view->TimeoutField(), view->RespTabs()})
        EXPECT_EQ(delta(w), (QList<int>{0, 0, 0, 0})) << w->objectName().toStdString();
    // Differences alone would miss a shift that is the same at both sizes, so two positions are
    // pinned absolutely. The geometry is relative to the parent, so this field lies at (112, 12)
    // in the view.
    EXPECT_EQ(before.value(view->UrlField()), QRect(108, 8, 520, 22)); // on the card at (4, 4)
    // The area keeps 12 pixels free on both sides: 12 + 720 + 12 is the view's width of 744.
    EXPECT_EQ(before.value(view->ResponseBodyArea()), QRect(12, 296, 720, 400));
}

TEST(RestClientView, PanesFieldsAndHints)
{
    RestClientTool tool;
    auto view = NewView(tool);
    // Each row gives the request tab, the authorization segment, the controls that must then be
    // visible and the hint. The auth column is clicked on tab 1 alone; in the other rows it
    // restates the segment left over from before and serves the failure message.
    const struct { int tab; int auth; std::initializer_list<const char*> shown; const char* hint; } cases[] = {
        {1, 0, {"AuthMenu"}, "Adds an Authorization header for you."},
        {1, 1, {"AuthMenu", "AuthUserField", "AuthPassField"}, "Adds an Authorization header for you."},
        {1, 2, {"AuthMenu", "AuthTokenField"}, "Adds an Authorization header for you."},
        {2, 2, {"BodyTypeMenu", "BodyArea"}, "Sent with POST, PUT, PATCH and DELETE."},
        {3, 1, {"FollowCheck", "VerifyCheck", "TimeoutLabel", "TimeoutField"}, ""},
        {0, 1, {"HeadersArea"}, "One header per line as Name: value. Start a line with # to turn it off."},
    };
    // The whole set is checked in every case, so a control that wrongly stays visible fails as
    // well as a missing one. The lists are compared in order, so the names in a row must follow
    // the order used here.
    const QStringList paneControls{S("HeadersArea"), S("AuthMenu"), S("AuthUserField"), S("AuthPassField"),
                                   S("AuthTokenField"), S("BodyTypeMenu"), S("BodyArea"), S("FollowCheck"),
                                   S("VerifyCheck"), S("TimeoutLabel"), S("TimeoutField")};
    for (const auto& c : cases) {
        QTest::mouseClick(view->ReqTabs()->Segment(c.tab), Qt::LeftButton);
        // The authorization segments are visible on tab 1 alone, so their click has to follow the
        // click on the tab.
        if (c.tab == 1)
            QTest::mouseClick(view->AuthMenu()->Segment(c.auth), Qt::LeftButton);
        QStringList shown;
        for (const QString& name : paneControls)
            if (view->findChild<QWidget*>(name)->isVisible())
                shown << name;
        QStringList expected;
        for (const char* name : c.shown)
            expected << S(name);
        EXPECT_EQ(shown, expected) << c.tab << " " << c.auth;
        EXPECT_EQ(view->TabHintLabel()->text(), S(c.hint));
    }
    // Body type 3 switches the editor off; going back to another type has to make it usable again.
    view->BodyTypeMenu()->setCurrentIndex(3);
    EXPECT_FALSE(view->BodyArea()->isEnabled());
    view->BodyTypeMenu()->setCurrentIndex(1);
    EXPECT_TRUE(view->BodyArea()->isEnabled());
}

TEST(RestClientView, AppliesAndReadsRequests)
{
    RestClientTool tool;
    auto view = NewView(tool);
    RestSpec spec;
    spec.Method = S("patch");
    // The blanks around the address must survive: the comparison of back with spec below fails if
    // the controls trim it.
    spec.Url = S(" a.test/x ");
    spec.Headers = S("A: 1\nB: 2");
    spec.AuthKind = 2;
    spec.AuthToken = S("tok");
    spec.BodyType = 2;
    spec.Body = S("line 1\nline 2");
    spec.FollowRedirects = false;
    spec.VerifyCertificates = false;
    spec.TimeoutSeconds = 12;
    view->ApplySpec(spec);
    RestSpec back = view->CurrentSpec();
    // "patch" is not the listed row that differs from it in letter case, so it gets a row of its
    // own: seven listed methods plus this one make 8.
    EXPECT_EQ(view->MethodMenu()->currentText(), S("patch"));
    EXPECT_EQ(view->MethodMenu()->count(), 8);
    EXPECT_TRUE(back == spec);
    EXPECT_EQ(view->ReqTabs()->SelectedSegmentIndex(), 0);

    // A method the menu does not list gets a row of its own while the request is shown.
    spec.Method = S("TRACE");
    // The extra row is reused or replaced, not added to: after "patch" and then "TRACE" the menu
    // still has 8 rows.
    view->ApplySpec(spec);
    EXPECT_EQ(view->MethodMenu()->currentText(), S("TRACE"));
    EXPECT_EQ(view->MethodMenu()->count(), 8);
    EXPECT_EQ(view->CurrentSpec().Method, S("TRACE"));
    // Blanks are part of a method, as cURL's -X sends them: shown quoted.
    spec.Method = S(" ");
    view->ApplySpec(spec);
    // The quotes are for display and make the blank visible; CurrentSpec returns the bare method
    // without them.
    EXPECT_EQ(view->MethodMenu()->currentText(), S("\u201c \u201d"));
    EXPECT_EQ(view->MethodMenu()->count(), 8);
    EXPECT_EQ(view->CurrentSpec().Method, S(" "));
    spec.Method = S("PUT ");
    view->ApplySpec(spec);
    EXPECT_EQ(view->MethodMenu()->currentText(), S("\u201cPUT \u201d"));
    EXPECT_EQ(view->CurrentSpec().Method, S("PUT "));
    spec.Method = QString();
    // An empty method falls back to GET, which is listed, so the extra row goes and the count
    // returns to 7.
    view->ApplySpec(spec);
    EXPECT_EQ(view->MethodMenu()->currentText(), S("GET"));
    EXPECT_EQ(view->MethodMenu()->count(), 7);
    // The field takes free text, and CurrentSpec limits it to 1 to 60 seconds: "75" becomes 60,
    // "0" becomes 1, and text that is no number also gives 1. Blanks around a number are ignored.
    for (const auto& [typed, seconds] : {std::pair{"0", 1}, {"75", 60}, {"abc", 1}, {" 7 ", 7}}) {
        view->TimeoutField()->setText(S(typed));
        EXPECT_EQ(view->CurrentSpec().TimeoutSeconds, seconds) << typed;
    }
}

TEST(RestClientView, ClassifiesReceivedText)
{
    RestClientTool tool;
    auto view = NewView(tool);

    // A lone address goes to the address field, trimmed but with its letter case kept. It changes
    // neither the method nor the status line.
    view->ReceiveText(S("  HTTPS://Api.Test/v1  \n"));
    EXPECT_EQ(view->UrlField()->text(), S("HTTPS://Api.Test/v1"));
    EXPECT_EQ(view->MethodMenu()->currentText(), S("GET"));
    EXPECT_TRUE(view->StatusLabel()->text().isEmpty());

    // An address with words after it is ordinary text and becomes the body. The view switches to
    // the body pane and to type 2, and GET turns into POST because a body is not sent with GET.
    view->ReceiveText(S("https://a.test/x more words"));
    EXPECT_EQ(Raw(view->BodyArea()), S("https://a.test/x more words"));
    EXPECT_EQ(view->BodyTypeMenu()->currentIndex(), 2);
    EXPECT_EQ(view->ReqTabs()->SelectedSegmentIndex(), 2);
    EXPECT_TRUE(view->BodyArea()->isVisible());
    EXPECT_EQ(view->MethodMenu()->currentText(), S("POST"));

    // Row 2 is PUT, a method that sends a body, so receiving a body must leave it alone. JSON is
    // recognised despite the blanks around it, and the blanks stay in the body.
    view->MethodMenu()->setCurrentIndex(2);
    view->ReceiveText(S(" {\"a\": 1} "));
    EXPECT_EQ(Raw(view->BodyArea()), S(" {\"a\": 1} "));
    EXPECT_EQ(view->BodyTypeMenu()->currentIndex(), 0);
    EXPECT_EQ(view->MethodMenu()->currentText(), S("PUT"));

    // Back to GET, so that the switch to POST can be seen again. Text of nothing but white space
    // still counts as a body and is not dropped.
    view->MethodMenu()->setCurrentIndex(0);
    view->ReceiveText(S("  \n "));
    EXPECT_EQ(Raw(view->BodyArea()), S("  \n "));
    EXPECT_EQ(view->BodyTypeMenu()->currentIndex(), 2);
    EXPECT_EQ(view->MethodMenu()->currentText(), S("POST"));

    // An import replaces the whole request: the body text received before has set POST, and the
    // command's DELETE takes its place.
    view->ReceiveText(S("$ curl -X DELETE https://a.test/items/7 -H 'X-A: b' -u ann:pw"));
    EXPECT_EQ(view->MethodMenu()->currentText(), S("DELETE"));
    EXPECT_EQ(view->UrlField()->text(), S("https://a.test/items/7"));
    EXPECT_EQ(Raw(view->HeadersArea()), S("X-A: b"));
    EXPECT_EQ(view->AuthMenu()->SelectedSegmentIndex(), 1);
    EXPECT_EQ(view->AuthPassField()->text(), S("pw"));
    // cURL follows redirects only when told to with -L, so a command without it clears the check
    // that is on by default.
    EXPECT_FALSE(view->FollowCheck()->isChecked());
    EXPECT_EQ(view->StatusLabel()->text(), S("Imported the cURL command. Press Send to run it."));
    EXPECT_FALSE(view->IsSending());

    // Multipart form fields have no place in the request: the import says so.
    view->ReceiveText(S("curl -F 'name=Ada' -F 'age=36' https://a.test/form"));
    // No -X is given: as in cURL, the form fields alone make the request a POST, even though the
    // fields themselves are not taken over.
    EXPECT_EQ(view->MethodMenu()->currentText(), S("POST"));
    EXPECT_EQ(view->StatusLabel()->text(),
              S("Imported the cURL command. Press Send to run it. "
                "The form fields (-F) were left out: multipart bodies are not supported."));
}

TEST(RestClientView, SampleImportsAndCopyAsCurl)
{
    RestClientTool tool;
    auto view = NewView(tool);
    QTest::mouseClick(view->SampleButton(), Qt::LeftButton);
    // The sample goes the same way as a pasted command, so it leaves the same status text. It is
    // imported but not sent.
    EXPECT_EQ(view->StatusLabel()->text(), S("Imported the cURL command. Press Send to run it."));
    EXPECT_EQ(view->MethodMenu()->currentText(), S("POST"));
    EXPECT_TRUE(view->UrlField()->text().endsWith(S("/posts")));
    EXPECT_EQ(Raw(view->HeadersArea()), S("Content-Type: application/json"));
    EXPECT_EQ(Raw(view->BodyArea()), S("{\"title\": \"Gearloft\", \"body\": \"Hello from the REST client\", \"userId\": 1}"));
    EXPECT_EQ(view->BodyTypeMenu()->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), view->UrlField());

    QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), S("Copied as a cURL command."));
    const QString curl = QApplication::clipboard()->text();
    // The clipboard must match what the controls hold now, which ties the button to CurrentSpec
    // and not to the command that was imported.
    EXPECT_EQ(curl, view->CurrentSpec().ToCurl());
    EXPECT_TRUE(curl.startsWith(S("curl \\\n  -X POST \\\n")));
}

// A Bearer token with a line break is refused by Copy as cURL with the
// words Send uses, and the clipboard keeps what it held.
TEST(RestClientView, CopyAsCurlRefusesALineBreakInTheToken)
{
    RestClientTool tool;
    auto view = NewView(tool);
    // The doubled backslash puts the two characters \n into the command, and the $'...' quoting
    // turns them into a real line feed. The ASSERT that follows makes sure the token holds one,
    // since the refusals below would prove nothing without it.
    view->ReceiveText(S("curl https://a.test --oauth2-bearer $'abc\\nX-Evil: 1'"));
    ASSERT_EQ(view->CurrentSpec().AuthToken, S("abc\nX-Evil: 1"));
    // A known text on the clipboard shows afterwards that the refused copy wrote nothing.
    QApplication::clipboard()->setText(S("before"));
    QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
    // One reason serves both checks, so copying and sending can differ in their opening words but
    // not in the explanation.
    const QString reason = S("the Bearer token holds a line break or NUL character, which cannot be sent.");
    EXPECT_EQ(view->StatusLabel()->text(), S("Could not copy that request as cURL: ") + reason);
    EXPECT_EQ(QApplication::clipboard()->text(), S("before"));
    QTest::mouseClick(view->SendButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), S("Could not send that request: ") + reason);
}

TEST(RestClientView, SendsShowsAndHandsOnTheResponse)
{
    DialogScope dialogs;
    RestTestServer server([](const SeenRequest& r) {
        if (r.target == "/missing")
            return RestTestServer::Answer(404, "Not Found", "nothing here", {{"Content-Type", "text/plain"}});
        // The length is given because the data contains a NUL, at which a plain char pointer would
        // end: 0x89, P, N, G, 0 and 1 are 6 bytes, the number shown later for this response.
        if (r.target == "/bin")
            return RestTestServer::Answer(200, "OK", QByteArray("\x89PNG\0\x01", 6));
        // Echoing the method in X-Request lets the test check that the headers shown belong to
        // this very request.
        return RestTestServer::Answer(200, "OK", "{\"id\":7,\"tags\":[\"a\",\"b\"]}",
                                      {{"Content-Type", "application/json"}, {"X-Request", r.method}});
    });
    RestClientTool tool;
    auto view = NewView(tool);
    QStringList handed;
    // Records tool name and text as two entries in a row, so one hand-over leaves exactly two
    // strings in the list.
    ToolView::SetToolSender([&](const QString& name, const QString& text) { handed << name << text; });

    view->UrlField()->setText(server.Base() + S("/items"));
    view->MethodMenu()->setCurrentIndex(1);
    view->BodyArea()->SetText(S("{\"name\": \"x\"}"));
    view->AuthMenu()->SetSelectedSegmentIndex(1);
    view->AuthUserField()->setText(S("ann"));
    view->AuthPassField()->setText(S("s3cret"));
    SendAndWait(view.get());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests[0].method, "POST");
    EXPECT_EQ(server.requests[0].body, "{\"name\": \"x\"}");
    EXPECT_EQ(server.requests[0].Header("Accept"), "application/json");
    // The headers pane holds just the default Accept line; this header comes from the body type,
    // which is JSON.
    EXPECT_EQ(server.requests[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(server.requests[0].Header("Authorization"), "Basic " + QByteArray("ann:s3cret").toBase64());

    EXPECT_FALSE(view->IsSending());
    EXPECT_EQ(view->SendButton()->text(), S("Send"));
    // The body is shown indented although the server sent it on one line, and BodyText returns
    // this indented form. Copy and the viewer hand on the same text.
    EXPECT_EQ(view->BodyText(), S("{\n  \"id\": 7,\n  \"tags\": [\n    \"a\",\n    \"b\"\n  ]\n}"));
    EXPECT_EQ(Raw(view->ResponseBodyArea()), view->BodyText());
    EXPECT_TRUE(view->IsJSONResponse());
    EXPECT_TRUE(view->HeadersText().contains(S("X-Request: POST")));
    EXPECT_EQ(Raw(view->ResponseHeadersArea()), view->HeadersText());
    // The size counts the bytes received, 25 for the compact JSON, and not the longer indented
    // text. The time varies from run to run and is matched as digits.
    const QRegularExpression result(S("^200 OK · \\d+ ms · 25 B$"));
    EXPECT_TRUE(result.match(view->ResultLabel()->text()).hasMatch()) << view->ResultLabel()->text().toStdString();
    EXPECT_TRUE(view->StatusLabel()->text().isEmpty());
    EXPECT_TRUE(view->CopyButton()->isEnabled() && view->SaveButton()->isEnabled() && view->ViewerButton()->isEnabled());

    // The history holds the request, without the password.
    ASSERT_EQ(view->HistoryMenu()->count(), 3);
    // Three rows: the title at 0, the new entry at 1 and "Clear History" last. The entry's text is
    // the method, two blanks and the address.
    EXPECT_EQ(view->HistoryMenu()->itemText(1), S("POST  ") + server.Base() + S("/items"));
    EXPECT_EQ(view->HistoryMenu()->itemText(2), S("Clear History"));
    EXPECT_EQ(view->HistoryMenu()->currentIndex(), 0);
    EXPECT_FALSE(Settings::GetString(S("restHistory"), QString()).contains(S("s3cret")));
    // Searching the settings file itself would also find the password under another key, which the
    // look at restHistory cannot.
    QFile settingsFile(Settings::SettingsFile());
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settingsFile.readAll().contains("s3cret"));

    // Copy and Save follow the response tab; the viewer always gets the body.
    QTest::mouseClick(view->RespTabs()->Segment(1), Qt::LeftButton);
    // Choosing the headers segment hides the body area; Copy and Save below act on whichever of
    // the two is showing.
    EXPECT_TRUE(view->ResponseHeadersArea()->isVisible());
    EXPECT_FALSE(view->ResponseBodyArea()->isVisible());
    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), view->HeadersText());
    EXPECT_EQ(view->StatusLabel()->text(), S("Copied."));
    QTemporaryDir dir;
    // The fake dialog answers with this path and keeps the file name it was offered in suggested.
    dialogs.fake.saveFile = dir.filePath(S("saved.txt"));
    QTest::mouseClick(view->SaveButton(), Qt::LeftButton);
    // The suggested name follows the type of the response, so it stays response.json even while
    // the headers are being saved.
    EXPECT_EQ(dialogs.fake.suggested, S("response.json"));
    QFile saved(dialogs.fake.saveFile);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()), view->HeadersText());
    QTest::mouseClick(view->ViewerButton(), Qt::LeftButton);
    // The headers tab is still selected here, which proves that the viewer gets the body whatever
    // tab is showing.
    EXPECT_EQ(handed, (QStringList{S("JSON Viewer"), view->BodyText()}));
    QTest::mouseClick(view->RespTabs()->Segment(0), Qt::LeftButton);
    QTest::mouseClick(view->CopyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), view->BodyText());

    // An error status is a response too; a binary body is not shown.
    view->MethodMenu()->setCurrentIndex(0);
    // The body and the authorization from the first request are still in the controls; the method
    // is back to GET, so this request goes out without a body.
    view->UrlField()->setText(server.Base() + S("/missing"));
    SendAndWait(view.get());
    EXPECT_EQ(view->BodyText(), S("nothing here"));
    EXPECT_FALSE(view->IsJSONResponse());
    EXPECT_FALSE(view->ViewerButton()->isEnabled());
    EXPECT_TRUE(view->ResultLabel()->text().startsWith(S("404 Not Found · ")));
    // No file is to be written this time. The click is made for the suggested name alone, which
    // for text/plain is response.txt.
    dialogs.fake.saveFile.clear();
    QTest::mouseClick(view->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(dialogs.fake.suggested, S("response.txt"));
    view->UrlField()->setText(server.Base() + S("/bin"));
    SendAndWait(view.get());
    // The NUL and the byte 0x89 do not reach the text area: a note with the size stands in for the
    // body.
    EXPECT_EQ(view->BodyText(), S("(Binary response, 6 B. Not shown.)"));
    // Title, three requests and "Clear History": the 404 answer and the binary one were recorded
    // like the first.
    EXPECT_EQ(view->HistoryMenu()->count(), 5);
    // The sender holds a reference to the local list handed, so it must be taken out before the
    // test returns.
    ToolView::SetToolSender({});
}

TEST(RestClientView, RefusesCancelsAndFails)
{
    // The handler returns no answer bytes, which leaves the request open for the Cancel step
    // below.
    RestTestServer silent([](const SeenRequest&) { return QByteArray(); });
    RestClientTool tool;
    auto view = NewView(tool);
    // An address of blanks counts as empty. The request is refused before it starts and leaves no
    // row in the history, so the count stays at 1.
    view->UrlField()->setText(S("   "));
    QTest::mouseClick(view->SendButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), S("Enter a URL first."));
    EXPECT_EQ(TextColor(view->StatusLabel()), QColor(220, 60, 50));
    EXPECT_FALSE(view->IsSending());
    EXPECT_EQ(view->HistoryMenu()->count(), 1);

    view->UrlField()->setText(S("ftp://a.test/file"));
    QTest::mouseClick(view->SendButton(), Qt::LeftButton);
    // A refused address shows up in two places: the result label says that it failed and the
    // status line gives the reason.
    EXPECT_EQ(view->ResultLabel()->text(), S("Failed"));
    EXPECT_EQ(view->StatusLabel()->text(), S("Could not send that request: only http and https addresses can be sent."));

    view->UrlField()->setText(silent.Base() + S("/wait"));
    // The spy is in place before the click. Waiting for this signal makes sure that the request
    // has reached the server, so the second click cancels one that is really under way.
    QSignalSpy seen(&silent, &RestTestServer::RequestSeen);
    QTest::mouseClick(view->SendButton(), Qt::LeftButton);
    // The same button sends and cancels, and its text tells which. Starting a request also clears
    // the error left in the status line by the refused one.
    EXPECT_EQ(view->SendButton()->text(), S("Cancel"));
    EXPECT_EQ(view->ResultLabel()->text(), S("Sending..."));
    EXPECT_TRUE(view->StatusLabel()->text().isEmpty());
    ASSERT_TRUE(WaitForNext(seen));
    // Cancelling takes effect within the click: the checks that follow do not wait for a signal.
    QTest::mouseClick(view->SendButton(), Qt::LeftButton);
    EXPECT_FALSE(view->IsSending());
    EXPECT_EQ(view->SendButton()->text(), S("Send"));
    EXPECT_EQ(view->ResultLabel()->text(), S("Cancelled"));

    // A port nobody listens on.
    quint16 closedPort;
    {
        // Port 0 lets the system choose a free port. The probe closes at the end of the block, so
        // the number is known but nothing listens there when the request goes out.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    view->UrlField()->setText(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    // Unlike the refused ftp address, this request does start and then fails, so SendAndWait gets
    // both the sending state and the finished signal.
    SendAndWait(view.get());
    EXPECT_EQ(view->ResultLabel()->text(), S("Failed"));
    EXPECT_TRUE(view->StatusLabel()->text().startsWith(S("The request failed: ")));
    EXPECT_TRUE(view->BodyText().isEmpty());
}

TEST(RestClientView, HistoryRestoreAndClear)
{
    RestTestServer server;
    RestClientTool tool;
    auto view = NewView(tool);
    // The segment and the token are set again in each round, so both entries are sent with a
    // Bearer token that the history must not keep.
    for (const char* path : {"/one", "/two"}) {
        view->UrlField()->setText(server.Base() + S(path));
        view->AuthMenu()->SetSelectedSegmentIndex(2);
        view->AuthTokenField()->setText(S("tok"));
        SendAndWait(view.get());
    }
    // Title, two entries and "Clear History". The newest entry comes first, so "/two" is row 1 and
    // "/one" is row 2.
    ASSERT_EQ(view->HistoryMenu()->count(), 4);
    EXPECT_TRUE(view->HistoryMenu()->itemText(1).endsWith(S("/two")));

    // Row 0 is the title and not an entry; selecting it must leave the request as it is.
    view->HistoryMenu()->setCurrentIndex(0);
    EXPECT_EQ(view->UrlField()->text(), server.Base() + S("/two"));
    view->HistoryMenu()->setCurrentIndex(2);
    EXPECT_EQ(view->UrlField()->text(), server.Base() + S("/one"));
    // The kind of authorization is restored while the token is emptied. The old "tok" may not stay
    // behind, or it would look like part of the restored request.
    EXPECT_EQ(view->AuthMenu()->SelectedSegmentIndex(), 2);
    EXPECT_TRUE(view->AuthTokenField()->text().isEmpty());
    // The response on show belonged to "/two", so restoring another request removes it.
    EXPECT_TRUE(view->BodyText().isEmpty());
    EXPECT_TRUE(view->ResultLabel()->text().isEmpty());
    EXPECT_EQ(view->StatusLabel()->text(), S("Restored from history (passwords and tokens are not saved)."));
    // The menu returns to its title, so the same entry can be picked again: a combo box reports no
    // change when its current row is chosen once more.
    EXPECT_EQ(view->HistoryMenu()->currentIndex(), 0);

    // Emptied by hand, so that the last check can show that clearing the history writes no status
    // of its own.
    view->StatusLabel()->clear();
    // With two entries the "Clear History" row is at index 3.
    view->HistoryMenu()->setCurrentIndex(3);
    EXPECT_EQ(view->HistoryMenu()->count(), 1);
    EXPECT_EQ(view->HistoryMenu()->currentText(), S("History"));
    // With "x" as the fallback, an empty result means that the key is stored as empty and is not
    // merely missing.
    EXPECT_TRUE(Settings::GetString(S("restHistory"), S("x")).isEmpty());
    EXPECT_EQ(view->UrlField()->text(), server.Base() + S("/one"));
    EXPECT_TRUE(view->StatusLabel()->text().isEmpty());
}

// An imported method that the menu does not list is shown, sent, copied and
// kept in the history as it was written; the next request takes its row away.
TEST(RestClientView, KeepsAnImportedMethodTheMenuDoesNotList)
{
    RestTestServer server;
    RestClientTool tool;
    auto view = NewView(tool);
    QComboBox* menu = view->MethodMenu();
    // The single quotes belong to the command: they keep the ? of the address from being read by a
    // shell.
    const QString command = S("curl -X PURGE '") + server.Base() + S("/cache/item?id=1'");
    view->ReceiveText(command);
    EXPECT_EQ(view->StatusLabel()->text(), S("Imported the cURL command. Press Send to run it."));
    EXPECT_EQ(menu->currentText(), S("PURGE"));
    EXPECT_EQ(menu->count(), 8);
    EXPECT_EQ(view->CurrentSpec().Method, S("PURGE"));

    QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(S("curl \\\n  -X PURGE \\\n")))
        << QApplication::clipboard()->text().toStdString();

    SendAndWait(view.get());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().method, QByteArray("PURGE"));
    EXPECT_EQ(server.requests.first().target, QByteArray("/cache/item?id=1"));
    ASSERT_EQ(view->HistoryMenu()->count(), 3);
    EXPECT_TRUE(view->HistoryMenu()->itemText(1).startsWith(S("PURGE  "))) << view->HistoryMenu()->itemText(1).toStdString();

    // Picking a listed method keeps the row to come back to; the next request takes it away.
    menu->setCurrentIndex(1);
    // The request follows the selected row. The PURGE row stays in the menu, so the count is still
    // 8.
    EXPECT_EQ(view->CurrentSpec().Method, S("POST"));
    EXPECT_EQ(menu->count(), 8);
    // Clear starts a new request: the method returns to GET, and the extra row goes with it.
    QTest::mouseClick(view->ClearButton(), Qt::LeftButton);
    EXPECT_EQ(menu->currentText(), S("GET"));
    EXPECT_EQ(menu->count(), 7);

    // The entry outlived Clear, and restoring it has to bring back a row the menu no longer holds.
    view->HistoryMenu()->setCurrentIndex(1);
    EXPECT_EQ(menu->currentText(), S("PURGE"));
    EXPECT_EQ(view->CurrentSpec().Method, S("PURGE"));
    EXPECT_EQ(view->UrlField()->text(), server.Base() + S("/cache/item?id=1"));
    server.requests.clear();
    SendAndWait(view.get());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().method, QByteArray("PURGE"));

    // One unlisted method takes the place of another, so PURGE must be gone for the count to be 8.
    // The plain command after it removes the extra row altogether.
    view->ReceiveText(S("curl -X 'M-SEARCH' https://a.test"));
    EXPECT_EQ(menu->currentText(), S("M-SEARCH"));
    EXPECT_EQ(menu->count(), 8);
    view->ReceiveText(S("curl https://a.test"));
    EXPECT_EQ(menu->currentText(), S("GET"));
    EXPECT_EQ(menu->count(), 7);

    // A method with a line break is shown harmlessly and refused as before.
    view->ReceiveText(S("curl -X $'A\\nB' https://a.test"));
    // CurrentSpec returns the method with its real line feed, while the menu shows it without one.
    // The refusal on Send depends on the real value being kept.
    EXPECT_EQ(view->CurrentSpec().Method, S("A\nB"));
    EXPECT_FALSE(menu->currentText().contains(QLatin1Char('\n')));
    QTest::mouseClick(view->SendButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(),
              S("Could not send that request: the method holds a line break or NUL character, which cannot be sent."));
}

// cURL to Code hands the command over with its method.
TEST(RestClientView, KeepsTheMethodFromCurlToCode)
{
    RestTestServer server;
    RestClientTool restTool;
    auto rest = NewView(restTool);
    CurlToCodeTool codeTool;
    auto code = OpenView<CurlToCodeUI>(codeTool);
    // Stands in for the application's routing: text meant for the REST client goes straight into
    // the open view, and other names are ignored.
    ToolView::SetToolSender([&rest](const QString& name, const QString& text) {
        if (name == S("REST Client"))
            rest->ReceiveText(text);
    });
    code->ReceiveText(S("curl -X PURGE '") + server.Base() + S("/cache/item?id=1'"));
    QTest::mouseClick(code->RestClientButton(), Qt::LeftButton);
    // Reset directly after the click, because the lambda refers to the local view.
    ToolView::SetToolSender({});
    EXPECT_EQ(rest->StatusLabel()->text(), S("Imported the cURL command. Press Send to run it."));
    EXPECT_EQ(rest->MethodMenu()->currentText(), S("PURGE"));
    SendAndWait(rest.get());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().method, QByteArray("PURGE"));
}

// A method typed in lower case is shown, copied, kept and sent as typed.
TEST(RestClientView, SendsTheMethodInTheLetterCaseShown)
{
    RestTestServer server;
    RestClientTool tool;
    auto view = NewView(tool);
    QComboBox* menu = view->MethodMenu();
    // "get" and "Post" differ from listed methods in letter case alone. Matching without regard to
    // case would pick the listed row and send GET or POST; the count of 8 shows that a separate
    // row was made.
    for (const char* method : {"purge", "get", "Post"}) {
        SCOPED_TRACE(method);
        view->ReceiveText(S("curl -X ") + S(method) + S(" '") + server.Base() + S("/cache/lower?id=2'"));
        EXPECT_EQ(menu->currentText(), S(method));
        EXPECT_EQ(menu->count(), 8);
        EXPECT_EQ(view->CurrentSpec().Method, S(method));
        QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
        EXPECT_TRUE(QApplication::clipboard()->text().startsWith(S("curl \\\n  -X ") + S(method) + S(" \\\n")))
            << QApplication::clipboard()->text().toStdString();
        // Emptied in each round, so the size of 1 and first() refer to the request of this round.
        server.requests.clear();
        SendAndWait(view.get());
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_EQ(server.requests.first().method, QByteArray(method));
        EXPECT_EQ(server.requests.first().target, QByteArray("/cache/lower?id=2"));
        EXPECT_TRUE(view->HistoryMenu()->itemText(1).startsWith(S(method) + S("  ")));
    }
    // Restored from the history, the method is the one sent.
    view->HistoryMenu()->setCurrentIndex(1);
    // Row 1 is the newest entry, the "Post" of the last round.
    EXPECT_EQ(menu->currentText(), S("Post"));
    server.requests.clear();
    SendAndWait(view.get());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().method, QByteArray("Post"));
    // The listed rows stay as they are.
    view->ReceiveText(S("curl -X POST '") + server.Base() + S("/p'"));
    // An exact match selects the listed row 1, and the extra row left by "Post" disappears.
    EXPECT_EQ(menu->currentIndex(), 1);
    EXPECT_EQ(menu->count(), 7);
}

// An imported body that the REST Client will not send (the method is not
// POST, PUT, PATCH or DELETE) is named in the status line, whether the
// command was pasted or handed over by cURL to Code.
TEST(RestClientView, SaysWhenAnImportedBodyIsNotSent)
{
    RestTestServer server;
    RestClientTool restTool;
    auto rest = NewView(restTool);
    CurlToCodeTool codeTool;
    auto code = OpenView<CurlToCodeUI>(codeTool);
    // PURGE is outside the four methods that carry a body, so the -d data is imported into the
    // editor but will not be sent.
    const QString command = S("curl -X PURGE '") + server.Base()
        + S("/cache/body' -H 'Content-Type: text/plain' -d 'hello=1'");
    const QString said = S("Imported the cURL command. Press Send to run it. The body (-d) is not sent: the REST "
                           "Client sends a body only with POST, PUT, PATCH and DELETE.");
    rest->ReceiveText(command);
    EXPECT_EQ(rest->StatusLabel()->text(), said);
    EXPECT_EQ(Raw(rest->BodyArea()), S("hello=1"));

    // Resets the status and the request in between, so the second check cannot pass on what the
    // first import left behind.
    rest->ReceiveText(S("curl https://a.test"));
    ToolView::SetToolSender([&rest](const QString& name, const QString& text) {
        if (name == S("REST Client"))
            rest->ReceiveText(text);
    });
    code->ReceiveText(command);
    QTest::mouseClick(code->RestClientButton(), Qt::LeftButton);
    ToolView::SetToolSender({});
    EXPECT_EQ(rest->StatusLabel()->text(), said);
    SendAndWait(rest.get());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().method, QByteArray("PURGE"));
    // The warning is true on the wire as well: the method arrives, the body does not.
    EXPECT_TRUE(server.requests.first().body.isEmpty());

    // A body that goes out, or none at all, needs no word.
    for (const char* other : {"curl -X PUT https://a.test -d 'hello=1'", "curl -X PURGE https://a.test",
                              "curl -G https://a.test -d 'q=1'"}) {
        // PUT sends its body, the PURGE has none, and -G moves the data into the address as a
        // query, so none of the three leaves a body behind unsent.
        rest->ReceiveText(S(other));
        EXPECT_EQ(rest->StatusLabel()->text(), S("Imported the cURL command. Press Send to run it.")) << other;
    }

    // cURL reads "@file" data from the file; the view sends the name, and says so.
    rest->ReceiveText(S("curl '") + server.Base() + S("/upload' -d @data.json"));
    // The method is not the issue here: -d alone makes this a POST, so the text "@data.json"
    // really goes out as the body, as the check on the server confirms.
    EXPECT_EQ(rest->StatusLabel()->text(), S("Imported the cURL command. Press Send to run it. cURL reads these "
                                             "from a file or standard input; the request holds them as text: "
                                             "-d @data.json."));
    server.requests.clear();
    SendAndWait(rest.get());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().body, QByteArray("@data.json"));
}

// Values longer than a text field holds by default come through whole:
// Send and Copy as cURL use the command's values.
TEST(RestClientView, KeepsLongAddressesAndCredentialsWhole)
{
    RestTestServer server;
    RestClientTool tool;
    auto view = NewView(tool);
    // A QLineEdit holds 32767 characters unless told otherwise, and each of these values is
    // longer. They differ in length and letter, so a value that lands in the wrong field is
    // noticed too.
    const QString longPath = S("/") + QString(40000, QLatin1Char('p'));
    const QString user = QString(33000, QLatin1Char('u'));
    const QString pass = QString(34000, QLatin1Char('w'));
    const QString token = QString(35000, QLatin1Char('t'));
    const struct { QString command; QByteArray authorization; } cases[] = {
        {S("curl '") + server.Base() + longPath + S("' -u '") + user + S(":") + pass + S("'"),
         "Basic " + (user + S(":") + pass).toUtf8().toBase64()},
        {S("curl '") + server.Base() + longPath + S("' --oauth2-bearer '") + token + S("'"), "Bearer " + token.toUtf8()},
    };
    for (const auto& c : cases) {
        view->ReceiveText(c.command);
        EXPECT_EQ(view->StatusLabel()->text(), S("Imported the cURL command. Press Send to run it."));
        // The expected request comes straight from the parser without passing through the widgets,
        // so a difference can be put down to the controls. The result is used unchecked because
        // both commands are valid.
        const RestSpec expected = *RestSupport::ParseCurl(c.command);
        const RestSpec shown = view->CurrentSpec();
        // Lengths are compared first, and the texts inside EXPECT_TRUE, so that a failure prints a
        // number and not tens of thousands of characters.
        EXPECT_EQ(shown.Url.size(), expected.Url.size());
        EXPECT_TRUE(shown.Url == expected.Url);
        EXPECT_TRUE(shown.AuthUser == expected.AuthUser);
        EXPECT_TRUE(shown.AuthPass == expected.AuthPass);
        EXPECT_TRUE(shown.AuthToken == expected.AuthToken);
        QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
        EXPECT_TRUE(QApplication::clipboard()->text() == expected.ToCurl());
        server.requests.clear();
        SendAndWait(view.get());
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_TRUE(server.requests.first().target == longPath.toUtf8());
        EXPECT_TRUE(server.requests.first().Header("Authorization") == c.authorization);
    }
    // An address without a scheme keeps its length through copy and import.
    const QString bare = S("a.test") + longPath;
    view->ReceiveText(S("curl '") + bare + S("'"));
    QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
    view->ReceiveText(QApplication::clipboard()->text());
    EXPECT_TRUE(view->UrlField()->text() == S("http://") + bare);
}

// A header value with a carriage return cannot be sent: the import says so
// and leaves the request as it was, rather than send the header cut short.
TEST(RestClientView, RefusesAnImportedHeaderWithACarriageReturn)
{
    RestClientTool tool;
    auto view = NewView(tool);
    // Sets up a request that each refused import below has to leave in place.
    view->ReceiveText(S("curl https://a.test/before -H 'X-B: 1'"));
    // One command has the carriage return in the header's value, the other in its name. The
    // wording differs between the two, so the loop checks just the beginning and the end of the
    // message.
    for (const char* command : {"curl -H $'X-A: a\\rb' 'http://127.0.0.1:9/p'", "curl -H $'X-A\\r: b' 'http://127.0.0.1:9/p'"}) {
        SCOPED_TRACE(command);
        QApplication::clipboard()->setText(S("before"));
        view->ReceiveText(S(command));
        EXPECT_TRUE(view->StatusLabel()->text().startsWith(S("Could not import the cURL command: ")))
            << view->StatusLabel()->text().toStdString();
        EXPECT_TRUE(view->StatusLabel()->text().endsWith(S(" holds a line break or NUL character, which cannot be sent.")))
            << view->StatusLabel()->text().toStdString();
        EXPECT_EQ(view->UrlField()->text(), S("https://a.test/before"));
        EXPECT_EQ(Raw(view->HeadersArea()), S("X-B: 1"));
        // Copying now yields the earlier request, so nothing of the refused header reached the
        // state behind the controls either.
        QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
        EXPECT_FALSE(QApplication::clipboard()->text().contains(S("X-A")));
    }
    view->ReceiveText(S("curl -H $'X-A: a\\rb' 'http://127.0.0.1:9/p'"));
    EXPECT_EQ(view->StatusLabel()->text(), S("Could not import the cURL command: the value of the header X-A holds a "
                                             "line break or NUL character, which cannot be sent."));
}

// A body imported with CR or CR LF breaks is sent byte for byte, as cURL
// sends it, and so is the copied command, which holds no CR of its own (a
// terminal would turn a pasted one into a line feed). Once the user edits
// the body, its breaks go out as LF, as the import said.
TEST(RestClientView, AnImportedBodyKeepsItsCarriageReturns)
{
    RestTestServer server;
    RestClientTool tool;
    auto view = NewView(tool);
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    // The comparison with the real program runs only where both bash and curl are found; the
    // checks on the view run everywhere.
    const bool curl = !bash.isEmpty() && !QStandardPaths::findExecutable(S("curl")).isEmpty();
    // Pairs the options of a command with the exact bytes the server must get. The rows cover a
    // lone CR, CR LF inside and at the end of a text with an escaped quote, and CR LF between two
    // letters. The last row also leaves the text for the editing step after the loop.
    const struct { const char* data; QByteArray body; } cases[] = {
        {"--data-binary $'a\\rb'", "a\rb"},
        {"-d $'{\\r\\n  \"k\": \"it\\'s\"\\r\\n}\\r\\n' -H 'Content-Type: application/json'",
         "{\r\n  \"k\": \"it's\"\r\n}\r\n"},
        {"-d $'a\\r\\nb'", "a\r\nb"},
    };
    for (const auto& c : cases) {
        const QString command = S("curl -X POST '") + server.Base() + S("/p' ") + S(c.data);
        SCOPED_TRACE(command.toStdString());
        view->ReceiveText(command);
        EXPECT_EQ(view->StatusLabel()->text(),
                  S("Imported the cURL command. Press Send to run it. The body's CR line breaks are sent as they are "
                    "until you edit the body; an edited body's line breaks are sent as LF."));
        server.requests.clear();
        SendAndWait(view.get());
        ASSERT_EQ(server.requests.size(), 1);
        // The bytes are compared unchanged, without Raw, because the difference between CR, LF and
        // CR LF is what matters.
        EXPECT_EQ(server.requests.first().body, c.body);

        QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
        const QString copied = QApplication::clipboard()->text();
        EXPECT_FALSE(copied.contains(QLatin1Char('\r'))) << copied.toStdString();
        if (!curl)
            continue;
        server.requests.clear();
        QProcess process;
        // The waiter is created before the process starts, so a quick exit is not missed. It runs
        // the event loop, without which the server on this thread could not answer curl.
        SignalWaiter done(&process, &QProcess::finished);
        // The copied text is run by bash as it stands, with options added at its end. The
        // --noproxy '*' keeps a proxy set in the environment from taking the request to the local
        // server.
        process.start(bash, {S("-c"), copied + S(" --silent --output /dev/null --noproxy '*'")});
        ASSERT_TRUE(done.Wait());
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_EQ(server.requests.first().body, c.body);
    }

    // Typed into, the body goes out with LF breaks.
    QTest::mouseClick(view->ReqTabs()->Segment(2), Qt::LeftButton);
    // The body pane was opened just before, since a hidden editor could not take the focus.
    // Ctrl+End puts the cursor behind the text, so the typed character ends up last.
    view->BodyArea()->setFocus();
    QTest::keyClick(view->BodyArea(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view->BodyArea(), S("!"));
    server.requests.clear();
    SendAndWait(view.get());
    ASSERT_EQ(server.requests.size(), 1);
    // The last import was "a\r\nb". The edit turns its CR LF into a single LF, not two, and adds
    // the typed mark.
    EXPECT_EQ(server.requests.first().body, "a\nb!");
}

TEST(RestClientView, ClearKeepsTheTabAndTheHistory)
{
    RestTestServer server;
    RestClientTool tool;
    auto view = NewView(tool);
    view->UrlField()->setText(server.Base() + S("/x"));
    SendAndWait(view.get());
    // Tab 3 is opened and the settings are moved off their defaults first, so that Clear has
    // something to reset and a tab to keep.
    QTest::mouseClick(view->ReqTabs()->Segment(3), Qt::LeftButton);
    view->FollowCheck()->setChecked(false);
    view->TimeoutField()->setText(S("5"));
    view->MethodMenu()->setCurrentIndex(4);
    QTest::mouseClick(view->ClearButton(), Qt::LeftButton);
    EXPECT_TRUE(view->UrlField()->text().isEmpty());
    // Clear empties the headers; it does not bring back the Accept line that a newly opened view
    // starts with.
    EXPECT_TRUE(Raw(view->HeadersArea()).isEmpty());
    EXPECT_EQ(view->MethodMenu()->currentText(), S("GET"));
    EXPECT_TRUE(view->FollowCheck()->isChecked());
    EXPECT_EQ(view->TimeoutField()->text(), S("30"));
    EXPECT_EQ(view->ReqTabs()->SelectedSegmentIndex(), 3);
    EXPECT_TRUE(view->FollowCheck()->isVisible());
    EXPECT_TRUE(view->BodyText().isEmpty());
    EXPECT_TRUE(view->ResultLabel()->text().isEmpty());
    EXPECT_FALSE(view->CopyButton()->isEnabled());
    // Title, one entry and "Clear History": clearing the request does not touch what was recorded.
    EXPECT_EQ(view->HistoryMenu()->count(), 3);
    EXPECT_EQ(QApplication::focusWidget(), view->UrlField());
}

TEST(RestClientView, DroppedFilesBecomeTheBody)
{
    RestClientTool tool;
    auto view = NewView(tool);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("payload.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[1, 2, 3]");
    // Closed before LoadFile reads the path, so the buffered bytes are in the file.
    file.close();
    // PUT sends a body, so loading one must keep it, just as received text does.
    view->MethodMenu()->setCurrentIndex(2);
    view->LoadFile(path);
    EXPECT_EQ(Raw(view->BodyArea()), S("[1, 2, 3]"));
    EXPECT_EQ(view->BodyTypeMenu()->currentIndex(), 0);
    EXPECT_EQ(view->ReqTabs()->SelectedSegmentIndex(), 2);
    EXPECT_TRUE(view->BodyArea()->isVisible());
    EXPECT_EQ(view->MethodMenu()->currentText(), S("PUT"));
    EXPECT_EQ(view->StatusLabel()->text(), S("Loaded payload.json as the request body."));

    const QString big = dir.filePath(S("big.txt"));
    QFile bigFile(big);
    ASSERT_TRUE(bigFile.open(QIODevice::WriteOnly));
    // One byte over 50 * 1024 * 1024 = 52428800. Setting the size makes the file large without
    // writing that much data.
    ASSERT_TRUE(bigFile.resize(52428801));
    bigFile.close();
    view->LoadFile(big);
    EXPECT_EQ(view->StatusLabel()->text(), S("That file is too large (the limit is 50 MB)."));
    EXPECT_EQ(TextColor(view->StatusLabel()), QColor(220, 60, 50));
    // The refused file leaves the body of the earlier one in place.
    EXPECT_EQ(Raw(view->BodyArea()), S("[1, 2, 3]"));
}

// A body file saved with a byte order mark is still JSON; the mark stays in
// the body's text.
TEST(RestClientView, AByteOrderMarkDoesNotHideJson)
{
    // QString::fromUtf8 and fromUtf16 drop a leading mark: these are taken as they are.
    const struct { const char16_t* text; bool json; } cases[] = {
        {u"\uFEFF{\"a\": 1}", true}, {u"\uFEFF \n [1]", true}, {u"{}", true}, {u"\uFEFFplain", false},
        {u"\uFEFF\uFEFF{}", false}, {u" \uFEFF{}", false}, {u"\uFEFF", false},
    };
    // A single mark at the very start is skipped, and white space may follow it. A second mark, or
    // one behind a blank, is ordinary text and hides the JSON, and a mark with nothing after it is
    // not JSON.
    for (const auto& c : cases) {
        const QString text = QStringView(c.text).toString();
        EXPECT_EQ(RestClientUI::LooksLikeJSON(text), c.json) << text.toStdString();
    }

    RestClientTool tool;
    auto view = NewView(tool);
    QTemporaryDir dir;
    const QString path = dir.filePath(S("bom.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first three bytes are the UTF-8 form of the byte order mark.
    file.write("\xEF\xBB\xBF{\"id\": 7}\n");
    file.close();
    view->LoadFile(path);
    EXPECT_EQ(view->BodyTypeMenu()->currentIndex(), 0);
    EXPECT_EQ(Raw(view->BodyArea()), QStringView(u"\uFEFF{\"id\": 7}\n").toString());
}



// A pasted command goes out from the view as cURL sends it: the blanks of
// -X, --oauth2-bearer, -A, -H, -e and -b, the address's U+3000 and a
// password's line break survive the controls and Send. A command cURL
// refuses is refused in the status line, naming the option, and nothing
// is sent. Compared with the real curl where it is installed.
TEST(RestClientView, APastedCommandGoesOutAsCurlSendsItOrIsRefused)
{
    DialogScope dialogs;
    RestClientTool tool;
    auto view = NewView(tool);
    RestTestServer server;
    const QString bash = QStandardPaths::findExecutable(S("bash"));
    // A fixed path, because the commands run with PATH limited to /usr/bin and /bin and must find
    // this same program.
    const bool curl = !bash.isEmpty() && QFileInfo::exists(S("/usr/bin/curl"));
    QTemporaryDir home;
    // Runs a command in the real curl and returns the heads of the requests that reached the
    // server. It empties the server's list before and after, so the caller's own counts are not
    // disturbed.
    const auto runCurl = [&](const QString& command) {
        server.requests.clear();
        QProcessEnvironment env;
        env.insert(S("PATH"), S("/usr/bin:/bin"));
        // An empty home directory keeps a personal curl configuration from changing what is sent.
        env.insert(S("HOME"), home.path());
        env.insert(S("CURL_HOME"), home.path());
        env.insert(S("LC_ALL"), S("C.UTF-8"));
        QProcess process;
        process.setProcessEnvironment(env);
        // The server answers on this thread: wait on the event loop.
        SignalWaiter done(&process, &QProcess::finished);
        // mid(5) cuts off "curl " so that the test's own options can be put first, which requires
        // the command to begin with exactly those five characters. The time limit ends a run that
        // would otherwise hang.
        process.start(bash, {S("-c"), S("curl -s -o /dev/null --max-time 20 ") + command.mid(5)});
        // Closes standard input, so a command that reads from it meets the end of its input and
        // does not wait.
        process.closeWriteChannel();
        EXPECT_TRUE(done.Wait());
        QList<QByteArray> sent;
        for (const SeenRequest& r : std::as_const(server.requests))
            sent << SortedHead(r.raw);
        server.requests.clear();
        return sent;
    };
    const struct {
        const char* command;
        QByteArrayList lines; // in what the view sends
    } sent[] = {
        {"curl -X 'PUT ' --oauth2-bearer 'tok ' -A 'ua ' -H $'X-O: \\tv\\t' -e 'r ' -b 'a=1 ' $'%1/u\\u3000'",
         {"PUT  /u%e3%80%80 HTTP/1.1", "Authorization: Bearer tok ", "User-Agent: ua ", "X-O: \tv\t", "Referer: r ",
          "Cookie: a=1 "}},
        {"curl -u $'u:a\\nb' %1/p", {"GET /p HTTP/1.1", "Authorization: Basic dTphCmI="}},
    };
    for (const auto& c : sent) {
        const QString command = S(c.command).arg(server.Base());
        SCOPED_TRACE(command.toStdString());
        view->ReceiveText(command);
        EXPECT_EQ(view->StatusLabel()->text(), S("Imported the cURL command. Press Send to run it."));
        server.requests.clear();
        SendAndWait(view.get());
        ASSERT_EQ(server.requests.size(), 1);
        const QByteArray raw = server.requests.first().raw;
        // The CR LF is part of the search, so a value whose trailing blank was cut off does not
        // match.
        for (const QByteArray& line : c.lines)
            EXPECT_TRUE(raw.contains(line + "\r\n")) << line.toStdString() << "\n" << raw.toStdString();
        // Curl must have sent exactly one request, and its head has to equal the view's once both
        // have gone through SortedHead.
        if (curl)
            EXPECT_EQ(runCurl(command), QList<QByteArray>{SortedHead(raw)});
    }

    // Pasted bare, a U+3000 at the end is part of the address, as for the
    // shell; white space before "curl" is not part of the command.
    view->ReceiveText(S("\u00a0curl ") + server.Base() + S("/v\u3000"));
    // The no-break space in front is skipped, while the U+3000 at the end belongs to the address
    // and arrives as %e3%80%80.
    EXPECT_EQ(view->StatusLabel()->text(), S("Imported the cURL command. Press Send to run it."));
    server.requests.clear();
    SendAndWait(view.get());
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_EQ(server.requests.first().target, QByteArray("/v%e3%80%80"));

    // Four kinds of refusal: an abbreviation that fits several options, a number out of range, a
    // blank at the end of the address and an option without its value.
    const struct {
        const char* command;
        const char* status;
    } refused[] = {
        {"curl --ret 1 %1/r", "--ret could be any of --retry, --retry-all-errors, --retry-connrefused, --retry-delay "
                              "and --retry-max-time."},
        {"curl --retry -1 %1/r", "--retry takes a whole number, 0 or more, not '-1'."},
        {"curl '%1/r '", "the address holds a space at its end."},
        {"curl %1/r -H", "-H needs a value, and none follows it."},
    };
    for (const auto& c : refused) {
        const QString command = S(c.command).arg(server.Base());
        SCOPED_TRACE(command.toStdString());
        const QString before = view->UrlField()->text();
        view->ReceiveText(command);
        EXPECT_EQ(view->StatusLabel()->text(), S("Could not import the cURL command: cURL refuses it: ") + S(c.status));
        EXPECT_EQ(view->UrlField()->text(), before);
        // The real curl has to agree: it may not reach the server with a refused command either.
        if (curl)
            EXPECT_TRUE(runCurl(command).isEmpty());
    }
}

#include "moc_RestTestServer.cpp"

// A body cut short is never shown as a plain success; a token with a line
// break is refused before anything is sent; restoring says which secret
// values were left out of the history.
TEST(RestClientView, PartialBodiesInjectionAndSecretHistory)
{
    // The answer promises 1000 bytes, delivers 10 and closes the connection, so the body is
    // certain to end early.
    RestTestServer server([](const SeenRequest&) {
        return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n0123456789");
    });
    RestClientTool tool;
    auto view = NewView(tool);
    // The address and the headers each carry a key, k1 and k2, to see that both are left out of
    // the stored history.
    view->UrlField()->setText(server.Base() + S("/cut?api_key=k1&page=2"));
    view->HeadersArea()->SetText(S("Accept: */*\nX-Api-Key: k2"));
    SendAndWait(view.get());
    EXPECT_EQ(view->ResultLabel()->text(), S("The response ended early: 10 of 1,000 bytes."));
    // The part that did arrive is still shown; the result label and the status line mark it as
    // incomplete.
    EXPECT_EQ(view->BodyText(), S("0123456789"));
    EXPECT_TRUE(view->StatusLabel()->text().startsWith(S("Only part of the body arrived"))) << view->StatusLabel()->text().toStdString();
    const QString stored = Settings::GetString(S("restHistory"), QString());
    EXPECT_FALSE(stored.contains(S("k1")));
    EXPECT_FALSE(stored.contains(S("k2")));

    view->HistoryMenu()->setCurrentIndex(1);
    // Only the value is missing: the name api_key stays with nothing after the = sign, and page=2
    // is kept because it is not a secret.
    EXPECT_EQ(view->UrlField()->text(), server.Base() + S("/cut?api_key=&page=2"));
    EXPECT_EQ(view->StatusLabel()->text(), S("Restored from history (passwords and tokens are not saved). The values of "
                                             "X-Api-Key, api_key were left out."));

    // Emptied so that the check at the end can prove that the refused request never reached the
    // server.
    server.requests.clear();
    view->AuthMenu()->SetSelectedSegmentIndex(2);
    view->AuthTokenField()->setText(S("tok\r\nX-Injected-Token: yes"));
    QTest::mouseClick(view->SendButton(), Qt::LeftButton);
    EXPECT_FALSE(view->IsSending());
    EXPECT_EQ(view->ResultLabel()->text(), S("Failed"));
    EXPECT_EQ(view->StatusLabel()->text(), S("Could not send that request: the Bearer token holds a line break or NUL "
                                             "character, which cannot be sent."));
    EXPECT_TRUE(server.requests.isEmpty());
}

// A large body is made ready for the editor on a worker: the window answers
// meanwhile, and the body and the final status show together.
TEST(RestClientView, ALargeBodyShowsThroughTheWorker)
{
    QByteArray lines;
    // Builds at least 3 MiB of text. Each line has characters of two and four bytes, so byte
    // counts and text lengths differ and a wrong conversion shows.
    for (int i = 0; lines.size() < 3 * 1024 * 1024; ++i)
        lines += "line " + QByteArray::number(i) + " \xc3\xa9t\xc3\xa9 \xf0\x9f\x99\x82\n";
    // Half the bytes, which may end inside a character. The expected text is decoded from the same
    // cut data, so both sides treat such an end alike.
    const QByteArray cut = lines.left(lines.size() / 2);
    RestTestServer server([&](const SeenRequest& r) {
        // Announces the full length but sends the first half, which makes the response end early
        // at this size too.
        if (r.target == "/cut")
            return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(lines.size())
                + "\r\nConnection: close\r\n\r\n" + cut;
        return RestTestServer::Answer(200, "OK", lines, {{"Content-Type", "text/plain"}});
    });
    RestClientTool tool;
    auto view = NewView(tool);
    view->UrlField()->setText(server.Base() + S("/whole"));
    SendAndWait(view.get());
    // The request being finished does not mean that the body is on show: the worker may still be
    // preparing it, so the test waits for it before looking at the editor.
    ASSERT_TRUE(SettleRunner(view->Runner()));
    EXPECT_EQ(view->BodyText(), QString::fromUtf8(lines));
    EXPECT_EQ(Raw(view->ResponseBodyArea()), view->BodyText());
    EXPECT_EQ(view->StatusLabel()->text(), QString());

    view->UrlField()->setText(server.Base() + S("/cut"));
    SendAndWait(view.get());
    ASSERT_TRUE(SettleRunner(view->Runner()));
    EXPECT_EQ(Raw(view->ResponseBodyArea()), QString::fromUtf8(cut));
    EXPECT_TRUE(view->StatusLabel()->text().startsWith(S("Only part of the body arrived")))
        << view->StatusLabel()->text().toStdString();

    // Clear while a body is being made ready: it never shows.
    view->UrlField()->setText(server.Base() + S("/whole"));
    // Returns when the request is finished and does not wait for the worker, so the Clear that
    // follows can overtake the preparation of the body.
    SendAndWait(view.get());
    QTest::mouseClick(view->ClearButton(), Qt::LeftButton);
    // Waits until the worker's result would have arrived; checking earlier would find an empty
    // area even if the late body were shown afterwards.
    ASSERT_TRUE(SettleRunner(view->Runner()));
    EXPECT_TRUE(view->ResponseBodyArea()->Text().isEmpty());
}
