// The encoding tools whose inputs and outputs are plain text areas show no
// line-number column.
#include "EncodingUiTestSupport.h"
#include "editor/control/Editor.h"
#include "tools/encoding/ui/BackslashEscapeTool.h"
#include "tools/encoding/ui/BackslashEscapeUI.h"
#include "tools/encoding/ui/Base64Tool.h"
#include "tools/encoding/ui/Base64UI.h"
#include "tools/encoding/ui/HtmlEntityTool.h"
#include "tools/encoding/ui/HtmlEntityUI.h"
#include "tools/encoding/ui/URLToolsTool.h"
#include "tools/encoding/ui/URLToolsUI.h"
#include <gtest/gtest.h>

namespace {

// Opens one tool's view, fills it with the sample and checks both areas with text in them.
// ASSERT_TRUE leaves just this function, so a view that fails to open does not stop the checks of
// the other tools. The name in each message tells apart failures that share a line.
template <typename Tool, typename View>
void ExpectPlainAreas(const char* name)
{
    Tool tool;
    std::unique_ptr<View> view = OpenView<View>(tool);
    ASSERT_TRUE(view) << name;
    view->LoadSample();
    EXPECT_FALSE(view->InputArea()->DisplayGutter()) << name << " input";
    EXPECT_FALSE(view->OutputArea()->DisplayGutter()) << name << " output";
}

} // namespace

// A view listed here needs LoadSample, InputArea and OutputArea, or the template will not compile.
TEST(PlainTextAreas, NoLineNumbers)
{
    ExpectPlainAreas<Base64Tool, Base64UI>("Base64");
    ExpectPlainAreas<URLToolsTool, URLToolsUI>("URL Tools");
    ExpectPlainAreas<HtmlEntityTool, HtmlEntityUI>("HTML Entities");
    ExpectPlainAreas<BackslashEscapeTool, BackslashEscapeUI>("Backslash Escape");
}
