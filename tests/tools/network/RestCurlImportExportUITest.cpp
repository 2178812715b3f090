#include "ViewTestSupport.h"
#include "app/Settings.h"
#include "tools/network/RestSpec.h"
#include "tools/network/ui/RestClientTool.h"
#include "tools/network/ui/RestClientUI.h"
#include <QApplication>
#include <QClipboard>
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
