// The HTML renderer on its own: encoders, direct visits, odd trees and very
// deep trees.
#include "markdown/MKHTMLRenderer.h"
#include "markdown/MKParser.h"
#include "markdown/MKSpanNodes.h"
#include "markdown/ToHTML.h"

#include <gtest/gtest.h>

using namespace DozevazaDed;

namespace {
QString S(const char* utf8) { return QString::fromUtf8(utf8); }
} // namespace

// Encoding twice changes the text again: &lt; becomes &amp;lt;, so a text may pass through once
// only. Single quotes stay.
TEST(HTMLRender, EncodePredefinedEntities) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a<b>&c", "a&lt;b&gt;&amp;c"}, {"\"", "&quot;"}, {"'", "'"},       {"&lt;", "&amp;lt;"},
        {"&amp;", "&amp;amp;"},         {"", ""},         {"plain", "plain"}, {"ö<", "ö&lt;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MKHTMLRenderer::EncodePredefinedEntities(S(c.in)), S(c.out)) << c.in;
}

// An encoded character outside ASCII is written as its UTF-8 bytes, so ö (C3 B6) gives %C3%B6. The
// percent sign passes unchanged, which keeps an already encoded %20 from turning into %2520.
TEST(HTMLRender, URLEncode) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/my uri", "/my%20uri"},
        {"/b\"c", "/b%22c"},
        {"a<b>c", "a%3Cb%3Ec"},
        {"\\[]`", "%5C%5B%5D%60"},
        {"/föö", "/f%C3%B6%C3%B6"},
        {"/ä", "/%C3%A4"},
        {"/φου", "/%CF%86%CE%BF%CF%85"},
        {"a\u00A0\u00A0b", "a%C2%A0%C2%A0b"},
        {"/url\u00A0\"title\"", "/url%C2%A0%22title%22"},
        // Everything else passes, capitals of the letters above included.
        {"/é", "/é"},
        {"/a%20b", "/a%20b"},
        {"/a?b=1&c=2", "/a?b=1&c=2"},
        {"/ÄÖΦΟΥ", "/ÄÖΦΟΥ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MKHTMLRenderer::URLEncode(S(c.in)), S(c.out)) << c.in;
}

TEST(HTMLRender, SpacesString) {
    MKHTMLRenderer r;
    EXPECT_EQ(r.SpacesString(0), QString());
    EXPECT_EQ(r.SpacesString(-1), QString());
    EXPECT_EQ(r.SpacesString(4), S("    "));
}

TEST(HTMLRender, DirectVisitOfASubtree) {
    MKParser parser;
    auto doc = parser.ParseSource(S("- a\n- *b*\n\npara  \nnext"));
    ASSERT_EQ(doc->Children.size(), 2u);
    MKHTMLRenderer r;
    // The casts here are unchecked: the source must keep the list as its first block and the
    // paragraph as its second.
    r.VisitList(static_cast<MKListBlock&>(*doc->Children[0]));
    EXPECT_EQ(r.Output(), S("<ul>\n<li>a\n</li>\n<li><em>b</em>\n</li>\n</ul>\n"));

    // A text run visited on its own still sees the soft break after it.
    MKHTMLRenderer t;
    auto& paragraph = *doc->Children[1];
    ASSERT_GE(paragraph.Children.size(), 1u);
    t.VisitInlineText(static_cast<MKInlineText&>(*paragraph.Children[0]));
    // The two spaces before the line end are dropped and the break is written with the run; the
    // text after it is not.
    EXPECT_EQ(t.Output(), S("para<br />"));
}

TEST(HTMLRender, GenericBlockWritesNothing) {
    auto doc = std::make_shared<MKDocument>();
    auto block = std::make_shared<MKBlock>(MKBlockTypes::Block, doc.get(), 0);
    // The inner break shows that a generic block keeps its children out of the output too, not
    // only itself.
    auto inner = std::make_shared<MKBlock>(MKBlockTypes::ThematicBreak, block.get(), 0);
    block->Children.push_back(inner);
    doc->Children.push_back(block);
    MKHTMLRenderer r;
    EXPECT_EQ(r.VisitDocument(*doc).toString(), QString());
}

TEST(HTMLRender, UnknownKindRaises) {
    auto doc = std::make_shared<MKDocument>();
    // This kind raises, where the generic block above is passed over in silence.
    auto odd = std::make_shared<MKBlock>(MKBlockTypes::ReferenceDefinition, doc.get(), 0);
    doc->Children.push_back(odd);
    MKHTMLRenderer r;
    try {
        r.VisitDocument(*doc);
        FAIL() << "no exception";
    } catch (const MKException& e) {
        EXPECT_EQ(e.Message(), S("Unknown block type."));
    }
    // The renderer is usable again afterwards.
    doc->Children.clear();
    EXPECT_EQ(r.VisitDocument(*doc).toString(), QString());
}

TEST(HTMLRender, DeepTreesRenderWithoutRecursion) {
    // A visitor that called itself for each level would need 100000 nested calls and could exhaust
    // the stack; parsing and freeing the tree have to cope with the same depth.
    const int depth = 100000;
    QString quotes;
    for (int i = 0; i < depth; ++i)
        quotes += S("> ");
    quotes += S("a");
    const QString html = ToHTML(quotes);
    EXPECT_EQ(html.count(S("<blockquote>")), depth);
    EXPECT_TRUE(html.contains(S("<p>a</p>")));

    const QString stars(40000, u'*');
    // Delimiters pair up two at a time, so 40000 stars on each side give 20000 nested strong
    // elements with no star left over.
    const QString strong = ToHTML(stars + S("a") + stars);
    EXPECT_EQ(strong.count(S("<strong>")), 20000);
    EXPECT_TRUE(strong.startsWith(S("<p><strong><strong>")));
}

TEST(HTMLRender, SameTreeTwice) {
    MKParser parser;
    auto doc = parser.ParseSource(S("# h\n\n- a\n- b\n\n> q *e* `c`"));
    MKHTMLRenderer first;
    MKHTMLRenderer second;
    // Both renderers get the same tree, so a visit that changed it could show up as a difference
    // in the second output.
    EXPECT_EQ(first.VisitDocument(*doc), second.VisitDocument(*doc));
}
