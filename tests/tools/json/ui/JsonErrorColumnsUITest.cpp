#include "JsonUiTestSupport.h"
#include "RunnerWait.h"
#include "tools/json/ui/JSONFormatterTool.h"
#include "tools/json/ui/JSONFormatterUI.h"
#include "tools/json/ui/JSONViewerTool.h"
#include "tools/json/ui/JSONViewerUI.h"
#include "tools/json/ui/JsonCsvTool.h"
#include "tools/json/ui/JsonCsvUI.h"
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

using namespace JsonUiTest;

namespace {

// Opens the file in the view as the user would and returns the status line.
template <typename Tool, typename View> QString StatusAfterOpening(const QString& file)
{
    Tool tool;
    std::unique_ptr<View> view = OpenView<View>(tool);
    DialogsScope dialogs;
    dialogs.fake.openFile = file;
    if constexpr (std::is_same_v<View, JSONViewerUI>) {
        Click(view->OpenButton());
    } else {
        Click(view->SelectFileButton());
        EXPECT_TRUE(SettleRunner(view->Runner()));
    }
    EXPECT_EQ(TextColor(view->StatusLabel()), kError) << file.toStdString();
    return view->StatusLabel()->text();
}

} // namespace

// Error columns count the characters of the text, not the bytes of its UTF-8
// form; a leading byte-order mark is no column.
TEST(JsonErrorColumnsUITest, ColumnsCountCharactersInEveryJsonView)
{
    struct Case {
        QByteArray file;
        QString status;
        bool asJson; // the JSON and CSV tool reads it as JSON (it starts with "{" or "[")
    } cases[] = {
        {"\xEF\xBB\xBF{\"a\": x}\r\n", "Line 1, column 7: Unexpected character 'x'", false},
        {"{\"a\": x}\r\n", "Line 1, column 7: Unexpected character 'x'", true},
        {"{\"\xC3\xA9\xE2\x82\xAC\": x}", "Line 1, column 8: Unexpected character 'x'", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", "Line 1, column 1: Unexpected character '<'", false},
        {"<?xml version=\"1.0\"?><a/>", "Line 1, column 1: Unexpected character '<'", false},
        {"[\r\n \"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xF0\x9F\x98\x80\", x]",
         "Line 2, column 10: Unexpected character 'x'", true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("case%1.json").arg(n++));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.file);
        f.close();
        const std::string name = c.file.toStdString();
        EXPECT_EQ((StatusAfterOpening<JSONViewerTool, JSONViewerUI>(file)), c.status) << name;
        EXPECT_EQ((StatusAfterOpening<JSONFormatterTool, JSONFormatterUI>(file)), c.status) << name;
        if (c.asJson)
            EXPECT_EQ((StatusAfterOpening<JsonCsvTool, JsonCsvUI>(file)), c.status) << name;
    }
}
