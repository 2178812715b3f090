// Markdown -> HTML through the entry point, one table per construct.
#include "markdown/MKException.h"
#include "markdown/ToHTML.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

using DozevazaDed::ToHTML;

namespace {

struct Case {
    const char* markdown;
    const char* html;
};

void Check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(ToHTML(QString::fromUtf8(c.markdown)).toStdString(), std::string(c.html))
            << "markdown: " << c.markdown;
    }
}

// cmark's HTML for a text (raw HTML kept), or nothing when cmark is not
// installed or fails.
std::optional<std::string> CmarkHtml(const std::string& markdown) {
    const QString cmark = QStandardPaths::findExecutable(QStringLiteral("cmark"));
    if (cmark.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(cmark, {QStringLiteral("--unsafe")});
    if (!process.waitForStarted())
        return std::nullopt;
    process.write(markdown.data(), qint64(markdown.size()));
    process.closeWriteChannel();
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

// U+FEFF inside the text is a character like any other: in code spans, link
// titles and destinations, code lines and HTML block lines alike, at the start
// of each as well.
#define BOM "\xEF\xBB\xBF"
const Case kByteOrderMarksInside[] = {
    {"`" BOM "x`", "<p><code>" BOM "x</code></p>\n"},
    {"a `" BOM "`", "<p>a <code>" BOM "</code></p>\n"},
    {"# `" BOM "x`", "<h1><code>" BOM "x</code></h1>\n"},
    {"[a](/u \"" BOM "x\")", "<p><a href=\"/u\" title=\"" BOM "x\">a</a></p>\n"},
    {"[a](/u (" BOM "x))", "<p><a href=\"/u\" title=\"" BOM "x\">a</a></p>\n"},
    {"[a]\n\n[a]: /u '" BOM "x'", "<p><a href=\"/u\" title=\"" BOM "x\">a</a></p>\n"},
    {"    " BOM "x", "<pre><code>" BOM "x\n</code></pre>\n"},
    {"    a\n    " BOM "x", "<pre><code>a\n" BOM "x\n</code></pre>\n"},
    {"```\n" BOM "x\n```", "<pre><code>" BOM "x\n</code></pre>\n"},
    {"<div>\n" BOM "x\n</div>", "<div>\n" BOM "x\n</div>\n"},
    {"<!-- a\n" BOM "x -->", "<!-- a\n" BOM "x -->\n"},
};
// Destinations: the project leaves U+FEFF as it is where cmark percent-encodes
// it, so these rows are not compared with cmark.
const Case kByteOrderMarksInDestinations[] = {
    {"[a](" BOM "/u)", "<p><a href=\"" BOM "/u\">a</a></p>\n"},
    {"![i](" BOM "/u \"" BOM "t\")", "<p><img src=\"" BOM "/u\" alt=\"i\" title=\"" BOM "t\" /></p>\n"},
    {"[a]\n\n[a]: " BOM "/u \"" BOM "t\"", "<p><a href=\"" BOM "/u\" title=\"" BOM "t\">a</a></p>\n"},
};
#undef BOM

// A definition's title in parentheses where a backslash stands before a "("
// ("\\(" reads as a backslash and an escaped "(" when no unescaped ")" closes
// the title).
const Case kBackslashBeforeAnOpeningParenthesis[] = {
    {"[a]: /u (\\\\(C:\\)\n\n[a]", "<p><a href=\"/u\" title=\"\\(C:\\\">a</a></p>\n"},
    {"[a]: /u\n(\\\\(C:\\)\n\n[a]", "<p><a href=\"/u\" title=\"\\(C:\\\">a</a></p>\n"},
    {"[a]: /u\n(x \\\\( y\\)\n\n[a]", "<p><a href=\"/u\" title=\"x \\( y\\\">a</a></p>\n"},
    {"[a]: /u (a\\\\(b\\\\(c\\)\n\n[a]", "<p><a href=\"/u\" title=\"a\\(b\\(c\\\">a</a></p>\n"},
    // A bare "(" still stops it.
    {"[a]: /u\n(\\\\ (C:\\)\n\n[a]", "<p>(\\ (C:)</p>\n<p><a href=\"/u\">a</a></p>\n"},
};

// Raw HTML over lines in a setext heading is written as in a paragraph: the
// blanks before a line end inside it stay.
const Case kRawHtmlInSetextHeadings[] = {
    {"a <b c=\"x  \ny\">\n---", "<h2>a <b c=\"x  \ny\"></h2>\n"},
    {"a <b c=\"x\t\ny\">\n---", "<h2>a <b c=\"x\t\ny\"></h2>\n"},
    {"a <?x  \ny?>\n===", "<h1>a <?x  \ny?></h1>\n"},
    {"a <!-- x  \ny -->\n===", "<h1>a <!-- x  \ny --></h1>\n"},
    {"a <![CDATA[x  \ny]]>\n===", "<h1>a <![CDATA[x  \ny]]></h1>\n"},
    {"a <!X x  \ny>\n===", "<h1>a <!X x  \ny></h1>\n"},
    {"> a <b c=\"x  \n> y\">\n> ---", "<blockquote>\n<h2>a <b c=\"x  \ny\"></h2>\n</blockquote>\n"},
    // The heading still trims its own ends.
    {"a <b c=\"x\ny\">  \n---", "<h2>a <b c=\"x\ny\"></h2>\n"},
    {"a <b c=\"x  \ny\">", "<p>a <b c=\"x  \ny\"></p>\n"},
};

template <size_t N>
void CheckRows(const Case (&cases)[N]) {
    for (const Case& c : cases) {
        EXPECT_EQ(ToHTML(QString::fromUtf8(c.markdown)).toStdString(), std::string(c.html))
            << "markdown: " << c.markdown;
    }
}

} // namespace

TEST(ToHTML, Frame) {
    Check({
        {"", ""},
        {"  \n\t\n\n", ""},
        {"Hello", "<p>Hello</p>\n"},
        {"a\n\nb", "<p>a</p>\n<p>b</p>\n"},
        {"a\r\n\r\nb", "<p>a</p>\n<p>b</p>\n"},
        {"a\r\rb", "<p>a</p>\n<p>b</p>\n"},
    });
    // The same text twice gives the same fragment.
    EXPECT_EQ(ToHTML(QStringLiteral("- a\n- b")), ToHTML(QStringLiteral("- a\n- b")));
}

TEST(ToHTML, ParagraphsAndLineBreaks) {
    Check({
        {"a\nb", "<p>a\nb</p>\n"},
        {"foo  \nbar", "<p>foo<br />\nbar</p>\n"},
        {"foo\\\nbar", "<p>foo<br />\nbar</p>\n"},
        {"ab  \nc", "<p>ab<br />\nc</p>\n"},
        {"a  \nb", "<p>a<br />\nb</p>\n"},
        {"foo \nbar", "<p>foo\nbar</p>\n"},
        {"foo\t\nbar", "<p>foo\nbar</p>\n"},
        // Only at a line end.
        {"foo  *bar*", "<p>foo  <em>bar</em></p>\n"},
        {"*a*  \nb", "<p><em>a</em><br />\nb</p>\n"},
        {"*a*\\\nb", "<p><em>a</em><br />\nb</p>\n"},
        {"*foo  \nbar*", "<p><em>foo<br />\nbar</em></p>\n"},
        {"*a \nb*", "<p><em>a\nb</em></p>\n"},
        {"[a  \nb](/u)", "<p><a href=\"/u\">a<br />\nb</a></p>\n"},
        // Never at the end of a block; an escaped backslash is no break.
        {"foo\\", "<p>foo\\</p>\n"},
        {"foo  ", "<p>foo</p>\n"},
        {"foo\\\\\nbar", "<p>foo\\\nbar</p>\n"},
        {"foo\\\\\\\nbar", "<p>foo\\<br />\nbar</p>\n"},
        {"foo  \nbar\n===", "<h1>foo<br />\nbar</h1>\n"},
        {"`a  \nb`", "<p><code>a   b</code></p>\n"},
    });
}

TEST(ToHTML, ReferencesAndEscapesInText) {
    Check({
        {"&ouml; &amp; &#35;", "<p>ö &amp; #</p>\n"},
        {"*&ouml;*", "<p><em>ö</em></p>\n"},
        {"[&ouml;](/u)", "<p><a href=\"/u\">ö</a></p>\n"},
        {"# &ouml;", "<h1>ö</h1>\n"},
        {"\\*not emphasis\\*", "<p>*not emphasis*</p>\n"},
        {"a < b", "<p>a &lt; b</p>\n"},
        {"&#92;&#42;", "<p>\\*</p>\n"},
        {"&#92;*", "<p>\\*</p>\n"},
        {"\\&amp;", "<p>&amp;amp;</p>\n"},
        {"&#0; &#xD800; &#x110000;", "<p>\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD</p>\n"},
        {"&acE;", "<p>\xE2\x88\xBE\xCC\xB3</p>\n"},
        {"&nosuch; &amp", "<p>&amp;nosuch; &amp;amp</p>\n"},
        {"\\a \\\\ \\` \\é", "<p>\\a \\ ` \\é</p>\n"},
        {"\"quoted\" 'single'", "<p>&quot;quoted&quot; 'single'</p>\n"},
    });
}

TEST(ToHTML, Headings) {
    Check({
        {"# foo", "<h1>foo</h1>\n"},
        {"###### foo", "<h6>foo</h6>\n"},
        {"#", "<h1></h1>\n"},
        {"# #", "<h1></h1>\n"},
        {"#   ", "<h1></h1>\n"},
        {"### ###", "<h3></h3>\n"},
        {"## foo ##", "<h2>foo</h2>\n"},
        {"# foo #   ", "<h1>foo</h1>\n"},
        {"# foo#", "<h1>foo#</h1>\n"},
        // The closing sequence is removed by the parser alone.
        {"# foo## #", "<h1>foo##</h1>\n"},
        {"# foo \\# #", "<h1>foo #</h1>\n"},
        {"## foo \\#", "<h2>foo #</h2>\n"},
        {"#   foo   bar   ", "<h1>foo   bar</h1>\n"},
        {"# foo *bar*", "<h1>foo <em>bar</em></h1>\n"},
        {"# `  a  `", "<h1><code> a </code></h1>\n"},
        {"Foo\n===", "<h1>Foo</h1>\n"},
        {"Foo\n---", "<h2>Foo</h2>\n"},
        {"Foo\nBar\n===", "<h1>Foo\nBar</h1>\n"},
        {"# a\nb", "<h1>a</h1>\n<p>b</p>\n"},
    });
}

TEST(ToHTML, RawHtmlOverLinesInASetextHeading) {
    CheckRows(kRawHtmlInSetextHeadings);
}

// A setext heading writes its inline content as a paragraph does; only the
// tags around it differ.
TEST(ToHTML, ASetextHeadingWritesItsLinesAsAParagraph) {
    // Every line starts with "w", so no line opens a block.
    const std::vector<std::string> pieces = {
        "a ", "<b c=\"x", "\"", "  \nw", " \nw", "\t\nw", "\nw", "y", "\">", ">", "<?x", "?>", "<!-- ", "-->",
        "<![CDATA[", "]]>", "<!X y ", "`", "``", "*", "x", " ", "  ", "<b", "/>", "</b>", "'", "c='", "\\", "&amp;"};
    std::mt19937_64 rng(70);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 24);
    for (int k = 0; k < 3000; ++k) {
        std::string doc = "w";
        for (int n = length(rng); n > 0; --n)
            doc += pieces[pick(rng)];
        doc += "w";
        const std::string paragraph = ToHTML(QString::fromUtf8(doc)).toStdString();
        const std::string heading = ToHTML(QString::fromUtf8(doc + "\n===")).toStdString();
        ASSERT_TRUE(paragraph.rfind("<p>", 0) == 0 && paragraph.size() >= 8) << "markdown: " << doc;
        ASSERT_EQ(heading, "<h1>" + paragraph.substr(3, paragraph.size() - 8) + "</h1>\n") << "markdown: " << doc;
    }
}

