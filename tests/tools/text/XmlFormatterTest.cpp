#include "tools/text/XmlFormatter.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

TEST(XmlTokenize, Kinds)
{
    XmlFormatter f;
    const QString text = "a<b>c</b>";
    const auto t = f.Tokenize(text);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].Kind, XmlToken::TextRun);
    EXPECT_EQ(t[0].Text, u"a");
    EXPECT_EQ(t[1].Kind, XmlToken::StartTag);
    EXPECT_EQ(t[1].Name, "b");
    EXPECT_EQ(t[3].Kind, XmlToken::EndTag);
    EXPECT_TRUE(f.ErrorMessage().isEmpty());

    const std::pair<const char*, qint64> single[] = {
        {"<!-- x -->", XmlToken::Comment},
        {"<![CDATA[ <not a tag> ]]>", XmlToken::CData},
        {"<![cdata[ x ]]>", XmlToken::CData},
        {"<?xml version='1.0'?>", XmlToken::Pi},
        {"<!DOCTYPE r [ <!ENTITY e 'v>'> ]>", XmlToken::Declaration},
    };
    for (const auto& [src, kind] : single) {
        XmlFormatter g;
        const QString s = U(src);
        const auto tk = g.Tokenize(s);
        ASSERT_EQ(tk.size(), 1u) << src;
        EXPECT_EQ(tk[0].Kind, kind) << src;
        EXPECT_EQ(tk[0].Text, s) << src;
    }
}

TEST(XmlTokenize, Attributes)
{
    XmlFormatter f;
    QString s = "<a x = 'one two'   y='2' z=3 flag/>";
    auto t = f.Tokenize(s);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Kind, XmlToken::EmptyTag);
    EXPECT_EQ(t[0].AttrList, (QStringList{"x='one two'", "y='2'", "z=3", "flag"}));

    s = "<a title='x > y'>";
    t = f.Tokenize(s);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].AttrList, QStringList{"title='x > y'"});

    s = "<a / >";
    t = f.Tokenize(s);
    EXPECT_EQ(t[0].Kind, XmlToken::StartTag);
    EXPECT_EQ(t[0].AttrList, QStringList{"/"});

    s = "</ a >";
    t = f.Tokenize(s);
    EXPECT_EQ(t[0].Kind, XmlToken::EndTag);
    EXPECT_EQ(t[0].Name, "a");

    s = "</a/>";
    t = f.Tokenize(s);
    EXPECT_EQ(t[0].Name, "a/");

    EXPECT_EQ(XmlFormatter::NormalizeAttributes(u" a= b=\"x y\" c='unclosed"), (QStringList{"a=b=\"x", "y\"", "c='unclosed"}));
}

TEST(XmlTokenize, LineNumbers)
{
    XmlFormatter f;
    QString s = "<a\nx='1'\ny='2'><b/>";
    auto t = f.Tokenize(s);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1].Line, 3);
    s = "<root>\r\n<a>";
    t = f.Tokenize(s);
    EXPECT_EQ(t.back().Line, 2);
    s = "<root>\r<a>";
    t = f.Tokenize(s);
    EXPECT_EQ(t.back().Line, 1);
}

struct ErrorCase {
    const char* input;
    const char* message;
};

TEST(XmlFormat, Errors)
{
    const ErrorCase cases[] = {
        {"<!-->", "Line 1: a tag, comment or section that starts here is never closed."},
        {"x\n\n<a", "Line 3: a tag, comment or section that starts here is never closed."},
        {"<a <b>", "Line 1: a tag, comment or section that starts here is never closed."},
        {"<a x='>", "Line 1: a tag, comment or section that starts here is never closed."},
        {"</>", "Line 1: a tag has no name."},
        {"<>", "Line 1: a tag has no name."},
        {"< a>", "Line 1: a tag has no name."},
        {"<a><b></a>", "Line 1: expected </b> (opened on line 1) but found </a>."},
        {"<a></A>", "Line 1: expected </a> (opened on line 1) but found </A>."},
        {"</a>", "Line 1: found </a> with no matching start tag."},
        {"<a>\n<b>", "<b> opened on line 2 is never closed."},
        {"<a></a b>", "Line 1: expected </a> (opened on line 1) but found </a b>."},
        // An apostrophe in a comment inside a DOCTYPE subset opens a quote: a
        // known false rejection of the lexical scan.
        {"<!DOCTYPE r [ <!-- it's --> ]><r/>", "Line 1: a tag, comment or section that starts here is never closed."},
    };
    for (const ErrorCase& c : cases) {
        XmlFormatter f;
        EXPECT_EQ(f.Format(U(c.input), "  ", false, false, false), QString()) << c.input;
        EXPECT_EQ(f.ErrorMessage(), U(c.message)) << c.input;
    }
}

