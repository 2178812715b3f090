/*
 * Checks the XML formatter from its tokens up to the status text shown to the user. Tables fix the
 * exact output and the exact message for each fault. Fixed and random documents are then held
 * against other parsers: xmllint for what is accepted, QXmlStreamReader for what a document still
 * means after formatting, and expat for the white space that xml:space keeps. The checks that need
 * xmllint or python3 are skipped where these are missing. A formatter may be used again for
 * another document, and its error message, empty after success, belongs to the last run.
 */
#include "tools/text/XmlFormatter.h"
#include "PythonPerDocument.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <atomic>
#include <random>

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

    // Each source must come back as one token with its text unchanged. The declaration holds a ">"
    // inside a quoted value and another that ends the entity, and neither may close it. The CDATA
    // opening is recognised in lower case as well.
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
    // White space around "=" is dropped, while white space inside quotes stays. Values without
    // quotes and names without values are kept here, so that Format can refuse them with a message
    // that names the attribute.
    EXPECT_EQ(t[0].AttrList, (QStringList{"x='one two'", "y='2'", "z=3", "flag"}));

    s = "<a title='x > y'>";
    t = f.Tokenize(s);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].AttrList, QStringList{"title='x > y'"});

    // A slash marks an empty tag only directly before ">". With a space between them it becomes an
    // attribute called "/", which Format later refuses as an invalid name.
    s = "<a / >";
    t = f.Tokenize(s);
    EXPECT_EQ(t[0].Kind, XmlToken::StartTag);
    EXPECT_EQ(t[0].AttrList, QStringList{"/"});

    s = "</ a >";
    t = f.Tokenize(s);
    EXPECT_EQ(t[0].Kind, XmlToken::EndTag);
    EXPECT_EQ(t[0].Name, "a");

    // An end tag gives the slash no special meaning, so it becomes part of the name and cannot
    // match the start tag "a".
    s = "</a/>";
    t = f.Tokenize(s);
    EXPECT_EQ(t[0].Name, "a/");

    // The space after "a=" is skipped, so the value is what follows, b="x. It does not begin with
    // a quote and therefore ends at the next space, leaving y" as an attribute of its own. A quote
    // that opens a value and is never closed runs to the end of the input.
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
    // The first four inputs fail while the text is split into tokens: "<!-->" cannot use its
    // opening dashes to close itself, a second "<" inside a tag leaves the first one open, and an
    // open quote swallows the ">". Names are compared with case, and the whole content of an end
    // tag counts as its name, so "a b" does not close "a". Of several open elements, the innermost
    // is reported, with the line it was opened on.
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
        // The tokenizer's own failure wins over faults before it.
        {"<a/><b/>&x; <c", "Line 1: a tag, comment or section that starts here is never closed."},
    };
    for (const ErrorCase& c : cases) {
        // A new formatter for each case, so that no message from an earlier input can be taken for
        // this one's.
        XmlFormatter f;
        EXPECT_EQ(f.Format(U(c.input), "  ", false, false, false), QString()) << c.input;
        EXPECT_EQ(f.ErrorMessage(), U(c.message)) << c.input;
    }
}

// One row gives an input, the settings and the complete output. The output has no line end after
// the last tag.
struct FormatCase {
    const char* name;
    const char* input;
    // Repeated once for each level of depth, so a tab here gives two tabs at the second level.
    const char* unit;
    // Minifying removes the white space at the ends of each text as well as between tags, so
    // "Hello <b>world</b>" loses its space. It also overrides wrapping.
    bool minify;
    // Wrapping takes effect from two attributes on: each goes on its own line, one level deeper
    // than its tag. The text of a wrapped element then moves to a line of its own even when it is
    // short, but the end tag of an empty pair stays next to the start tag.
    bool wrap;
    // This reaches into the subset of a DOCTYPE too, but leaves alone what only looks like a
    // comment inside a quoted entity value or a processing instruction. A comment line that goes
    // takes its line break with it. An element that held only a comment keeps its two tags, on
    // separate lines unless minified.
    bool removeComments;
    const char* output;
};