TEST(ToHTML, BlockQuotesAndThematicBreaks) {
    Check({
        {">", "<blockquote>\n</blockquote>\n"},
        {"> foo", "<blockquote>\n<p>foo</p>\n</blockquote>\n"},
        {"> > foo", "<blockquote>\n<blockquote>\n<p>foo</p>\n</blockquote>\n</blockquote>\n"},
        {"> # foo", "<blockquote>\n<h1>foo</h1>\n</blockquote>\n"},
        {"> # foo #", "<blockquote>\n<h1>foo</h1>\n</blockquote>\n"},
        {"> ## foo ##", "<blockquote>\n<h2>foo</h2>\n</blockquote>\n"},
        {"***", "<hr />\n"},
        {"---", "<hr />\n"},
        {"___", "<hr />\n"},
        {"* * *", "<hr />\n"},
        {"- ***", "<ul>\n<li><hr />\n</li>\n</ul>\n"},
        {"- # foo", "<ul>\n<li><h1>foo</h1>\n</li>\n</ul>\n"},
        {"- # foo #", "<ul>\n<li><h1>foo</h1>\n</li>\n</ul>\n"},
    });
}

TEST(ToHTML, CodeBlocks) {
    Check({
        {"~~~\n~~~", "<pre><code></code></pre>\n"},
        {"~~~\n\n~~~", "<pre><code>\n</code></pre>\n"},
        {"~~~\na\n  b\n~~~", "<pre><code>a\n  b\n</code></pre>\n"},
        {"```\na\n```", "<pre><code>a\n</code></pre>\n"},
        {"~~~\naaa\n\nbbb", "<pre><code>aaa\n\nbbb\n</code></pre>\n"},
        {"  ~~~\n  aaa\naaa\n  ~~~", "<pre><code>aaa\naaa\n</code></pre>\n"},
        {"   ~~~\n     x\n~~~", "<pre><code>  x\n</code></pre>\n"},
        {"~~~\n&amp; <b>\n~~~", "<pre><code>&amp;amp; &lt;b&gt;\n</code></pre>\n"},
        {"~~~ ruby startline=3\ndef foo(x)\n  return 3\nend\n~~~",
         "<pre><code class=\"language-ruby\">def foo(x)\n  return 3\nend\n</code></pre>\n"},
        {"    a\n\n    b", "<pre><code>a\n\nb\n</code></pre>\n"},
        {"      x", "<pre><code>  x\n</code></pre>\n"},
        {"\tfoo\tbar", "<pre><code>foo\tbar\n</code></pre>\n"},
        {"  \tfoo", "<pre><code>foo\n</code></pre>\n"},
        {">\t\tfoo", "<blockquote>\n<pre><code>  foo\n</code></pre>\n</blockquote>\n"},
    });
}