struct FormatCase {
    const char* name;
    const char* input;
    const char* unit;
    bool minify;
    bool wrap;
    bool removeComments;
    const char* output;
};

TEST(XmlFormat, Output)
{
    const FormatCase cases[] = {
        {"empty pair", "<a></a>", "  ", false, false, false, "<a></a>"},
        {"white text", "<a> </a>", "  ", false, false, false, "<a>\n</a>"},
        {"one line", "<a>x</a>", "  ", false, false, false, "<a>x</a>"},
        {"multi-line text", "<a>x\ny</a>", "  ", false, false, false, "<a>\n  x y\n</a>"},
        {"collapse", "<name>Hello   world</name>", "  ", false, false, false, "<name>Hello world</name>"},
        {"mixed", "<p>Hello <b>world</b> again</p>", "  ", false, false, false, "<p>\n  Hello\n  <b>world</b>\n  again\n</p>"},
        {"worked", "<r><a x='1'>hi</a><b/><c>\nt\n</c></r>", "  ", false, false, false,
         "<r>\n  <a x='1'>hi</a>\n  <b/>\n  <c>\n    t\n  </c>\n</r>"},
        {"worked minify", "<r><a x='1'>hi</a><b/><c>\nt\n</c></r>", "  ", true, false, false, "<r><a x='1'>hi</a><b/><c>t</c></r>"},
        {"wrap empty tag", "<r><a x='1' y='2'/></r>", "  ", false, true, false, "<r>\n  <a\n    x='1'\n    y='2'/>\n</r>"},
        {"wrap text", "<a x='1' y='2'>t</a>", "  ", false, true, false, "<a\n  x='1'\n  y='2'>\n  t\n</a>"},
        {"wrap one attribute", "<a x='1'>t</a>", "  ", false, true, false, "<a x='1'>t</a>"},
        {"wrap empty pair", "<a x='1' y='2'></a>", "  ", false, true, false, "<a\n  x='1'\n  y='2'></a>"},
        {"wrap minify", "<a x='1' y='2'></a>", "  ", true, true, false, "<a x='1' y='2'></a>"},
        {"minify loses space", "<p>Hello <b>world</b></p>", "  ", true, false, false, "<p>Hello<b>world</b></p>"},
        {"prolog", "<?xml version='1.0'?>\n<!DOCTYPE r>\n<!-- c -->\n<r/>", "  ", false, false, false,
         "<?xml version='1.0'?>\n<!DOCTYPE r>\n<!-- c -->\n<r/>"},
        {"remove comments", "<!-- c --><r><!-- d --></r>", "  ", false, false, true, "<r>\n</r>"},
        {"remove comments minify", "<!-- c --><r><!-- d --></r>", "  ", true, false, true, "<r></r>"},
        {"tab", "<a><b><c/></b></a>", "\t", false, false, false, "<a>\n\t<b>\n\t\t<c/>\n\t</b>\n</a>"},
        {"text only", "  just   text \n", "  ", false, false, false, "just text"},
        {"verbatim comment", "<r><!-- a\n     b --></r>", "  ", false, false, false, "<r>\n  <!-- a\n     b -->\n</r>"},
    };
    for (const FormatCase& c : cases) {
        XmlFormatter f;
        const QString out = f.Format(U(c.input), U(c.unit), c.minify, c.wrap, c.removeComments);
        EXPECT_TRUE(f.ErrorMessage().isEmpty()) << c.name << ": " << f.ErrorMessage().toStdString();
        EXPECT_EQ(out, U(c.output)) << c.name;
    }
}