// Where xml:space is "preserve", text and the tags inside are copied exactly, down to the spaces
// within a tag, until a descendant says "default". Such a descendant has its white space collapsed
// but gets no line breaks or indentation. The value can be written in the tag or declared in an
// ATTLIST, and the tag's own value wins.
TEST(XmlFormat, Output)
{
    // Outside preserved elements, runs of white space in a text become one space. A text without a
    // line break stays beside its tags, as in <a>x</a>, but one that had a line break is put on
    // its own indented line: "x\ny" becomes "x y" there. Comments and declarations are copied as
    // written, a byte order mark stays in front, and references in text and attributes are not
    // replaced in the output even where they were resolved to read xml:space.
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
        {"subset comment", "<!DOCTYPE r [ <!-- it's --> <!ELEMENT r ANY> ]><r/>", "  ", false, false, false,
         "<!DOCTYPE r [ <!-- it's --> <!ELEMENT r ANY> ]>\n<r/>"},
        {"subset pi", "<!DOCTYPE r [ <?p don't?> ]><r/>", "  ", true, false, false, "<!DOCTYPE r [ <?p don't?> ]><r/>"},
        {"bom", "\xEF\xBB\xBF<?xml version='1.0'?><r><a/></r>", "  ", false, false, false,
         "\xEF\xBB\xBF<?xml version='1.0'?>\n<r>\n  <a/>\n</r>"},
        {"bom minify", "\xEF\xBB\xBF<?xml version='1.0'?>\n<r> <a/> </r>", "  ", true, false, false,
         "\xEF\xBB\xBF<?xml version='1.0'?><r><a/></r>"},
        {"entities", "<!DOCTYPE r [<!ENTITY e 'v'>]><r a='&e;&#65;'>&e; &amp;&lt;&gt;&quot;&apos;&#x41;</r>", "  ",
         false, false, false, "<!DOCTYPE r [<!ENTITY e 'v'>]>\n<r a='&e;&#65;'>&e; &amp;&lt;&gt;&quot;&apos;&#x41;</r>"},
        {"verbatim comment", "<r><!-- a\n     b --></r>", "  ", false, false, false, "<r>\n  <!-- a\n     b -->\n</r>"},
        {"remove subset comment", "<!DOCTYPE r [ <!-- c --> <!ELEMENT r ANY> ]><r/>", "  ", false, false, true,
         "<!DOCTYPE r [ <!ELEMENT r ANY> ]>\n<r/>"},
        {"remove subset comment lines", "<!DOCTYPE r [\n  <!-- c -->\n  <!ELEMENT r ANY> <!-- d -->\n]>\n<r/>", "  ",
         true, false, true, "<!DOCTYPE r [\n  <!ELEMENT r ANY>\n]><r/>"},
        {"remove subset comments only", "<!DOCTYPE r [<!ENTITY e '<!-- x -->'><?p <!-- ?><!--y-->]><r>&e;</r>", "  ",
         false, false, true, "<!DOCTYPE r [<!ENTITY e '<!-- x -->'><?p <!-- ?>]>\n<r>&e;</r>"},
        {"preserve", "<pre xml:space=\"preserve\">  keep   these\n    spaces</pre>", "  ", false, false, false,
         "<pre xml:space=\"preserve\">  keep   these\n    spaces</pre>"},
        {"preserve minify", "<pre xml:space=\"preserve\">  keep   these\n    spaces</pre>", "  ", true, false, false,
         "<pre xml:space=\"preserve\">  keep   these\n    spaces</pre>"},
        {"preserve descendants", "<r><pre xml:space='preserve'>  a <b  k='1' >  x  </b >\n c </pre><q> y </q></r>", "  ",
         false, false, false, "<r>\n  <pre xml:space='preserve'>  a <b  k='1' >  x  </b >\n c </pre>\n  <q>y</q>\n</r>"},
        {"preserve until default", "<r xml:space='preserve'> a <d xml:space='default'>  x  <e  k='1'> y </e> </d> </r>",
         "  ", false, false, false, "<r xml:space='preserve'> a <d xml:space='default'>x<e k='1'>y</e></d> </r>"},
        {"preserve again", "<r xml:space='preserve'><d xml:space='default'> x <e xml:space='preserve'> y </e> </d></r>",
         "  ", false, false, false, "<r xml:space='preserve'><d xml:space='default'>x<e xml:space='preserve'> y </e></d></r>"},
        {"preserve declared", "<!DOCTYPE r [<!ATTLIST pre xml:space (preserve) #FIXED 'preserve'>]><r><pre>  a\n b </pre></r>",
         "  ", false, false, false,
         "<!DOCTYPE r [<!ATTLIST pre xml:space (preserve) #FIXED 'preserve'>]>\n<r>\n  <pre>  a\n b </pre>\n</r>"},
        {"default overrides declared", "<!DOCTYPE r [<!ATTLIST pre xml:space CDATA 'preserve'>]><pre xml:space='default'> a  b </pre>",
         "  ", false, false, false,
         "<!DOCTYPE r [<!ATTLIST pre xml:space CDATA 'preserve'>]>\n<pre xml:space='default'>a b</pre>"},
        {"preserve comments removed", "<p xml:space='preserve'> a <!-- c --> b </p>", "  ", false, false, true,
         "<p xml:space='preserve'> a  b </p>"},
        {"preserve wrap", "<r><p xml:space='preserve' a='1'> x </p><q/></r>", "  ", false, true, false,
         "<r>\n  <p\n    xml:space='preserve'\n    a='1'> x </p>\n  <q/>\n</r>"},
        {"preserve empty", "<r><p xml:space='preserve'></p><p xml:space='preserve'> </p></r>", "  ", false, false, false,
         "<r>\n  <p xml:space='preserve'></p>\n  <p xml:space='preserve'> </p>\n</r>"},
        // xml:space is read as XML reads it: references replaced, white space
        // normalised (and trimmed for a tokenized type).
        {"preserve by reference", "<r><pre xml:space='&#112;reserve'>  a\n b </pre><q> y </q></r>", "  ", false, false,
         false, "<r>\n  <pre xml:space='&#112;reserve'>  a\n b </pre>\n  <q>y</q>\n</r>"},
        {"preserve by reference minify", "<r><pre xml:space='&#x70;reserve'>  a\n b </pre><q> y </q></r>", "  ", true,
         false, false, "<r><pre xml:space='&#x70;reserve'>  a\n b </pre><q>y</q></r>"},
        {"preserve by entity wrap", "<!DOCTYPE r [<!ENTITY p 'preserve'>]><r><pre xml:space='&p;' a='1'>  a\n b </pre></r>",
         "  ", false, true, false,
         "<!DOCTYPE r [<!ENTITY p 'preserve'>]>\n<r>\n  <pre\n    xml:space='&p;'\n    a='1'>  a\n b </pre>\n</r>"},
        {"preserve by entity minify", "<!DOCTYPE r [<!ENTITY p 'pre'><!ENTITY q '&p;serve'>]><r><pre xml:space='&q;'> a  b </pre></r>",
         "  ", true, false, false, "<!DOCTYPE r [<!ENTITY p 'pre'><!ENTITY q '&p;serve'>]><r><pre xml:space='&q;'> a  b </pre></r>"},
        {"preserve by reference comments removed", "<p xml:space='&#112;reserve'> a <!-- c --> b </p>", "  ", false, false,
         true, "<p xml:space='&#112;reserve'> a  b </p>"},
        {"preserve by entity comments removed", "<!DOCTYPE p [<!ENTITY p 'preserve'>]><p xml:space='&p;'> a <!-- c --> b </p>",
         "  ", true, false, true, "<!DOCTYPE p [<!ENTITY p 'preserve'>]><p xml:space='&p;'> a  b </p>"},
        {"preserve declared by reference", "<!DOCTYPE r [<!ATTLIST pre xml:space CDATA '&#112;reserve'>]><r><pre>  a\n b </pre></r>",
         "  ", false, false, false,
         "<!DOCTYPE r [<!ATTLIST pre xml:space CDATA '&#112;reserve'>]>\n<r>\n  <pre>  a\n b </pre>\n</r>"},
        {"preserve declared by reference minify", "<!DOCTYPE r [<!ATTLIST pre xml:space CDATA '&#112;reserve'>]><r><pre>  a\n b </pre></r>",
         "  ", true, false, false, "<!DOCTYPE r [<!ATTLIST pre xml:space CDATA '&#112;reserve'>]><r><pre>  a\n b </pre></r>"},
        {"preserve declared by entity wrap",
         "<!DOCTYPE r [<!ENTITY p 'preserve'><!ATTLIST pre xml:space CDATA '&p;'>]><r><pre a='1' b='2'> x </pre></r>", "  ",
         false, true, false,
         "<!DOCTYPE r [<!ENTITY p 'preserve'><!ATTLIST pre xml:space CDATA '&p;'>]>\n<r>\n  <pre\n    a='1'\n    b='2'> x </pre>\n</r>"},
        {"preserve declared by reference comments removed",
         "<!DOCTYPE r [<!ATTLIST p xml:space CDATA '&#112;reserve'>]><r><p> a <!-- c --> b </p></r>", "  ", false, false, true,
         "<!DOCTYPE r [<!ATTLIST p xml:space CDATA '&#112;reserve'>]>\n<r>\n  <p> a  b </p>\n</r>"},
        {"default by reference", "<r xml:space='preserve'> a <d xml:space='&#100;efault'>  x  <e  k='1'> y </e> </d> </r>",
         "  ", false, false, false, "<r xml:space='preserve'> a <d xml:space='&#100;efault'>x<e k='1'>y</e></d> </r>"},
        {"default by entity", "<!DOCTYPE r [<!ENTITY d 'default'>]><r xml:space='preserve'> a <d xml:space='&d;'>  x  </d> </r>",
         "  ", true, false, false,
         "<!DOCTYPE r [<!ENTITY d 'default'>]><r xml:space='preserve'> a <d xml:space='&d;'>x</d> </r>"},
        {"default declared by reference",
         "<!DOCTYPE r [<!ATTLIST d xml:space CDATA '&#100;efault'>]><r xml:space='preserve'> a <d>  x  </d> </r>", "  ", false,
         false, false, "<!DOCTYPE r [<!ATTLIST d xml:space CDATA '&#100;efault'>]>\n<r xml:space='preserve'> a <d>x</d> </r>"},
        {"tokenized value trimmed",
         "<!DOCTYPE r [<!ENTITY p ' preserve'><!ATTLIST pre xml:space (default|preserve) #IMPLIED>]><r><pre xml:space='&p;  '> a  b </pre></r>",
         "  ", true, false, false,
         "<!DOCTYPE r [<!ENTITY p ' preserve'><!ATTLIST pre xml:space (default|preserve) #IMPLIED>]><r><pre xml:space='&p;  '> a  b </pre></r>"},
        {"untrimmed value means nothing", "<r><pre xml:space=' preserve'> a  b </pre><pre xml:space='pre&#10;serve'> c  d </pre></r>",
         "  ", true, false, false, "<r><pre xml:space=' preserve'>a b</pre><pre xml:space='pre&#10;serve'>c d</pre></r>"},
    };
    for (const FormatCase& c : cases) {
        XmlFormatter f;
        const QString out = f.Format(U(c.input), U(c.unit), c.minify, c.wrap, c.removeComments);
        // The message is checked before the output, because a refused input gives an empty output
        // and only the message tells why.
        EXPECT_TRUE(f.ErrorMessage().isEmpty()) << c.name << ": " << f.ErrorMessage().toStdString();
        EXPECT_EQ(out, U(c.output)) << c.name;
    }
}

