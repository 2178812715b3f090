/*
 * Runs three JSON tools inside one main window and follows text from tool to tool: the formatter's
 * output opens in the viewer, then CSV text is given to the converter. Tools are reached by their
 * display names, so renaming one breaks the handover. The loader is set before the window is made
 * and reset after the window is gone.
 */
#include "JsonUiTestSupport.h"
#include "app/MainWindow.h"
#include "app/ToolRegistry.h"
#include "tools/json/ui/JSONFormatterTool.h"
#include "tools/json/ui/JSONFormatterUI.h"
#include "tools/json/ui/JSONViewerTool.h"
#include "tools/json/ui/JSONViewerUI.h"
#include "tools/json/ui/JsonCsvTool.h"
#include "tools/json/ui/JsonCsvUI.h"
#include "tools/json/ui/JsonTreeModel.h"
#include <QPushButton>

using namespace JsonUiTest;

// The three tools in a main window of their own: the Formatter hands its
// output to the Viewer by name.
TEST(JsonToolsInWindow, OpenInViewerHandsTheOutputOver)
{
    // Fills the registry with just the tools this test needs; the names used below must belong to
    // one of them.
    ToolRegistry::SetLoaderForTesting([] {
        ToolRegistry::Register(std::make_unique<JSONFormatterTool>());
        ToolRegistry::Register(std::make_unique<JSONViewerTool>());
        ToolRegistry::Register(std::make_unique<JsonCsvTool>());
    });
    MainWindow* w = MainWindow::Instance();
    w->show();
    w->ShowTool("JSON Formatter", "{\"handed\":[1,2]}");
    auto* formatter = dynamic_cast<JSONFormatterUI*>(w->CurrentView());
    // A failed cast means another view is in front. The assert stops the test before the pointer
    // is used.
    ASSERT_NE(formatter, nullptr);
    EXPECT_EQ(formatter->OutputText(), "{\n    \"handed\": [\n        1,\n        2\n    ]\n}");

    Click(formatter->OpenInViewerButton());
    EXPECT_EQ(w->CurrentToolName(), "JSON Viewer");
    auto* viewer = dynamic_cast<JSONViewerUI*>(w->CurrentView());
    ASSERT_NE(viewer, nullptr);
    // The root and its one member, whose array is still closed.
    ASSERT_EQ(viewer->TreeModel()->rowCount(), 2);
    EXPECT_EQ(viewer->TreeModel()->index(1, 0).data().toString(), "handed");

    w->ShowTool("JSON and CSV", "x;y\n1;2");
    auto* csv = dynamic_cast<JsonCsvUI*>(w->CurrentView());
    ASSERT_NE(csv, nullptr);
    EXPECT_EQ(csv->Direction(), 1);
    // Comma is the delimiter: one column named "x;y".
    EXPECT_EQ(csv->OutputText(), "[\n  {\n    \"x;y\": \"1;2\"\n  }\n]");
    // Two brackets, two braces and one member. "1;2" is not a number, so it stays a string even
    // with typing on.
    EXPECT_EQ(csv->StatusLabel()->text(), "5 lines of JSON.");
    // The window goes first, while the registry still has the loader it was opened with.
    delete w;
    ToolRegistry::SetLoaderForTesting({});
}