TEST(XmlFormat, FormatTwiceEqualsOnce)
{
    const QString docs[] = {
        XmlFormatterLogic::Sample(),
        "<r><a x='1' y='2'>t</a><b>\n  long text\n</b><c/><!-- x --></r>",
        "<?xml version='1.0'?><r><p>Hello <b>world</b> again</p></r>",
    };
    for (const QString& d : docs) {
        for (bool wrap : {false, true}) {
            XmlFormatter f;
            const QString once = f.Format(d, "  ", false, wrap, false);
            const QString twice = f.Format(once, "  ", false, wrap, false);
            EXPECT_EQ(once, twice) << d.toStdString();
        }
    }
}

TEST(XmlFormat, ErrorClearsAfterSuccess)
{
    XmlFormatter f;
    f.Format("<a>", "  ", false, false, false);
    EXPECT_FALSE(f.ErrorMessage().isEmpty());
    f.Format("<a/>", "  ", false, false, false);
    EXPECT_TRUE(f.ErrorMessage().isEmpty());
}

TEST(XmlFormat, HugeIndentationIsRefused)
{
    // 20,000 levels at a 4-space indent would need about 800 M characters.
    const int depth = 20000;
    QString doc;
    for (int i = 0; i < depth; ++i)
        doc += "<a>";
    for (int i = 0; i < depth; ++i)
        doc += "</a>";
    XmlFormatter f;
    EXPECT_EQ(f.Format(doc, "    ", false, false, false), QString());
    EXPECT_TRUE(f.ErrorMessage().startsWith("The result would be larger than 256 MB")) << f.ErrorMessage().toStdString();
    EXPECT_FALSE(f.Format(doc, "    ", true, false, false).isEmpty());
}

TEST(XmlFormatterLogicTest, Reformat)
{
    auto r = XmlFormatterLogic::Reformat(" \n\t ", 0, false, false, false);
    EXPECT_TRUE(r.isEmpty);
    EXPECT_EQ(r.status, "Paste or type some XML to format it.");

    r = XmlFormatterLogic::Reformat("<a/>", 0, false, false, false);
    EXPECT_EQ(r.status, "Well-formed XML: 4 bytes in, 4 out, 1 line.");

    r = XmlFormatterLogic::Reformat(" <a>é</a> ", 0, false, false, false);
    EXPECT_EQ(r.status, "Well-formed XML: 11 bytes in, 9 out, 1 line.");

    r = XmlFormatterLogic::Reformat("<a><b/></a>", 1, false, false, false);
    EXPECT_EQ(r.output, "<a>\n    <b/>\n</a>");
    EXPECT_EQ(r.status, "Well-formed XML: 11 bytes in, 17 out, 3 lines.");

    r = XmlFormatterLogic::Reformat("<a><b></a>", 0, false, false, false);
    EXPECT_TRUE(r.isError);
    EXPECT_TRUE(r.output.isEmpty());

    QString big = "<r>";
    for (int i = 0; i < 300; ++i)
        big += "<item>x</item>";
    big += "</r>";
    r = XmlFormatterLogic::Reformat(big, 0, false, false, false);
    EXPECT_EQ(r.status, "Well-formed XML: 4,207 bytes in, 5,108 out, 302 lines.");

    EXPECT_EQ(XmlFormatterLogic::IndentUnit(0), "  ");
    EXPECT_EQ(XmlFormatterLogic::IndentUnit(1), "    ");
    EXPECT_EQ(XmlFormatterLogic::IndentUnit(2), "\t");
    EXPECT_EQ(XmlFormatterLogic::IndentUnit(-1), "    ");
    EXPECT_FALSE(XmlFormatterLogic::Reformat(XmlFormatterLogic::Sample(), 0, false, false, false).isError);
}

} // namespace