TEST(ToHTML, FencedCodeInfoStrings) {
    const struct {
        const char* info;
        const char* tag;
    } cases[] = {
        {"", "<code>"},
        {"   ", "<code>"},
        {" ruby startline=3 title=x", "<code class=\"language-ruby\">"},
        {"ruby", "<code class=\"language-ruby\">"},
        {" f&ouml;&ouml;", "<code class=\"language-föö\">"},
        {" a\\_b", "<code class=\"language-a_b\">"},
        {" a&#32;b", "<code class=\"language-a b\">"},
        {" a\\ b", "<code class=\"language-a\\\">"},
        {" &lt;x&gt;", "<code class=\"language-&lt;x&gt;\">"},
        {"a\"b", "<code class=\"language-a&quot;b\">"},
        {"a\tb", "<code class=\"language-a\">"},
        {"a\tb c", "<code class=\"language-a\">"},
    };
    for (const auto& c : cases) {
        const QString md = QStringLiteral("~~~") + QString::fromUtf8(c.info) + QStringLiteral("\nx\n~~~");
        const QString expected = QStringLiteral("<pre>") + QString::fromUtf8(c.tag) + QStringLiteral("x\n</code></pre>\n");
        EXPECT_EQ(ToHTML(md), expected) << c.info;
    }
}

TEST(ToHTML, CodeSpans) {
    Check({
        {"`foo`", "<p><code>foo</code></p>\n"},
        {"` a `", "<p><code>a</code></p>\n"},
        {"`  a  `", "<p><code> a </code></p>\n"},
        {"` a`", "<p><code> a</code></p>\n"},
        {"` `", "<p><code> </code></p>\n"},
        {"`  `", "<p><code>  </code></p>\n"},
        {"`a & <b>`", "<p><code>a &amp; &lt;b&gt;</code></p>\n"},
        {"`&amp;`", "<p><code>&amp;amp;</code></p>\n"},
        {"`foo\nbar`", "<p><code>foo bar</code></p>\n"},
        {"`\nfoo\n`", "<p><code>foo</code></p>\n"},
        {"`\ta\t`", "<p><code>\ta\t</code></p>\n"},
        {"``foo`bar``", "<p><code>foo`bar</code></p>\n"},
        {"`foo``bar`", "<p><code>foo``bar</code></p>\n"},
        {"`foo``", "<p>`foo``</p>\n"},
        {"``", "<p>``</p>\n"},
        {"`a", "<p>`a</p>\n"},
        {"`foo\\`", "<p><code>foo\\</code></p>\n"},
        {"\\``foo`", "<p>`<code>foo</code></p>\n"},
        {"*`*`*", "<p><em><code>*</code></em></p>\n"},
        {"`<a href=\"`\">`", "<p><code>&lt;a href=&quot;</code>&quot;&gt;`</p>\n"},
    });
}

TEST(ToHTML, HtmlBlocksAndInlineHtml) {
    Check({
        {"<div>\n*hello*\n</div>", "<div>\n*hello*\n</div>\n"},
        {"<div>a & b</div>", "<div>a & b</div>\n"},
        {"  <!-- x -->", "  <!-- x -->\n"},
        {"a <span>b</span>", "<p>a <span>b</span></p>\n"},
        {"a <b2\ndata=\"foo\" >", "<p>a <b2\ndata=\"foo\" ></p>\n"},
        {"a <!-- b\nc --> d", "<p>a <!-- b\nc --> d</p>\n"},
        // Processing instructions run over line endings up to the first "?>".
        {"a <?x\ny?>", "<p>a <?x\ny?></p>\n"},
        {"a <?x\n\ny?>", "<p>a &lt;?x</p>\n<p>y?&gt;</p>\n"},
        {"a <?x <?y\nz?> ?>", "<p>a <?x <?y\nz?> ?&gt;</p>\n"},
        {"a <?x\ny? > <?z\n?>", "<p>a <?x\ny? > <?z\n?></p>\n"},
        {"- a <?x\n  y?>", "<ul>\n<li>a <?x\ny?>\n</li>\n</ul>\n"},
        {"> a <?x\n> y?>", "<blockquote>\n<p>a <?x\ny?></p>\n</blockquote>\n"},
        {"> a <?x\ny?>", "<blockquote>\n<p>a <?x\ny?></p>\n</blockquote>\n"},
        {"a <?php x ?> <![CDATA[ <> ]]> <!DOCTYPE x>", "<p>a <?php x ?> <![CDATA[ <> ]]> <!DOCTYPE x></p>\n"},
        {"a <!-- b -- c -->", "<p>a &lt;!-- b -- c --&gt;</p>\n"},
        {"a <a x=\"y\"z>", "<p>a &lt;a x=&quot;y&quot;z&gt;</p>\n"},
        {"a \\<span>", "<p>a &lt;span&gt;</p>\n"},
        {"a </b > c", "<p>a </b > c</p>\n"},
    });
}