// Documents that are not well-formed XML: each refused with its line and a
// message that names the fault.
TEST(XmlFormat, NotWellFormed)
{
    const ErrorCase cases[] = {
        {"<a/><b/>", "Line 1: a second root element <b> follows the first; a document has exactly one root element."},
        {"<a/>\n<b></b>", "Line 2: a second root element <b> follows the first; a document has exactly one root element."},
        {"<a/>\ntext", "Line 2: text is not allowed outside the root element."},
        {"  just   text \n", "Line 1: text is not allowed outside the root element."},
        {"<!-- only -->", "There is no root element: an XML document needs exactly one."},
        {"<a>\n&x;</a>", "Line 2: Entity 'x' not declared."},
        {"<!DOCTYPE r [<!ENTITY e 'v'>]><r>&f;</r>", "Line 1: Entity 'f' not declared."},
        {"<a x='1' x='2'/>", "Line 1: the attribute x appears twice in <a>."},
        {"<a x=1/>", "Line 1: the value of x in <a> must be in quotes."},
        {"<a\n x='<'/>", "Line 1: the value of x in <a> contains \"<\"; write &lt; instead."},
        {"<option selected></option>", "Line 1: the attribute selected in <option> has no value; write selected=\"...\"."},
        {"<a>\n\nx & y</a>", "Line 3: a \"&\" must start a reference such as &amp; or &#38; (write &amp; for the character "
                             "itself)."},
        {"<a b='x&y'/>", "Line 1: a \"&\" must start a reference such as &amp; or &#38; (write &amp; for the character "
                         "itself)."},
        {"<a>&#;</a>", "Line 1: a \"&\" must start a reference such as &amp; or &#38; (write &amp; for the character "
                       "itself)."},
        {"<a>x ]]> y</a>", "Line 1: \"]]>\" is not allowed in text; write ]]&gt; instead."},
        {"<a><!-- a -- b --></a>", "Line 1: a comment must not contain \"--\"."},
        {"<a><!-- a ---></a>", "Line 1: a comment must not contain \"--\"."},
        {"<1a/>", "Line 1: \"1a\" is not a valid element name."},
        {"<a 1b='x'/>", "Line 1: \"1b\" in <a> is not a valid attribute name."},
        {"<a / ></a>", "Line 1: \"/\" in <a> is not a valid attribute name."},
        {"<a/><?xml version='1.0'?>", "Line 1: the XML declaration <?xml ...?> must stand at the very start of the "
                                      "document, with nothing before it."},
        {" <?xml version='1.0'?><a/>", "Line 1: the XML declaration <?xml ...?> must stand at the very start of the "
                                       "document, with nothing before it."},
        {"<a>\x01</a>", "Line 1: the character U+0001 is not allowed in XML."},
        {"<a>\n\x0C</a>", "Line 2: the character U+000C is not allowed in XML."},
        {"<a>\xEF\xBF\xBF</a>", "Line 1: the character U+FFFF is not allowed in XML."},
        {"<a/><!DOCTYPE a>", "Line 1: a document type declaration must come before the root element."},
        {"<![CDATA[x]]><a/>", "Line 1: a CDATA section is only allowed inside the root element."},
        {"<a>&#0;</a>", "Line 1: Invalid character reference."},
        {"<a b='1'c='2'/>", "Line 1: the attributes b and c in <a> need white space between them."},
        {"<?xml version='2.0'?><a/>", "Line 1: Unsupported XML version."},
    };
    for (const ErrorCase& c : cases) {
        XmlFormatter f;
        EXPECT_EQ(f.Format(U(c.input), "  ", false, false, false), QString()) << c.input;
        EXPECT_EQ(f.ErrorMessage(), U(c.message)) << c.input;
    }
}

