// The encoding tools whose inputs and outputs are plain text areas show no
// line-number column.
#include "EncodingUiTestSupport.h"
#include "editor/control/Editor.h"
#include "tools/encoding/BackslashEscapeTool.h"
#include "tools/encoding/BackslashEscapeUI.h"
#include "tools/encoding/Base64Tool.h"
#include "tools/encoding/Base64UI.h"
#include "tools/encoding/HtmlEntityTool.h"
#include "tools/encoding/HtmlEntityUI.h"
#include "tools/encoding/URLToolsTool.h"
#include "tools/encoding/URLToolsUI.h"
#include <gtest/gtest.h>

namespace {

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

TEST(PlainTextAreas, NoLineNumbers)
{
    ExpectPlainAreas<Base64Tool, Base64UI>("Base64");
    ExpectPlainAreas<URLToolsTool, URLToolsUI>("URL Tools");
    ExpectPlainAreas<HtmlEntityTool, HtmlEntityUI>("HTML Entities");
    ExpectPlainAreas<BackslashEscapeTool, BackslashEscapeUI>("Backslash Escape");
}
