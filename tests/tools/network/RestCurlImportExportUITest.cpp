#include "ViewTestSupport.h"
#include "app/Settings.h"
#include "tools/network/RestSpec.h"
#include "tools/network/ui/RestClientTool.h"
#include "tools/network/ui/RestClientUI.h"
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// A body holding NUL cannot be written as a command line: Copy as cURL
// says so as an error and leaves the clipboard alone, rather than copy a
// line that sends the body cut short.
TEST(RestClientView, CopyAsCurlRefusesABodyHoldingNul)
{
    Settings::SetString(QStringLiteral("restHistory"), QString());
    RestClientTool tool;
    auto view = OpenView<RestClientUI>(tool);
    QLabel probe;
    view->ShowStatus(&probe, QStringLiteral("x"), true);
    const QColor error = TextColor(&probe);

    RestSpec spec;
    spec.Method = QStringLiteral("POST");
    spec.Url = QStringLiteral("http://127.0.0.1:9/p");
    spec.BodyType = 2;
    spec.Body = QString::fromUtf8(QByteArray("a=1\r\n\0b", 7));
    view->ApplySpec(spec);
    view->SetBodyText(spec.Body);
    ASSERT_EQ(view->CurrentSpec().EffectiveBody().toUtf8(), QByteArray("a=1\r\n\0b", 7));

    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(),
              QStringLiteral("Could not copy that request as cURL: the body holds a NUL character, which a command "
                             "line cannot carry. Send sends the body whole."));
    EXPECT_EQ(TextColor(view->StatusLabel()), error);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    // Without the NUL the line is copied.
    view->SetBodyText(QStringLiteral("a=1\r\nb"));
    QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Copied as a cURL command."));
    EXPECT_EQ(QApplication::clipboard()->text(), view->CurrentSpec().ToCurl());
}

// What an import puts into the controls is what cURL sends: a header value
// keeps a trailing U+2028, U+2029 or U+0085 through the headers editor.
TEST(RestClientView, ImportedHeaderValuesKeepTheirTrailingSeparators)
{
    Settings::SetString(QStringLiteral("restHistory"), QString());
    RestClientTool tool;
    auto view = OpenView<RestClientUI>(tool);
    for (const char* value : {"v\xe2\x80\xa8", "v\xe2\x80\xa9", "v\xc2\x85", "\xe2\x80\xa9w\xc2\x85"}) {
        const QString line = QStringLiteral("X-A: ") + QString::fromUtf8(value);
        SCOPED_TRACE(line.toUtf8().toHex(' ').toStdString());
        view->ReceiveText(QStringLiteral("curl -H '") + line + QStringLiteral("' http://127.0.0.1:9/h"));
        EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Imported the cURL command. Press Send to run it."));
        EXPECT_EQ(view->CurrentSpec().EffectiveHeaderLines(), QStringList{line});
        EXPECT_EQ(view->CurrentSpec().Url, QStringLiteral("http://127.0.0.1:9/h"));
    }
}

// A body too long for one argument of a command (Linux passes at most
// 131,071 bytes in one) cannot be copied as a line that runs: Copy as cURL
// says so and never says it copied. One byte less is copied.
TEST(RestClientView, CopyAsCurlRefusesABodyTooLongForOneArgument)
{
    Settings::SetString(QStringLiteral("restHistory"), QString());
    RestClientTool tool;
    auto view = OpenView<RestClientUI>(tool);
    RestSpec spec;
    spec.Method = QStringLiteral("POST");
    spec.Url = QStringLiteral("http://127.0.0.1:9/p");
    spec.BodyType = 2;
    spec.Body = QString(131072, QLatin1Char('a'));
    view->ApplySpec(spec);

    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(),
              QStringLiteral("Could not copy that request as cURL: the body is longer than the 131,071 bytes a "
                             "command line passes in one argument. Send sends it whole."));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    spec.Body.chop(1);
    view->ApplySpec(spec);
    QTest::mouseClick(view->CopyCurlButton(), Qt::LeftButton);
    EXPECT_EQ(view->StatusLabel()->text(), QStringLiteral("Copied as a cURL command."));
    EXPECT_EQ(QApplication::clipboard()->text(), view->CurrentSpec().ToCurl());
}