// Hand-made documents plus random ones built from good and bad pieces.
std::vector<QString> MixedDocuments()
{
    // The first three rows or so are meant to be accepted and the others mostly hold a single
    // fault each, so a disagreement points at one rule.
    std::vector<QString> docs = {
        "<a/>", "<a></a >", "<a x='1' y=\"2\">t</a>", "<?xml version='1.0' encoding='UTF-8'?>\n<a/>",
        "<!DOCTYPE r [ <!-- it's --> <!ELEMENT r ANY> ]><r/>", "<!DOCTYPE r [<!ENTITY e 'v'>]><r>&e;</r>",
        "<a>&amp;&lt;&gt;&quot;&apos;&#65;&#x41;</a>", "<a><![CDATA[ <x> & ]]></a>", "<!-- c --><a/><?p x?>",
        "\xEF\xBB\xBF<?xml version='1.0'?><a/>", "<a b='&lt;'/>", "<a>\xF0\x9F\x98\x80 \xC3\xA9</a>",
        "<a/><b/>", "<a>&x;</a>", "<a x='1' x='2'/>", "<a x=1/>", "<a x='<'/>", "<a>&</a>", "<a>]]></a>",
        "<!-- a -- b --><a/>", "<1a/>", "<a/><?xml version='1.0'?>", " <?xml version='1.0'?><a/>", "<a>\x01</a>",
        "<a / ></a>", "text", "<a b='1'c='2'/>", "<a>&#0;</a>", "<option selected/>", "<a><b></a></b>",
    };
    // Pieces that open and close elements are drawn independently, so the random documents mix
    // nesting errors, stray references, half-written section ends and control characters with
    // valid content.
    const char* pieces[] = {"<a>", "</a>", "<b/>", "<c k='v'>", "</c>", "text", " ", "\n", "&amp;", "&", "&x;",
                            "&#65;", "<!-- c -->", "<!-- - -->", "<!---->", "<![CDATA[ ]]>", "]]>", "]]", ">",
                            "<d x='1' x='2'/>", "<?p x?>", "<e y=\"<\"/>", "<f z=3/>", "\x01", "\t", "'", "\"",
                            "<s xml:space='preserve'>", "</s>", "<t xml:space='default' k='v'>", "</t>", "  x  y  "};
    // This generator gives the same sequence for the same seed on each platform, so the documents
    // stay the same from run to run.
    std::mt19937 rng(4);
    for (int round = 0; round < 400; ++round) {
        // The surrounding root element gives many of the documents a chance to be well-formed: up
        // to seven pieces go inside it, and about one document in eight gets another piece after
        // its end.
        QString doc = "<r>";
        const int count = int(rng() % 8);
        for (int k = 0; k < count; ++k)
            doc += U(pieces[rng() % std::size(pieces)]);
        doc += "</r>";
        if (rng() % 8 == 0)
            doc += U(pieces[rng() % std::size(pieces)]);
        docs.push_back(doc);
    }
    return docs;
}