// A byte order mark at the start of the text (a file's encoding mark) is no
// text; any other U+FEFF is.
TEST(ToHTML, ALeadingByteOrderMark) {
    // Built from UTF-16: QString::fromUtf8 would drop the leading mark itself.
    const struct {
        QString markdown;
        const char* html;
    } cases[] = {
        {QStringLiteral("\uFEFF# a\n- b"), "<h1>a</h1>\n<ul>\n<li>b\n</li>\n</ul>\n"},
        {QStringLiteral("\uFEFF"), ""},
        {QStringLiteral("\uFEFF\uFEFF# a"), "<p>\xEF\xBB\xBF# a</p>\n"},
        {QStringLiteral("# a\n\uFEFF# b"), "<h1>a</h1>\n<p>\xEF\xBB\xBF# b</p>\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToHTML(c.markdown).toStdString(), std::string(c.html)) << c.markdown.toStdString();
}

TEST(ToHTML, AByteOrderMarkInsideTheTextIsText) {
    CheckRows(kByteOrderMarksInside);
    CheckRows(kByteOrderMarksInDestinations);
}

// U+FEFF is neither whitespace nor punctuation, and has no letter case: a text
// gives the same HTML as with a caseless letter in its place.
TEST(ToHTML, AByteOrderMarkActsAsACaselessLetter) {
    const std::vector<std::string> pieces = {
        "\uFEFF", "\uFEFF", "`", "``", "    ", "\n", "\n\n", "[a](", "/u", " \"", "\"", " (", ")", "'", "x",
        " ", "<div>", "\n<div>\n", "```\n", "\n```", "~~~ ", "[a]: ", "\n[a]", "<!-- ", " -->", "<b c='",
        "\n    ", "- ", "> ", "# ", "\n---\n", "![i](", "*", "_", "\\", "&amp;", "| ", "\n|-|-|\n"};
    std::mt19937_64 rng(70);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 24);
    int withMark = 0;
    for (int k = 0; k < 3000; ++k) {
        std::string doc = "w";   // never a leading mark, which the entry point skips
        for (int n = length(rng); n > 0; --n)
            doc += pieces[pick(rng)];
        const QString text = QString::fromUtf8(doc);
        if (!text.contains(QChar(0xFEFF)))
            continue;
        ++withMark;
        QString letter = text;
        letter.replace(QChar(0xFEFF), QChar(0x05D0));
        QString html = ToHTML(text);
        html.replace(QChar(0xFEFF), QChar(0x05D0));
        ASSERT_EQ(html.toStdString(), ToHTML(letter).toStdString()) << "markdown: " << doc;
    }
    EXPECT_GT(withMark, 1000);
}

TEST(ToHTML, Autolinks) {
    Check({
        {"<ab:c>", "<p><a href=\"ab:c\">ab:c</a></p>\n"},
        {"<http://a.b/c?d=1&e=2>", "<p><a href=\"http://a.b/c?d=1&amp;e=2\">http://a.b/c?d=1&amp;e=2</a></p>\n"},
        {"<ab:c\"d\\e>", "<p><a href=\"ab:c%22d%5Ce\">ab:c&quot;d\\e</a></p>\n"},
        {"<foo@bar.example.com>", "<p><a href=\"mailto:foo@bar.example.com\">foo@bar.example.com</a></p>\n"},
        {"<a:b>", "<p>&lt;a:b&gt;</p>\n"},
        {"<ab:c d>", "<p>&lt;ab:c d&gt;</p>\n"},
        {"<foo@bar>", "<p>&lt;foo@bar&gt;</p>\n"},
        {"\\<ab:c>", "<p>&lt;ab:c&gt;</p>\n"},
        {"<ab:<b>", "<p>&lt;ab:<b></p>\n"},
    });
}

TEST(ToHTML, Emphasis) {
    Check({
        {"*a*", "<p><em>a</em></p>\n"},
        {"**a**", "<p><strong>a</strong></p>\n"},
        {"_a_ __b__", "<p><em>a</em> <strong>b</strong></p>\n"},
        {"***foo***", "<p><em><strong>foo</strong></em></p>\n"},
        {"***foo*", "<p>**<em>foo</em></p>\n"},
        {"*foo**bar*", "<p><em>foo**bar</em></p>\n"},
        {"*foo**bar**baz*", "<p><em>foo<strong>bar</strong>baz</em></p>\n"},
        {"foo***bar***baz", "<p>foo<em><strong>bar</strong></em>baz</p>\n"},
        {"*foo_", "<p>*foo_</p>\n"},
        {"*foo _bar*", "<p><em>foo _bar</em></p>\n"},
        {"***a _b***", "<p><em><strong>a _b</strong></em></p>\n"},
        {"***z *y **x a****b", "<p><em><strong>z <em>y **x a</em></strong></em>b</p>\n"},
        {"foo*bar*", "<p>foo<em>bar</em></p>\n"},
        {"foo_bar_", "<p>foo_bar_</p>\n"},
        {"_foo_bar", "<p>_foo_bar</p>\n"},
        {"a * b *", "<p>a * b *</p>\n"},
        {"*(*foo*)*", "<p><em>(<em>foo</em>)</em></p>\n"},
        {"*a\nb*", "<p><em>a\nb</em></p>\n"},
        {"*\u00A0a*", "<p>*\u00A0a*</p>\n"},
        {"*\u201Ca\u201D*", "<p><em>\u201Ca\u201D</em></p>\n"},
        {"**foo \"*bar*\" foo**", "<p><strong>foo &quot;<em>bar</em>&quot; foo</strong></p>\n"},
        {"*[a*](x)", "<p>*<a href=\"x\">a*</a></p>\n"},
        {"*[a](x)*", "<p><em><a href=\"x\">a</a></em></p>\n"},
    });
}

TEST(ToHTML, Links) {
    Check({
        {"[a](/u \"t\")", "<p><a href=\"/u\" title=\"t\">a</a></p>\n"},
        {"[a](/u)", "<p><a href=\"/u\">a</a></p>\n"},
        {"[a]()", "<p><a href=\"\">a</a></p>\n"},
        {"[a](   )", "<p><a href=\"\">a</a></p>\n"},
        {"[a](<>)", "<p><a href=\"\">a</a></p>\n"},
        {"[a](</my uri>)", "<p><a href=\"/my%20uri\">a</a></p>\n"},
        {"[a](/my uri)", "<p>[a](/my uri)</p>\n"},
        {"[a](<b<c>)", "<p>[a](&lt;b<c>)</p>\n"},
        {"[a](<b)c>)", "<p><a href=\"b)c\">a</a></p>\n"},
        {"[link](foo(and(bar)))", "<p><a href=\"foo(and(bar))\">link</a></p>\n"},
        {"[link](foo(and(bar))", "<p>[link](foo(and(bar))</p>\n"},
        {"[link](foo\\(and\\(bar\\))", "<p><a href=\"foo(and(bar)\">link</a></p>\n"},
        {"[a](/u\"t\")", "<p><a href=\"/u%22t%22\">a</a></p>\n"},
        {"[a](<b>\"t\")", "<p>[a](<b>&quot;t&quot;)</p>\n"},
        {"[a](/u \"t\" )", "<p><a href=\"/u\" title=\"t\">a</a></p>\n"},
        {"[a](/u 'x')", "<p><a href=\"/u\" title=\"x\">a</a></p>\n"},
        {"[a](/u (x(y))", "<p><a href=\"/u\" title=\"x(y\">a</a></p>\n"},
        {"[a](/u \"\")", "<p><a href=\"/u\">a</a></p>\n"},
        {"[a](/u \"t)", "<p>[a](/u &quot;t)</p>\n"},
        {"[a](/u\n\"t\"\n)", "<p><a href=\"/u\" title=\"t\">a</a></p>\n"},
        {"[a](/u \"x\ny\")", "<p><a href=\"/u\" title=\"x\ny\">a</a></p>\n"},
        {"[a](/u \"&amp;&quot;<>\")", "<p><a href=\"/u\" title=\"&amp;&quot;&lt;&gt;\">a</a></p>\n"},
        {"[a](/a?b=1&c=2)", "<p><a href=\"/a?b=1&amp;c=2\">a</a></p>\n"},
        {"[a](/f&ouml;&ouml; \"&#92;*\")", "<p><a href=\"/f%C3%B6%C3%B6\" title=\"\\*\">a</a></p>\n"},
        {"[a](\\[\\]`)", "<p><a href=\"%5B%5D%60\">a</a></p>\n"},
        {"[a](/\u03C6\u03BF\u03C5)", "<p><a href=\"/%CF%86%CE%BF%CF%85\">a</a></p>\n"},
        {"[a](/\u00E9)", "<p><a href=\"/\u00E9\">a</a></p>\n"},
        {"[a](/\u00D6)", "<p><a href=\"/\u00D6\">a</a></p>\n"},
        {"[a](/a\u00A0b)", "<p><a href=\"/a%C2%A0b\">a</a></p>\n"},
        {"[a](/u\tb)", "<p>[a](/u\tb)</p>\n"},
        {"[*a*](/u)", "<p><a href=\"/u\"><em>a</em></a></p>\n"},
        {"[a *b](x) c*", "<p><a href=\"x\">a *b</a> c*</p>\n"},
        {"[a [b](x) d](y)", "<p>[a <a href=\"x\">b</a> d](y)</p>\n"},
        {"[a](x) b", "<p><a href=\"x\">a</a> b</p>\n"},
        {"a]", "<p>a]</p>\n"},
        {"[a", "<p>[a</p>\n"},
        {"\\[a](x)", "<p>[a](x)</p>\n"},
        {"[a\\](x)", "<p>[a](x)</p>\n"},
    });
}

TEST(ToHTML, ReferenceLinks) {
    const char* defs = "\n\n[foo]: /url \"t\"\n[bar]: /b\n[a b c]: /abc\n[x y]: /xy";
    const struct {
        const char* text;
        const char* html;
    } cases[] = {
        {"[foo]", "<p><a href=\"/url\" title=\"t\">foo</a></p>\n"},
        {"[Foo]", "<p><a href=\"/url\" title=\"t\">Foo</a></p>\n"},
        {"[foo] bar", "<p><a href=\"/url\" title=\"t\">foo</a> bar</p>\n"},
        {"[foo][]", "<p><a href=\"/url\" title=\"t\">foo</a></p>\n"},
        {"[foo][bar]", "<p><a href=\"/b\">foo</a></p>\n"},
        {"[baz][bar]", "<p><a href=\"/b\">baz</a></p>\n"},
        {"[foo][baz]", "<p>[foo][baz]</p>\n"},
        {"[foo][bar", "<p><a href=\"/url\" title=\"t\">foo</a>[bar</p>\n"},
        {"[foo][ba[r]", "<p><a href=\"/url\" title=\"t\">foo</a>[ba[r]</p>\n"},
        {"[foo][ ]", "<p>[foo][ ]</p>\n"},
        {"[foo](/uri)", "<p><a href=\"/uri\">foo</a></p>\n"},
        {"[foo](", "<p><a href=\"/url\" title=\"t\">foo</a>(</p>\n"},
        {"[foo]xy]", "<p><a href=\"/url\" title=\"t\">foo</a>xy]</p>\n"},
        // A label holds no unescaped brackets, so the link text is no label.
        {"[a [b] c]", "<p>[a [b] c]</p>\n"},
        {"[a [b] c][]", "<p>[a [b] c][]</p>\n"},
        {"![foo]", "<p><img src=\"/url\" alt=\"foo\" title=\"t\" /></p>\n"},
        {"[][bar]", "<p><a href=\"/b\"></a></p>\n"},
        {"[]", "<p>[]</p>\n"},
        // Labels are looked up as they are stored: trimmed, whitespace
        // collapsed (line endings too), case folded.
        {"[ foo ]", "<p><a href=\"/url\" title=\"t\"> foo </a></p>\n"},
        {"[x\ny]", "<p><a href=\"/xy\">x\ny</a></p>\n"},
        {"[X   Y]", "<p><a href=\"/xy\">X   Y</a></p>\n"},
        {"[q][x\ny]", "<p><a href=\"/xy\">q</a></p>\n"},
    };
    for (const auto& c : cases) {
        const QString md = QString::fromUtf8(c.text) + QString::fromUtf8(defs);
        EXPECT_EQ(ToHTML(md).toStdString(), std::string(c.html)) << c.text;
    }
}

// Definitions that come after the blocks using them, in every kind of block
// and container; the blocks are written as soon as they are complete.
TEST(ToHTML, DefinitionsAfterTheirUse) {
    Check({
        {"- a [x]\n  ```\n  code\n\n\n[x]: /u\n",
         "<ul>\n<li>a <a href=\"/u\">x</a>\n<pre><code>code\n\n\n</code></pre>\n</li>\n</ul>\n"},
        {"[x]\n\n- item [x]\n\n  more\n\n\n> quote [y]\n\n[x]: /u\n[y]: /v \"t\"\n",
         "<p><a href=\"/u\">x</a></p>\n<ul>\n<li><p>item <a href=\"/u\">x</a></p>\n<p>more</p>\n</li>\n</ul>\n"
         "<blockquote>\n<p>quote <a href=\"/v\" title=\"t\">y</a></p>\n</blockquote>\n"},
        {"| a | [x] |\n|---|---|\n| [x] |\n\n[x]: /u\n",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n<th><a href=\"/u\">x</a></th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
         "<td><a href=\"/u\">x</a></td>\n<td></td>\n</tr>\n</tbody>\n</table>\n"},
        {"Para [x]\n[x]: /not-def\n\n[X]: /u\n\n[x] again\n",
         "<p>Para <a href=\"/u\">x</a>\n<a href=\"/u\">x</a>: /not-def</p>\n<p><a href=\"/u\">x</a> again</p>\n"},
        {"- [x]\n\n\n- [y]\n\n[x]: /1\n- [x]: /2\n\n[y]: /3\n",
         "<ul>\n<li><p><a href=\"/1\">x</a></p>\n</li>\n<li><p><a href=\"/3\">y</a></p>\n</li>\n</ul>\n<ul>\n<li></li>\n</ul>\n"},
        {"[x]\n===\n\n    [x]\n\n<div>\n[x]\n</div>\n\n[x]\n---\n\n[x]: /u\n\n\n",
         "<h1><a href=\"/u\">x</a></h1>\n<pre><code>[x]\n</code></pre>\n<div>\n[x]\n</div>\n<h2><a href=\"/u\">x</a></h2>\n"},
        {"> [a]\n> [a]: /in-quote\n\n[b]\n> [b]: /q\n\n[c]: /c\n[c]\n",
         "<blockquote>\n<p>[a]\n[a]: /in-quote</p>\n</blockquote>\n<p><a href=\"/q\">b</a></p>\n<blockquote>\n"
         "</blockquote>\n<p><a href=\"/c\">c</a></p>\n"},
        {"1. [a]\n2. b\n\n\n   c\n[a]: /x\n",
         "<ol>\n<li><p>[a]</p>\n</li>\n<li><p>b</p>\n<p>c\n[a]: /x</p>\n</li>\n</ol>\n"},
        // Several blocks written again, each longer than before, or one shorter.
        {"[a]\n\ntext\n\n[b] *b*\n\nmore\n\n[a]: /1\n[b]: /2\n",
         "<p><a href=\"/1\">a</a></p>\n<p>text</p>\n<p><a href=\"/2\">b</a> <em>b</em></p>\n<p>more</p>\n"},
        {"[x][a-very-long-label-indeed]\n\nkeep\n\n[y]\n\n[a-very-long-label-indeed]: /u\n[y]: /v\n",
         "<p><a href=\"/u\">x</a></p>\n<p>keep</p>\n<p><a href=\"/v\">y</a></p>\n"},
    });
    // A definition writes nothing, so moving it to the front changes nothing;
    // here with the table filler budget used up (partly by an earlier table) in
    // a table that uses a label.
    auto table = [](const QString& cell, int rows) {
        return QStringLiteral("|h").repeated(200) + QStringLiteral("\n") + QStringLiteral("|-").repeated(200) +
               QStringLiteral("\n") + (QStringLiteral("|") + cell + QStringLiteral("\n")).repeated(rows) +
               QStringLiteral("\n");
    };
    // (The budget grows with the length of the text: the three have the same.)
    const QString rest = QStringLiteral("[x] and [y]\n\n") + table(QStringLiteral("x"), 30) +
                         table(QStringLiteral("[y]"), 100) + QStringLiteral("[x] [y]\n\n");
    // More blocks that wait for a definition than are noted one by one.
    EXPECT_EQ(ToHTML(QStringLiteral("[x] [y]\n\n").repeated(10050) + QStringLiteral("[y]: /v\n")),
              QStringLiteral("<p>[x] <a href=\"/v\">y</a></p>\n").repeated(10050));

    const QString html = ToHTML(QStringLiteral("[x]: /u\n\n[y]: /v\n\n") + rest);
    EXPECT_EQ(html.count(QStringLiteral("<a href=\"/v\">y</a>")), 100 + 2);
    EXPECT_EQ(ToHTML(rest + QStringLiteral("[x]: /u\n\n[y]: /v\n\n")), html);
    EXPECT_EQ(ToHTML(QStringLiteral("[x]: /u\n\n") + rest + QStringLiteral("[y]: /v\n\n")), html);
}

// A long text without definitions: the buffers of the lines already read go back
// while it is written (and are used again for later blocks), so every block, one of
// many lines among them, must come out as it does alone.
TEST(ToHTML, LongTextAcrossManyLineBuffers) {
    const QString group = QStringLiteral("# h *e*\n\npara `code`\nnext *line*\n\n```\nfence <&>\n```\n\n- a\n  b\nlazy\n\n> q\n> r\n\n");
    const QString html = ToHTML(group);
    const QString line = QStringLiteral("word *em* ").repeated(5) + QStringLiteral("\n");
    const QString longParagraph = line.repeated(8000);   // 400,000 characters: several buffers
    // Spaces at the end of a line go.
    QString expected = QStringLiteral("<p>") +
                       (QStringLiteral("word <em>em</em> ").repeated(4) + QStringLiteral("word <em>em</em>\n")).repeated(8000);
    expected.chop(1);
    expected += QStringLiteral("</p>\n");
    EXPECT_EQ(ToHTML(group.repeated(1000) + longParagraph + QStringLiteral("\n") + group.repeated(1000)),
              html.repeated(1000) + expected + html.repeated(1000));
}

// A backslash right before a title's closing delimiter escapes it when a later
// delimiter closes the title; when none does, the backslash is literal and that
// delimiter closes it.
TEST(ToHTML, TitlesEndingInABackslash) {
    Check({
        // Inline links and images.
        {"[a](/u \"C:\\\")", "<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"[a](/u 'C:\\')", "<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"![i](/u \"C:\\\")", "<p><img src=\"/u\" alt=\"i\" title=\"C:\\\" /></p>\n"},
        {"[a](/u \"C:\\\" )", "<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"[a](/u\n\"C:\\\"\n)", "<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"[a](/u \"x\ny\\\")", "<p><a href=\"/u\" title=\"x\ny\\\">a</a></p>\n"},
        {"[a](/u \"a\\\"b\\\")", "<p><a href=\"/u\" title=\"a&quot;b\\\">a</a></p>\n"},
        {"x [a](/u \"C:\\\") y", "<p>x <a href=\"/u\" title=\"C:\\\">a</a> y</p>\n"},
        // A later delimiter closes the title: the escape holds.
        {"[a](/u \"C:\\\"x\")", "<p><a href=\"/u\" title=\"C:&quot;x\">a</a></p>\n"},
        {"[a](/u 'C:\\'x')", "<p><a href=\"/u\" title=\"C:'x\">a</a></p>\n"},
        {"[a](/u \"C:\\\\\")", "<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"[a](/u (C:\\)))", "<p><a href=\"/u\" title=\"C:)\">a</a></p>\n"},
        {"[a](/u (C:\\)x))", "<p><a href=\"/u\" title=\"C:)x\">a</a></p>\n"},
        {"[a](/u \"C:\\\") [b](/v \"D:\\\")",
         "<p>[a](/u &quot;C:&quot;) <a href=\"/v\" title=\"D:\\\">b</a></p>\n"},
        // The title closes, but no ")" follows it.
        {"[a](/u \"C:\\\" x)", "<p>[a](/u &quot;C:&quot; x)</p>\n"},
        {"[a](/u (C:\\))", "<p>[a](/u (C:))</p>\n"},
        {"[a](/u (C:\\) )", "<p>[a](/u (C:) )</p>\n"},
        {"[a](/u \"C:\\\"", "<p>[a](/u &quot;C:&quot;</p>\n"},
        // Definitions, on the destination's line or the next, over two lines.
        {"[a]: /u \"C:\\\"\n\n[a]", "<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"[a]: /u\n\"C:\\\"\n\n[a]", "<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"[a]: /u\n'C:\\'\n\n[a]", "<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"[a]: /u\n(C:\\)\n\n[a]", "<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"[a]: /u\n\"C:\\\"\n[a]", "<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"[a]: /u \"x\nC:\\\"\n\n[a]", "<p><a href=\"/u\" title=\"x\nC:\\\">a</a></p>\n"},
        {"[a]: /u \"C:\\\"  \n\n![a]", "<p><img src=\"/u\" alt=\"a\" title=\"C:\\\" /></p>\n"},
        {"[a]: /u \"C:\\\"x\"\n\n[a]", "<p><a href=\"/u\" title=\"C:&quot;x\">a</a></p>\n"},
        {"[a]: /u \"C:\\\\\"\n\n[a]", "<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"[a]: /u\n\"C:\\\"\n\"x\"\n\n[a]", "<p>&quot;C:&quot;\n&quot;x&quot;</p>\n<p><a href=\"/u\">a</a></p>\n"},
        // Text after the title on its line: no title, and on the destination's
        // line no definition.
        {"[a]: /u\n\"C:\\\" x\n\n[a]", "<p>&quot;C:&quot; x</p>\n<p><a href=\"/u\">a</a></p>\n"},
        {"[a]: /u \"C:\\\" x\n\n[a]", "<p>[a]: /u &quot;C:&quot; x</p>\n<p>[a]</p>\n"},
        // A title in parentheses holding an unescaped "(" closes only at an
        // unescaped ")": an escaped one after that "(" closes nothing, and the
        // lines stay paragraph text.
        {"[a]: /u\n(note (see below\nsome text C:\\)", "<p>(note (see below\nsome text C:)</p>\n"},
        {"[a]: /u\n(note (see below\nsome text C:\\)\n\n[a]",
         "<p>(note (see below\nsome text C:)</p>\n<p><a href=\"/u\">a</a></p>\n"},
        {"- [a]: /u\n  (note (see\n  C:\\)\n\n  [a]",
         "<ul>\n<li><p>(note (see\nC:)</p>\n<p><a href=\"/u\">a</a></p>\n</li>\n</ul>\n"},
        {"> [a]: /u\n> (note (see\n> C:\\)\n>\n> [a]",
         "<blockquote>\n<p>(note (see\nC:)</p>\n<p><a href=\"/u\">a</a></p>\n</blockquote>\n"},
        {"[a]: /u (x (y C:\\)\n\n[a]", "<p>[a]: /u (x (y C:)</p>\n<p>[a]</p>\n"},
        {"[a]: /u\n(C:\\) x\n(y\\)\n\n[a]", "<p>(C:) x\n(y)</p>\n<p><a href=\"/u\">a</a></p>\n"},
        // An escaped ")" before the first unescaped "(" still closes it.
        {"[a]: /u\n(C:\\)\n(y\\)\n\n[a]", "<p>(y)</p>\n<p><a href=\"/u\" title=\"C:\\\">a</a></p>\n"},
        {"[a]: /u\n(x \\( C:\\)\n\n[a]", "<p><a href=\"/u\" title=\"x ( C:\\\">a</a></p>\n"},
        // An unescaped ")" closes a title that holds an unescaped "(".
        {"[a]: /u\n(x (y)\n\n[a]", "<p><a href=\"/u\" title=\"x (y\">a</a></p>\n"},
        {"[a]: /u\n(x (y\nz)\n\n[a]", "<p><a href=\"/u\" title=\"x (y\nz\">a</a></p>\n"},
    });    CheckRows(kBackslashBeforeAnOpeningParenthesis);
}

TEST(ToHTML, Images) {
    Check({
        {"![foo](/url)", "<p><img src=\"/url\" alt=\"foo\" /></p>\n"},
        {"![foo](/url \"t\")", "<p><img src=\"/url\" alt=\"foo\" title=\"t\" /></p>\n"},
        {"![](/url)", "<p><img src=\"/url\" alt=\"\" /></p>\n"},
        {"[![moon](moon.jpg)](/uri)", "<p><a href=\"/uri\"><img src=\"moon.jpg\" alt=\"moon\" /></a></p>\n"},
        {"![foo *bar*](/url)", "<p><img src=\"/url\" alt=\"foo bar\" /></p>\n"},
        {"![foo ![bar](/url)](/url2)", "<p><img src=\"/url2\" alt=\"foo bar\" /></p>\n"},
        {"![foo [bar](/url)](/url2)", "<p><img src=\"/url2\" alt=\"foo bar\" /></p>\n"},
        {"![[a](x)](y)", "<p><img src=\"y\" alt=\"a\" /></p>\n"},
        {"![a `b` c](/u)", "<p><img src=\"/u\" alt=\"a  c\" /></p>\n"},
        // An autolink gives its text; raw HTML gives nothing.
        {"![<http://x.y>](/u)", "<p><img src=\"/u\" alt=\"http://x.y\" /></p>\n"},
        {"![<a@b.c>](/u)", "<p><img src=\"/u\" alt=\"a@b.c\" /></p>\n"},
        {"![a <http://x.y> b](/u)", "<p><img src=\"/u\" alt=\"a http://x.y b\" /></p>\n"},
        {"![<http://a.b/?x&copy=1\"\\>](/u)", "<p><img src=\"/u\" alt=\"http://a.b/?x&amp;copy=1&quot;\\\" /></p>\n"},
        {"![*<http://x.y>*](/u)", "<p><img src=\"/u\" alt=\"http://x.y\" /></p>\n"},
        {"![[<http://x.y>](/v)](/u)", "<p><img src=\"/u\" alt=\"http://x.y\" /></p>\n"},
        {"![[a <b@c.d>](/v) ![<http://x.y>](/w)](/u)", "<p><img src=\"/u\" alt=\"a b@c.d http://x.y\" /></p>\n"},
        {"![a <b>c</b>](/u)", "<p><img src=\"/u\" alt=\"a c\" /></p>\n"},
        {"![foo\nbar](/u)", "<p><img src=\"/u\" alt=\"foo bar\" /></p>\n"},
        {"![foo  \nbar \n*b*\\\nc](/u)", "<p><img src=\"/u\" alt=\"foo bar b c\" /></p>\n"},
        // Alt text is plain text: references resolved, specials encoded.
        {"![a&amp;b \\* \"q\" < >](/u)", "<p><img src=\"/u\" alt=\"a&amp;b * &quot;q&quot; &lt; &gt;\" /></p>\n"},
        {"!\\[a](x)", "<p>![a](x)</p>\n"},
        {"\\![a](x)", "<p>!<a href=\"x\">a</a></p>\n"},
    });
}

TEST(ToHTML, Lists) {
    // A tight item's paragraph ends with its own line feed, before "</li>".
    Check({
        {"- a\n- b", "<ul>\n<li>a\n</li>\n<li>b\n</li>\n</ul>\n"},
        {"- a\n\n- b", "<ul>\n<li><p>a</p>\n</li>\n<li><p>b</p>\n</li>\n</ul>\n"},
        {"- a\n- b\n", "<ul>\n<li>a\n</li>\n<li>b\n</li>\n</ul>\n"},
        {"- a\n\n  b", "<ul>\n<li><p>a</p>\n<p>b</p>\n</li>\n</ul>\n"},
        {"1. a\n2. b", "<ol>\n<li>a\n</li>\n<li>b\n</li>\n</ol>\n"},
        {"3. a", "<ol start=\"3\">\n<li>a\n</li>\n</ol>\n"},
        {"0. a", "<ol start=\"0\">\n<li>a\n</li>\n</ol>\n"},
        {"007. a", "<ol start=\"7\">\n<li>a\n</li>\n</ol>\n"},
        {"01. a", "<ol>\n<li>a\n</li>\n</ol>\n"},
        {"2. a\n1. b", "<ol start=\"2\">\n<li>a\n</li>\n<li>b\n</li>\n</ol>\n"},
        {"- a\n+ b", "<ul>\n<li>a\n</li>\n</ul>\n<ul>\n<li>b\n</li>\n</ul>\n"},
        {"1. a\n2) b", "<ol>\n<li>a\n</li>\n</ol>\n<ol start=\"2\">\n<li>b\n</li>\n</ol>\n"},
        {"- a\n  - b", "<ul>\n<li>a\n<ul>\n<li>b\n</li>\n</ul>\n</li>\n</ul>\n"},
        {"-\n- b", "<ul>\n<li></li>\n<li>b\n</li>\n</ul>\n"},
        {"- - a", "<ul>\n<li><ul>\n<li>a\n</li>\n</ul>\n</li>\n</ul>\n"},
        {"- > a", "<ul>\n<li><blockquote>\n<p>a</p>\n</blockquote>\n</li>\n</ul>\n"},
        {"* a *", "<ul>\n<li>a *\n</li>\n</ul>\n"},
    });
}

TEST(ToHTML, Tables) {
    Check({
        {"| a | b |\n| --- | --- |\n| 1 | 2 |",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n<td>2</td>\n"
         "</tr>\n</tbody>\n</table>\n"},
        {"| a | b | c |\n|:--|:-:|--:|\n| 1 | 2 | 3 |",
         "<table>\n<thead>\n<tr>\n<th style=\"text-align: left;\">a</th>\n<th style=\"text-align: center;\">b</th>\n"
         "<th style=\"text-align: right;\">c</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n"
         "<td style=\"text-align: left;\">1</td>\n<td style=\"text-align: center;\">2</td>\n"
         "<td style=\"text-align: right;\">3</td>\n</tr>\n</tbody>\n</table>\n"},
        {"| a |\n| --- |", "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n</tbody>\n</table>\n"},
        {"| a | b |\n|---|---|\n| 1 |\n| 1 | 2 | 3 |",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n<td></td>\n"
         "</tr>\n<tr>\n<td>1</td>\n<td>2</td>\n</tr>\n</tbody>\n</table>\n"},
        {"| a | b | c |\n|---|---|",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n</tbody>\n</table>\n"},
        {"| a |\n|---|---|", "<p>| a |\n|---|---|</p>\n"},
        {"| a \\| b |\n|---|", "<table>\n<thead>\n<tr>\n<th>a | b</th>\n</tr>\n</thead>\n<tbody>\n</tbody>\n</table>\n"},
        {"|   a   |\n|---|", "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n</tbody>\n</table>\n"},
        {"| | b |\n|---|---|",
         "<table>\n<thead>\n<tr>\n<th></th>\n<th>b</th>\n</tr>\n</thead>\n<tbody>\n</tbody>\n</table>\n"},
        {"| a |\n|---|\n| 1 |\nx",
         "<table>\n<thead>\n<tr>\n<th>a</th>\n</tr>\n</thead>\n<tbody>\n<tr>\n<td>1</td>\n</tr>\n</tbody>\n</table>\n"
         "<p>x</p>\n"},
        {"| *a* | `b` |\n|---|---|",
         "<table>\n<thead>\n<tr>\n<th><em>a</em></th>\n<th><code>b</code></th>\n</tr>\n</thead>\n<tbody>\n</tbody>\n"
         "</table>\n"},
    });
}

// Edge cases where the output once differed from CommonMark's (found by
// comparing with other implementations).
TEST(ToHTML, EdgeCasesAgreeWithCommonMark) {
    Check({
        // A definition further down does not change the blocks before it:
        // the list stays loose, as it is without that definition.
        {"- [x]\n- b\n\n  [ref]: /url\n# h\n\n[x]: /u",
         "<ul>\n<li><p><a href=\"/u\">x</a></p>\n</li>\n<li><p>b</p>\n</li>\n</ul>\n<h1>h</h1>\n"},
        {"- [x]\n- b\n\n  [ref]: /url\n# h",
         "<ul>\n<li><p>[x]</p>\n</li>\n<li><p>b</p>\n</li>\n</ul>\n<h1>h</h1>\n"},
        // An underline under definitions only is text, without its container markers.
        {"> [r]: /u\n> ===", "<blockquote>\n<p>===</p>\n</blockquote>\n"},
        {"> > [r]: /u\n> > ---", "<blockquote>\n<blockquote>\n<p>---</p>\n</blockquote>\n</blockquote>\n"},
        // A complete tag alone on a line cannot interrupt a paragraph, not even lazily.
        {"- a\n<l>", "<ul>\n<li>a\n<l>\n</li>\n</ul>\n"},
        {"> a\n<l>", "<blockquote>\n<p>a\n<l></p>\n</blockquote>\n"},
        // No label after the link text: a shortcut reference and literal text.
        {"[x][o\n\n[x]: /u", "<p><a href=\"/u\">x</a>[o</p>\n"},
        // The closing sequence is the last run of "#".
        {"# a # #", "<h1>a #</h1>\n"},
        {"# # #", "<h1>#</h1>\n"},
        // A code span in a heading keeps its spaces.
        {"# a ` ` b", "<h1>a <code> </code> b</h1>\n"},
        // A line ending at either end of a code span is one of its spaces.
        {"a ``\nb ``\n===", "<h1>a <code>b</code></h1>\n"},
        {"`\nb `", "<p><code>b</code></p>\n"},
        {"`` \nb\n``", "<p><code> b</code></p>\n"},
        {"`\n`", "<p><code> </code></p>\n"},
        // Four spaces of indentation make no closing fence, whatever the opening's.
        {"  ```\naaa\n    ```\nbbb\n  ```", "<pre><code>aaa\n  ```\nbbb\n</code></pre>\n"},
        // A line break in an image description is a space in the alt text.
        {"![foo\nbar](/i.png)", "<p><img src=\"/i.png\" alt=\"foo bar\" /></p>\n"},
        // "&" in a destination is written as "&amp;", so the browser reads it as written.
        {"[a](/x?&amp;copy;)", "<p><a href=\"/x?&amp;copy;\">a</a></p>\n"},
        {"![a](/i?&amp;copy;)", "<p><img src=\"/i?&amp;copy;\" alt=\"a\" /></p>\n"},
        {"<http://a.b/?x&copy=1>", "<p><a href=\"http://a.b/?x&amp;copy=1\">http://a.b/?x&amp;copy=1</a></p>\n"},
        // An escaped backtick is no part of the backtick string after it.
        {"\\``x`", "<p>`<code>x</code></p>\n"},
        {"\\```x``", "<p>`<code>x</code></p>\n"},
        {"a\\``x` b", "<p>a`<code>x</code> b</p>\n"},
        {"\\``x``", "<p>``x``</p>\n"},
        {"\\\\``x``", "<p>\\<code>x</code></p>\n"},
        {"`a\\``b`", "<p><code>a\\``b</code></p>\n"},
        // Link text holding unescaped brackets is no label: an image around a
        // link stays text unless a full reference or an inline form follows.
        {"![[b]]\n\n[b]: /b", "<p>![<a href=\"/b\">b</a>]</p>\n"},
        {"![a [b] c][]\n\n[b]: /b\n[a b c]: /x", "<p>![a <a href=\"/b\">b</a> c][]</p>\n"},
        {"![a [b] c]\n\n[b]: /b\n[a b c]: /x", "<p>![a <a href=\"/b\">b</a> c]</p>\n"},
        {"![a [z] c]\n\n[a z c]: /x", "<p>![a [z] c]</p>\n"},
        {"[[b]]\n\n[b]: /b", "<p>[<a href=\"/b\">b</a>]</p>\n"},
        {"[x[y]z]\n\n[xyz]: /u", "<p>[x[y]z]</p>\n"},
        {"[![b]]\n\n[b]: /b\n[!b]: /x", "<p>[<img src=\"/b\" alt=\"b\" />]</p>\n"},
        {"![[b]][b]\n\n[b]: /b", "<p><img src=\"/b\" alt=\"b\" /></p>\n"},
        {"![[b]](/u)\n\n[b]: /b", "<p><img src=\"/u\" alt=\"b\" /></p>\n"},
        {"![a\\]b]\n\n[a\\]b]: /x", "<p><img src=\"/x\" alt=\"a]b\" /></p>\n"},
        {"[a\\[b][]\n\n[a\\[b]: /x", "<p><a href=\"/x\">a[b</a></p>\n"},
        // The first word of an info string ends at a space or a tab.
        {"```py\tx y\nz\n```", "<pre><code class=\"language-py\">z\n</code></pre>\n"},
        {"~~~ py\tx y\nz\n~~~", "<pre><code class=\"language-py\">z\n</code></pre>\n"},
        {"```py x\ty\nz\n```", "<pre><code class=\"language-py\">z\n</code></pre>\n"},
        // Parentheses in a definition's destination nest: an unmatched ")" ends it, and
        // what follows is then no title and no line end, so the line stays text.
        {"text\n\n[a]: /u)(v\nmore text\n", "<p>text</p>\n<p>[a]: /u)(v\nmore text</p>\n"},
        {"[a]: x)(y\n\n[a]", "<p>[a]: x)(y</p>\n<p>[a]</p>\n"},
        {"[a]: ))((\n\n[a]", "<p>[a]: ))((</p>\n<p>[a]</p>\n"},
        {"[a]: /u) \"t\"\n\n[a]", "<p>[a]: /u) &quot;t&quot;</p>\n<p>[a]</p>\n"},
        {"[a]: /u(v\n\n[a]", "<p>[a]: /u(v</p>\n<p>[a]</p>\n"},
        {"[a]: /a\n[b]: /u)(v\n[a] [b]", "<p>[b]: /u)(v\n<a href=\"/a\">a</a> [b]</p>\n"},
        {"[a]: /u)(v\n[b]: /b\n\n[b]", "<p>[a]: /u)(v\n[b]: /b</p>\n<p>[b]</p>\n"},
        {"[a]: /f(x(y))\n\n[a] ![a]", "<p><a href=\"/f(x(y))\">a</a> <img src=\"/f(x(y))\" alt=\"a\" /></p>\n"},
        {"[a]: /f(x)\n\"t\"\n\n[a]", "<p><a href=\"/f(x)\" title=\"t\">a</a></p>\n"},
        {"[a]: <x)(y>\n\n[a]", "<p><a href=\"x)(y\">a</a></p>\n"},
        // A nested pair closed right before a line end leaves the destination open at
        // the link's own level: the line end ends it, and the next line may go on.
        {"see [the docs](https://e.org/f(x)\n\"Title\") here",
         "<p>see <a href=\"https://e.org/f(x)\" title=\"Title\">the docs</a> here</p>\n"},
        {"see ![the docs](https://e.org/f(x)\n\"Title\") here",
         "<p>see <img src=\"https://e.org/f(x)\" alt=\"the docs\" title=\"Title\" /> here</p>\n"},
        {"[a](/f(x)\n)", "<p><a href=\"/f(x)\">a</a></p>\n"},
        {"![i](/f(x)\n)", "<p><img src=\"/f(x)\" alt=\"i\" /></p>\n"},
        {"[a](/f((x))\n\"t\")", "<p><a href=\"/f((x))\" title=\"t\">a</a></p>\n"},
        {"[a](/f(x\n)", "<p>[a](/f(x\n)</p>\n"},
        {"[a](/u)(v)", "<p><a href=\"/u\">a</a>(v)</p>\n"},
    });
}

// The rows above where the project writes what cmark writes, checked against
// cmark when it is installed.
TEST(ToHTML, RowsAgreeWithCmark) {
    if (!CmarkHtml("a"))
        GTEST_SKIP() << "cmark is not installed";
    std::vector<Case> rows;
    for (const Case& c : kByteOrderMarksInside)
        rows.push_back(c);
    for (const Case& c : kBackslashBeforeAnOpeningParenthesis)
        rows.push_back(c);
    for (const Case& c : kRawHtmlInSetextHeadings)
        rows.push_back(c);
    for (const Case& c : rows) {
        const std::optional<std::string> cmark = CmarkHtml(c.markdown);
        ASSERT_TRUE(cmark) << "markdown: " << c.markdown;
        EXPECT_EQ(*cmark, std::string(c.html)) << "markdown: " << c.markdown;
    }
}
