/*
 * Runs one table of short texts through the detectors of the Markdown and the HTML tool and
 * compares both scores. Since every row states both, it also shows that signs of one format earn
 * nothing from the other. Each row becomes a test of its own, named after its first field.
 */
#include "tools/preview/ui/HtmlPreviewTool.h"
#include "tools/preview/ui/MarkdownTool.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct DetectCase {
    const char* name;
    QString text;
    qint64 markdown;
    qint64 html;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row shows its name instead of a
// dump of its bytes.
void PrintTo(const DetectCase& c, std::ostream* os)
{
    *os << c.name;
}


class PreviewDetect : public ::testing::TestWithParam<DetectCase> {};

TEST_P(PreviewDetect, Scores)
{
    MarkdownTool markdown;
    HtmlPreviewTool html;
    EXPECT_EQ(markdown.Detect(GetParam().text), GetParam().markdown);
    EXPECT_EQ(html.Detect(GetParam().text), GetParam().html);
}

// The rows fix how points add up: a heading gives 25 and a list item 8, so "# a" and "- b" make 33
// with either kind of line break. Repeated bold or links count once (8 + 8 = 16), and three
// headings stop at 55 instead of 75. A paragraph and a div give 15 each, again up to 55.
INSTANTIATE_TEST_SUITE_P(
    Texts, PreviewDetect,
    ::testing::Values(
        DetectCase{"Empty", QString(), 0, 0},
        DetectCase{"Heading", QStringLiteral("# Title"), 25, 0},
        DetectCase{"NoSpaceOrDeepOrIndented", QStringLiteral("#Title\n#### Four\n  # In"), 0, 0},
        DetectCase{"HeadingWithDash", QStringLiteral("# - x"), 25, 0},
        DetectCase{"DashWithHash", QStringLiteral("- # x"), 8, 0},
        DetectCase{"ThreeHeadingsCapped", QStringLiteral("# a\n## b\n### c"), 55, 0},
        DetectCase{"CrLfSame", QStringLiteral("# a\r\n- b\r\n"), 33, 0},
        DetectCase{"CrSame", QStringLiteral("# a\r- b\r"), 33, 0},
        DetectCase{"BoldAndLinksOnce", QStringLiteral("**a** **b** **c** **d** **e** [x](y) [z](w)"), 16, 0},
        DetectCase{"Fence", QStringLiteral("```json\n{}\n```"), 30, 0},
        DetectCase{"ListWithBold", QStringLiteral("- **a**"), 16, 0},
        DetectCase{"Doctype", QStringLiteral("<!DOCTYPE html><title>x</title>"), 0, 70},
        DetectCase{"UpperHtml", QStringLiteral("<HTML LANG=en>"), 0, 70},
        DetectCase{"Paragraph", QStringLiteral("<p>hello</p>"), 0, 15},
        DetectCase{"InDiv", QStringLiteral("<div><p>hello</p></div>"), 0, 30},
        DetectCase{"Capped", QStringLiteral("<div><p>a</p><p class=x><span><img>"), 0, 55},
        DetectCase{"OnlyH2", QStringLiteral("<h2>a</h2>"), 0, 0},
        DetectCase{"TwoBlanks", QStringLiteral("<a  href=x>"), 0, 0},
        DetectCase{"Htmlish", QStringLiteral("<htmlish>"), 0, 70}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