// A document counts as accepted when formatting leaves no message. The returned text is not looked
// at, and a new formatter is used for each document.
bool Accepted(const QString& doc)
{
    XmlFormatter f;
    f.Format(doc, "  ", false, false, false);
    return f.ErrorMessage().isEmpty();
}

TEST(XmlFormat, AgreesWithXmllint)
{
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty())
        GTEST_SKIP() << "xmllint is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<QString> docs = MixedDocuments();
    QStringList files;
    // Each file is closed at the end of its round, when the QFile is destroyed, so all content is
    // on disk before xmllint starts.
    for (size_t i = 0; i < docs.size(); ++i) {
        const QString name = dir.filePath(QString("d%1.xml").arg(i));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(docs[i].toUtf8());
        files << name;
    }
    // One run over all files; each rejected file is named in the report.
    QProcess p;
    p.start(xmllint, QStringList{"--noout", "--nonet"} + files);
    // Waits without a time limit, since one process checks all the files.
    ASSERT_TRUE(p.waitForFinished(-1));
    const QString report = QString::fromUtf8(p.readAllStandardError());
    for (size_t i = 0; i < docs.size(); ++i) {
        // The full path with the colon after it keeps d1.xml from matching a report about d11.xml.
        const bool rejected = report.contains(files[int(i)] + ":");
        EXPECT_EQ(Accepted(docs[i]), !rejected) << docs[i].toStdString();
    }
}

