/*
 * Runs one table of short texts through the Detect method of five tools and compares the exact
 * score, with 0 meaning that the tool does not claim the text. A failing row reports the tool's
 * name and the text.
 */
#include "tools/encoding/ui/BackslashEscapeTool.h"
#include "tools/encoding/ui/Base64Tool.h"
#include "tools/encoding/ui/HtmlEntityTool.h"
#include "tools/encoding/ui/QRCodeTool.h"
#include "tools/encoding/ui/URLToolsTool.h"

#include <gtest/gtest.h>

TEST(EncodingDetectTest, Scores)
{
    Base64Tool base64;
    URLToolsTool url;
    HtmlEntityTool html;
    BackslashEscapeTool escape;
    QRCodeTool qr;
    struct Case {
        ITool* tool;
        const char* text;
        qint64 score;
    };
    // Outer whitespace is ignored for Base64, but a line break inside, the URL-safe '-' and '_',
    // or a length such as 11 or 13 gives 0. For URLs a '%' needs two characters after it, hex or
    // not: "%a" gives 0, "x%zz" gives 40.
    const Case cases[] = {
        {&base64, "SGVsbG8gZnJvbSBHZWFybG9mdCE=", 30},
        {&base64, "  SGVsbG8gZnJvbSBHZWFybG9mdCE=\n", 30},
        {&base64, "abcd=efghijk", 30},
        {&base64, "SGVsbG8tZnJvbSBHZWFybG9mdCE_", 0},
        {&base64, "abcdefghijk", 0},
        {&base64, "abcdefghijklm", 0},
        {&base64, "SGVsbG8g\nZnJvbSBH", 0},
        {&url, "http://a b", 0},
        {&url, " HTTP://X ", 80},
        {&url, "x%zz", 40},
        {&url, "%a", 0},
        {&url, "%ab", 40},
        {&url, "100%ok", 40},
        {&html, "", 0},
        {&html, "fish &amp; chips", 55},
        {&html, "caf&#233;", 55},
        {&html, "fish & chips", 0},
        {&html, "&AMP;", 0},
        {&html, "&#0;", 0},
        {&html, "a & b &lt; c &", 55},
        {&escape, "line\\nnext", 40},
        {&escape, "real\nline\\n", 0},
        {&escape, "no escapes", 0},
        {&qr, "anything", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.tool->Detect(QString::fromUtf8(c.text)), c.score) << c.tool->ToolName().toStdString() << ": " << c.text;
}