// An import keeps what the command implies while the controls it rests on
// stay: the POST that -d implies, and cURL's data with its form type.
// Bytes the request cannot hold refuse the import, naming the option.
TEST(RestClientView, AnImportKeepsWhatTheCommandImpliesOrRefuses)
{
    Settings::SetString(QStringLiteral("restHistory"), QString());
    RestClientTool tool;
    auto view = OpenView<RestClientUI>(tool);
    view->ReceiveText(QStringLiteral("curl -L -d a=1 http://127.0.0.1:9/p"));
    RestSpec now = view->CurrentSpec();
    EXPECT_TRUE(now.ImpliedMethod);
    EXPECT_TRUE(now.CurlData);
    EXPECT_FALSE(now.ToCurl().contains(QStringLiteral("-X ")));
    EXPECT_FALSE(now.ToCurl().contains(QStringLiteral("Content-Type")));
    // Another method is the user's own: it goes as a custom method.
    view->MethodMenu()->setCurrentIndex(view->MethodMenu()->findText(QStringLiteral("PUT")));
    now = view->CurrentSpec();
    EXPECT_FALSE(now.ImpliedMethod);
    EXPECT_TRUE(now.ToCurl().contains(QStringLiteral("-X PUT")));
    // Another body type labels the body its own way.
    view->BodyTypeMenu()->setCurrentIndex(0);
    EXPECT_FALSE(view->CurrentSpec().CurlData);

    view->ReceiveText(QStringLiteral("curl --compressed -m 0 http://127.0.0.1:9/p"));
    EXPECT_EQ(view->StatusLabel()->text(),
              QStringLiteral("Imported the cURL command. Press Send to run it. Not carried into the request, so what "
                             "is sent differs from cURL there: --compressed. -m 0 means no time limit to cURL; the "
                             "request waits 60 seconds, the longest time-out."));
    EXPECT_EQ(view->CurrentSpec().TimeoutSeconds, 60);

    const QString before = view->CurrentSpec().Url;
    view->ReceiveText(QStringLiteral("curl -d $'caf\\xe9' http://127.0.0.1:9/q"));
    EXPECT_EQ(view->StatusLabel()->text(),
              QStringLiteral("Could not import the cURL command: -d holds bytes that are not UTF-8 text, which the "
                             "request cannot carry."));
    EXPECT_EQ(view->CurrentSpec().Url, before);
}

// A pasted command cURL refuses leaves the request as it was and says why,
// naming the option; "--no-" before a name in capitals turns it off.
TEST(RestClientView, CommandsCurlRefusesLeaveTheRequestAlone)
{
    Settings::SetString(QStringLiteral("restHistory"), QString());
    RestClientTool tool;
    auto view = OpenView<RestClientUI>(tool);
    view->ReceiveText(QStringLiteral("curl -L http://127.0.0.1:9/kept"));
    ASSERT_EQ(view->CurrentSpec().Url, QStringLiteral("http://127.0.0.1:9/kept"));
    const struct {
        const char* command;
        const char* why;
    } cases[] = {
        {"curl - http://127.0.0.1:9/u", "- is not one of its options."},
        {"curl http://127.0.0.1:9/u -", "- is not one of its options."},
        {"curl --limit-rate x http://127.0.0.1:9/u",
         "--limit-rate takes a number of bytes, 0 or more, with K, M, G or B after it if any, not 'x'."},
        {"curl -o '' http://127.0.0.1:9/u", "-o names no file."},
        {"curl --metalink http://127.0.0.1:9/u", "--metalink is disabled in cURL 7.88."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        view->ReceiveText(QString::fromUtf8(c.command));
        EXPECT_EQ(view->StatusLabel()->text(),
                  QStringLiteral("Could not import the cURL command: cURL refuses it: ") + QString::fromUtf8(c.why));
        EXPECT_EQ(view->CurrentSpec().Url, QStringLiteral("http://127.0.0.1:9/kept"));
    }
    view->ReceiveText(QStringLiteral("curl -L --no-LOCATION http://127.0.0.1:9/n"));
    EXPECT_EQ(view->CurrentSpec().Url, QStringLiteral("http://127.0.0.1:9/n"));
    EXPECT_FALSE(view->CurrentSpec().FollowRedirects);
}