// What a document says, white space aside (pretty-printing re-spaces text by
// design): the events of a full parser, with the white space of each text
// removed and texts that meet (a removed comment between them) joined. Text
// where xml:space says "preserve" is kept exactly.
QStringList Meaning(const QString& doc, bool withComments)
{
    QStringList out;
    QXmlStreamReader r(doc);
    QString text;
    // One entry for each open element, with false at the bottom for what stands outside the root.
    // The top entry says whether the current text is kept exactly, so the stack must grow and
    // shrink in step with the start and end events.
    std::vector<bool> preserve{false};
    // Ends the text collected so far and records it if something is left. It reads the top of the
    // stack, so it has to run before that stack changes; otherwise the text before a tag would be
    // judged by the wrong element.
    auto flush = [&] {
        QString t;
        for (QChar c : text)
            if (preserve.back() || (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r'))
                t += c;
        if (!t.isEmpty())
            out << "T:" + t;
        text.clear();
    };
    while (!r.atEnd()) {
        switch (r.readNext()) {
        // The reader may deliver one text in several parts, and CDATA sections arrive here too, so
        // the parts are joined until another event ends the text.
        case QXmlStreamReader::Characters:
            text += r.text();
            break;
        case QXmlStreamReader::StartElement: {
            flush();
            QString e = "S:" + r.qualifiedName().toString();
            // An element inherits its parent's setting, and an xml:space value other than the two
            // known ones leaves it as it was. The reader has already replaced references in the
            // value and applied declared defaults.
            bool keep = preserve.back();
            for (const QXmlStreamAttribute& a : r.attributes()) {
                e += " " + a.qualifiedName().toString() + "=" + a.value().toString();
                if (a.qualifiedName() == u"xml:space")
                    keep = a.value() == u"preserve" ? true : a.value() == u"default" ? false : keep;
            }
            preserve.push_back(keep);
            out << e;
            break;
        }
        case QXmlStreamReader::EndElement:
            flush();
            preserve.pop_back();
            out << "E:" + r.qualifiedName().toString();
            break;
        case QXmlStreamReader::Comment:
            // When comments are left out, the text is deliberately not ended here. " a <!-- c -->
            // b " then gives one text, just as it does in the output from which the comment was
            // removed.
            if (withComments) {
                flush();
                out << "C:" + r.text().toString();
            }
            break;
        case QXmlStreamReader::ProcessingInstruction:
            flush();
            out << "P:" + r.processingInstructionTarget().toString() + " " + r.processingInstructionData().toString();
            break;
        case QXmlStreamReader::DTD: {
            // Its comments go with the others; white space aside.
            QString dtd = r.text().toString();
            // The shortest match is needed: a greedy one would run from the first comment's start
            // to the last comment's end and remove the declarations between them.
            if (!withComments)
                dtd.remove(QRegularExpression("<!--.*?-->", QRegularExpression::DotMatchesEverythingOption));
            out << "D:" + dtd.simplified();
            break;
        }
        default:
            break;
        }
    }
    flush();
    // A parse error would end the loop early, and two documents that break at the same place could
    // then look equal.
    EXPECT_FALSE(r.hasError()) << doc.toStdString();
    return out;
}

TEST(XmlFormat, OutputIsAcceptedAndMeansTheSame)
{
    std::vector<QString> docs = MixedDocuments();
    // These documents add what the random pieces do not contain: declared defaults for xml:space,
    // values written through references and entities, a line break inside an attribute value and
    // comments within a DOCTYPE.
    docs.push_back(XmlFormatterLogic::Sample());
    docs.push_back("<r>\n  <p>Hello <b>world</b> again</p>\r\n<q a='x\ny'/>\n</r>");
    docs.push_back("<!DOCTYPE r [\n  <!-- c -->\n  <!ENTITY e 'v'> <!-- d -->\n]>\n<r>&e;</r>");
    docs.push_back("<r><pre xml:space='preserve'>  a <b> x </b>\n <!-- c --> <i xml:space='default'> y <j/> </i>\n</pre></r>");
    docs.push_back("<!DOCTYPE r [<!ATTLIST p xml:space (preserve) #FIXED 'preserve'>]><r><p>  a  <b> x </b>\n</p>\n</r>");
    docs.push_back("<r><p xml:space='&#112;reserve'>  a  <b> x </b>\n<!-- c --> </p>\n</r>");
    docs.push_back("<!DOCTYPE r [<!ENTITY p 'preserve'>]><r><p xml:space='&p;' k='1'>  a  <b> x </b>\n</p>\n</r>");
    docs.push_back("<!DOCTYPE r [<!ATTLIST p xml:space CDATA '&#112;reserve'>]><r><p> a <b xml:space='&#100;efault'> x "
                   "</b>\n</p>\n</r>");
    for (const QString& doc : docs) {
        // A rejected document has no output to compare; whether the rejection is right is the
        // business of the xmllint test.
        if (!Accepted(doc))
            continue;
        // The three bits of the mode go through all eight combinations; mode 5, for example,
        // minifies and removes comments but does not wrap.
        for (int mode = 0; mode < 8; ++mode) {
            const bool minify = mode & 1, wrap = mode & 2, removeComments = mode & 4;
            XmlFormatter f;
            const QString out = f.Format(doc, "\t", minify, wrap, removeComments);
            ASSERT_TRUE(f.ErrorMessage().isEmpty()) << doc.toStdString();
            EXPECT_TRUE(Accepted(out)) << doc.toStdString() << "\n->\n" << out.toStdString();
            // When the formatter removes comments, they are left out of the original's events as
            // well, so their loss is the one difference that is allowed.
            EXPECT_EQ(Meaning(out, !removeComments), Meaning(doc, !removeComments)) << doc.toStdString();
        }
    }
}

// The text that xml:space keeps, as expat (python3's pyexpat) reads the
// attribute, is the same after formatting in every mode; and expat finds
// such text exactly where the table expects it.
TEST(XmlFormat, PreservedTextAgreesWithExpat)
{
    const QString python = QStandardPaths::findExecutable("python3");
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // Per document: the character data and tags inside preserving elements.
    const QString script = "import sys, json, xml.parsers.expat as E\n"
                           "for d in sys.stdin.buffer.read().split(b'\\0'):\n"
                           "    p = E.ParserCreate()\n"
                           "    keep, out = [False], []\n"
                           "    def start(n, a):\n"
                           "        v = a.get('xml:space')\n"
                           "        k = True if v == 'preserve' else False if v == 'default' else keep[-1]\n"
                           "        if keep[-1] or k: out.append('<' + n + '>')\n"
                           "        keep.append(k)\n"
                           "    def end(n):\n"
                           "        keep.pop()\n"
                           "        if keep[-1]: out.append('</' + n + '>')\n"
                           "    def text(t):\n"
                           "        if keep[-1]: out.append(t)\n"
                           "    p.StartElementHandler, p.EndElementHandler, p.CharacterDataHandler = start, end, text\n"
                           "    try:\n"
                           "        p.Parse(d, True)\n"
                           "        print(json.dumps(''.join(out)))\n"
                           "    except E.ExpatError as e:\n"
                           "        print(json.dumps('error: ' + str(e)))\n";
    // The two spaces after "c" serve as the mark searched for below. Line breaks are escaped in
    // the JSON answer, so the mark is made of plain spaces, and the <i> element shows that
    // descendants keep their white space too.
    const QString ws = "  a\n\t b <i> c  </i> ";
    // The last four rows must not preserve. An undeclared attribute or one declared CDATA is not
    // trimmed, so " preserve" and "preserve " are different words from "preserve", and a space in
    // the middle spoils the value however it is written. With an enumerated or NMTOKEN type, the
    // same outer spaces are removed and the value counts.
    const struct {
        QString doc;
        bool preserved;
    } cases[] = {
        {"<r><p xml:space='preserve'>" + ws + "</p></r>", true},
        {"<r><p xml:space='&#112;reserve'>" + ws + "</p></r>", true},
        {"<r><p xml:space='&#x70;&#x72;eserve'>" + ws + "<!-- c --></p></r>", true},
        {"<!DOCTYPE r [<!ENTITY p 'preserve'>]><r><p xml:space='&p;' a='1'>" + ws + "</p></r>", true},
        {"<!DOCTYPE r [<!ENTITY s 'serve'><!ENTITY p 'pre&s;'>]><r><p xml:space='&p;'>" + ws + "</p></r>", true},
        {"<!DOCTYPE r [<!ATTLIST p xml:space CDATA '&#112;reserve'>]><r><p>" + ws + "</p></r>", true},
        {"<!DOCTYPE r [<!ENTITY p 'preserve'><!ATTLIST p xml:space CDATA '&p;'>]><r><p a='1' b='2'>" + ws + "</p></r>", true},
        {"<!DOCTYPE r [<!ATTLIST p xml:space (default|preserve) #IMPLIED>]><r><p xml:space='  preserve '>" + ws + "</p></r>",
         true},
        {"<!DOCTYPE r [<!ENTITY p ' pre'><!ATTLIST p xml:space NMTOKEN '&p;serve '>]><r><p>" + ws + "</p></r>", true},
        {"<r xml:space='preserve'>" + ws + "<d xml:space='&#100;efault'>" + ws + "</d></r>", true},
        {"<!DOCTYPE r [<!ATTLIST d xml:space CDATA '&#100;efault'>]><r xml:space='preserve'><d>" + ws + "</d>" + ws + "</r>",
         true},
        {"<r><p xml:space=' preserve'>" + ws + "</p></r>", false},
        {"<r><p xml:space='pre&#32;serve'>" + ws + "</p></r>", false},
        {"<!DOCTYPE r [<!ENTITY p 'pre serve'>]><r><p xml:space='&p;'>" + ws + "</p></r>", false},
        {"<!DOCTYPE r [<!ATTLIST p xml:space CDATA #IMPLIED>]><r><p xml:space='preserve '>" + ws + "</p></r>", false},
    };
    // Each case adds nine documents: the original, then its output in modes 0 to 7. The reading
    // loop below relies on this order.
    QStringList docs;
    for (const auto& c : cases) {
        docs << c.doc;
        for (int mode = 0; mode < 8; ++mode) {
            XmlFormatter f;
            docs << f.Format(c.doc, "\t", mode & 1, mode & 2, mode & 4);
            EXPECT_EQ(f.ErrorMessage(), QString()) << c.doc.toStdString();
        }
    }
    QStringList kept;
    QString errors;
    // A fatal failure in the helper only leaves the helper, so it is wrapped here to end this test
    // as well.
    ASSERT_NO_FATAL_FAILURE(RunPythonPerDocument(python, script, docs, &kept, &errors));
    // One answer is expected for each document. Any other number means that the script did not run
    // through, and the answers could not be matched to their documents.
    if (kept.size() != docs.size())
        GTEST_SKIP() << "pyexpat is not usable: " << errors.toStdString();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // For case 2, the original's answer is at 18 and those of its eight modes are at 19 to 26.
        const QString& original = kept[int(i) * 9];
        // The answers are JSON strings, so an error begins with a quotation mark before the word.
        EXPECT_FALSE(original.startsWith("\"error")) << cases[i].doc.toStdString();
        // The script records text only inside preserving elements, so the mark is absent where
        // expat does not see "preserve". This checks the table itself before the outputs are
        // measured against it.
        EXPECT_EQ(original.contains(" c  "), cases[i].preserved) << cases[i].doc.toStdString() << "\n" << original.toStdString();
        for (int mode = 0; mode < 8; ++mode)
            EXPECT_EQ(kept[int(i) * 9 + 1 + mode], original)
                << cases[i].doc.toStdString() << "\nmode " << mode << ":\n" << docs[int(i) * 9 + 1 + mode].toStdString();
    }
}

TEST(XmlFormat, FormatTwiceEqualsOnce)
{
    // Formatting adds line breaks and indentation that the second run reads as input. Text that
    // was put on its own line must be recognised as such and stay there, and white space added
    // between tags must not turn into text, or the output would change each time.
    const QString docs[] = {
        XmlFormatterLogic::Sample(),
        "<r><a x='1' y='2'>t</a><b>\n  long text\n</b><c/><!-- x --></r>",
        "<?xml version='1.0'?><r><p>Hello <b>world</b> again</p></r>",
        "<r><pre xml:space='preserve'>  a <b> x </b>\n  <i xml:space='default'> y <j/> </i>\n</pre><c> z </c></r>",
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
    // The same formatter is used for both runs on purpose, to show that the second one clears the
    // message.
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
    // The refusal is an error with its own message and an empty result, not a shortened output.
    EXPECT_TRUE(f.ErrorMessage().startsWith("The result would be larger than 256 MB")) << f.ErrorMessage().toStdString();
    // Without indentation, the same document needs only its 140,000 characters, so it is the size
    // of the result and not the depth that was refused.
    EXPECT_FALSE(f.Format(doc, "    ", true, false, false).isEmpty());
}

// A set cancel flag stops a run before it reaches the end: the fault at
// the end of this document is never reported.
TEST(XmlFormat, CancelledRunStopsEarly)
{
    QString doc = "<r>";
    for (int i = 0; i < 5000; ++i)
        doc += QString("<item n='%1'>x</item>").arg(i);
    doc += "<open>";
    const std::atomic_bool cancel(true);
    XmlFormatter f;
    // The formatter is given the flag's address, so the flag has to outlive the run.
    f.SetCancelFlag(&cancel);
    EXPECT_EQ(f.Format(doc, "  ", false, false, false), QString());
    EXPECT_TRUE(f.Cancelled());
    // A cancelled run leaves both the output and the message empty. Only Cancelled() tells it from
    // other outcomes, so a caller must ask for it before reading the result.
    EXPECT_EQ(f.ErrorMessage(), QString());

    // The wrapper reports the same state in its own result: cancelled, but neither an error nor a
    // status to show.
    const auto r = XmlFormatterLogic::Reformat(doc, 0, false, false, false, &cancel);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.isError);
    EXPECT_TRUE(r.status.isEmpty());

    // The same formatter without the flag finishes and finds the fault.
    const std::atomic_bool go(false);
    // The new flag takes the place of the first, and the next run also resets Cancelled().
    f.SetCancelFlag(&go);
    f.Format(doc, "  ", false, false, false);
    EXPECT_FALSE(f.Cancelled());
    EXPECT_EQ(f.ErrorMessage(), "<open> opened on line 1 is never closed.");
}

// One element with many attributes: duplicates are still found, among plain
// and among prefixed names.
TEST(XmlFormat, ManyAttributesOnOneElement)
{
    QString attrs;
    for (int i = 0; i < 50000; ++i)
        attrs += QString(" x%1='1' p:y%1='2'").arg(i);
    // Both prefixes are bound to the same namespace, so p:y49999 and q:y49999 are one attribute
    // although they are spelled differently. With 100,000 generated attributes, comparing each
    // pair would take about five billion steps.
    const QString head = "<a xmlns:p='urn:p' xmlns:q='urn:p'" + attrs;
    XmlFormatter f;
    EXPECT_FALSE(f.Format(head + "/>", "  ", true, false, false).isEmpty());
    EXPECT_EQ(f.ErrorMessage(), QString());
    // Repeats one of the early plain names at the very end, so the whole list lies between the
    // two.
    f.Format(head + " x17='3'/>", "  ", true, false, false);
    EXPECT_EQ(f.ErrorMessage(), "Line 1: the attribute x17 appears twice in <a>.");
    f.Format(head + " q:y49999='3'/>", "  ", true, false, false);
    EXPECT_EQ(f.ErrorMessage(), "Line 1: the attributes p:y49999 and q:y49999 in <a> are the same attribute: both "
                                "prefixes stand for \"urn:p\".");
}

TEST(XmlFormatterLogicTest, Reformat)
{
    // White space alone counts as no input: it gives a prompt instead of the missing root element
    // error.
    auto r = XmlFormatterLogic::Reformat(" \n\t ", 0, false, false, false);
    EXPECT_TRUE(r.isEmpty);
    EXPECT_EQ(r.status, "Paste or type some XML to format it.");

    r = XmlFormatterLogic::Reformat("<a/>", 0, false, false, false);
    EXPECT_EQ(r.status, "Well-formed XML: 4 bytes in, 4 out, 1 line.");

    r = XmlFormatterLogic::Reformat(" <a>é</a> ", 0, false, false, false);
    // Sizes are in UTF-8 bytes, not characters: the accented letter takes two, so the input has 11
    // bytes with its outer spaces and the output 9 without them.
    EXPECT_EQ(r.status, "Well-formed XML: 11 bytes in, 9 out, 1 line.");

    r = XmlFormatterLogic::Reformat("<a><b/></a>", 1, false, false, false);
    EXPECT_EQ(r.output, "<a>\n    <b/>\n</a>");
    // The lines take 4, 9 and 4 bytes with their line ends, 17 in all, and nothing follows the
    // last tag.
    EXPECT_EQ(r.status, "Well-formed XML: 11 bytes in, 17 out, 3 lines.");

    r = XmlFormatterLogic::Reformat("<a><b></a>", 0, false, false, false);
    EXPECT_TRUE(r.isError);
    EXPECT_TRUE(r.output.isEmpty());

    QString big = "<r>";
    for (int i = 0; i < 300; ++i)
        big += "<item>x</item>";
    big += "</r>";
    r = XmlFormatterLogic::Reformat(big, 0, false, false, false);
    // The input is 300 items of 14 bytes and 7 bytes for the root's tags, 4,207 in all. In the
    // output each item takes 17 bytes with its indent and line end, and the root's tags with one
    // line end take 8, which gives 5,108.
    EXPECT_EQ(r.status, "Well-formed XML: 4,207 bytes in, 5,108 out, 302 lines.");

    EXPECT_EQ(XmlFormatterLogic::IndentUnit(0), "  ");
    EXPECT_EQ(XmlFormatterLogic::IndentUnit(1), "    ");
    EXPECT_EQ(XmlFormatterLogic::IndentUnit(2), "\t");
    // An index of -1 does not fail but gives four spaces, the same as index 1 and not the first
    // entry.
    EXPECT_EQ(XmlFormatterLogic::IndentUnit(-1), "    ");
    // The built-in sample has to stay well-formed, since other tests here also format it and
    // expect a result.
    EXPECT_FALSE(XmlFormatterLogic::Reformat(XmlFormatterLogic::Sample(), 0, false, false, false).isError);
}

} // namespace
