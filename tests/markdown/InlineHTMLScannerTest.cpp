// Autolink and raw inline HTML scanners: end positions on hand-made
// character arrays ("\n" stands for a line ending character).
#include "InlineTestSupport.h"
#include "markdown/MKInlineHTMLScanner.h"

#include <gtest/gtest.h>

using namespace DozevazaDed;
using namespace DozevazaDed::MKInlineHTMLScanner;
using InlineTest::Source;

namespace {

// Feeds hand-made character arrays to the scanners for raw HTML and autolinks and checks where a
// match ends. A row pairs a text with the position just past its closing ">", and 0 means no
// match. The loops build a Source and start the scanner after the opener: index 1 after "<", index
// 2 after "<!", "<?" or "</". The last test goes one level up, to HandleLeftAngleBracket, which
// takes the index of the "<" itself and returns a node or nothing.
struct Case {
    const char* text;
    qint64 end;
};

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

} // namespace

// The declaration name must be upper case and directly followed by a space: a line ending right
// after DOCTYPE gives 0, while a space and then the line ending gives 16. The CDATA keyword
// matches in lower case too.
TEST(InlineHTMLScanner, DeclarationsCommentsAndCData) {
    // Positions count from the "<" at 0; the scanner starts after "<!".
    const Case cases[] = {
        {"<!-- a -->", 10},        {"<!---->", 7},         {"<!-->", 0},           {"<!--->", 0},
        {"<!-- a -- b -->", 0},    {"<!-- a --->", 0},     {"<!-- a\nb -->", 12},  {"<![CDATA[ x ]]>", 15},
        {"<![cdata[ x ]]>", 15},   {"<![CDATX[ x ]]>", 0}, {"<![CDATA[]]>", 12},   {"<!DOCTYPE html>", 15},
        {"<!doctype html>", 0},    {"<!Doctype html>", 0}, {"<!DOCTYPE>", 0},      {"<!DOCTYPE >", 0},
        {"<!1 x>", 0},             {"<!DOCTYPE\nhtml>", 0}, {"<!DOCTYPE \nhtml>", 16}, {"<!ABCDEF", 0},
    };
    for (const Case& c : cases) {
        Source src(S(c.text));
        EXPECT_EQ(ScanDeclarationCommentOrCData(src.Chars, 2), c.end) << c.text;
    }
}

TEST(InlineHTMLScanner, ProcessingInstructions) {
    const Case cases[] = {{"<?xml x ?>", 10}, {"<?x?>", 5}, {"<?" "?>", 4}, {"<?x\n?>", 6},
                         {"<?x\ny\nz?>", 9}, {"<?\n?>", 5}, {"<?x? >\n?", 0}, {"<?x?", 0}};
    for (const Case& c : cases) {
        Source src(S(c.text));
        EXPECT_EQ(ScanProcessingInstruction(src.Chars, 2), c.end) << c.text;
    }
}

TEST(InlineHTMLScanner, OpenAndClosingTags) {
    // Attributes need whitespace between them, so a name right after a closing quote gives 0, and
    // a no-break space does not count as whitespace. A quoted value may hold ">", "=" and a line
    // ending; an unquoted one may not hold "=" or a backtick.
    const Case open[] = {
        {"<a>", 3},
        {"<a", 0},
        {"<a/", 0},
        {"<a/>", 4},
        {"<a />", 5},
        {"<a / >", 0},
        {"<h1>", 4},
        {"<my-element>", 12},
        {"<1a>", 0},
        {"<a_b>", 0},
        {"<a x>", 5},
        {"<a x y z>", 9},
        {"<a _x :y>", 9},
        {"<a .x>", 0},
        {"<a x.y-z:w_1>", 13},
        {"<a x=y>", 7},
        {"<a x=./f.png/>", 14},
        {"<a x=\"\">", 8},
        {"<a x=>", 0},
        {"<a x= >", 0},
        {"<a x='\"<>=\n'>", 13},
        {"<a x=\"y\"z=1>", 0},
        {"<a =y>", 0},
        {"<a x=y=z>", 0},
        {"<a x=\"y", 0},
        {"<a x=\"y\"", 0},
        {"<a\nx\n=\n'y'\n>", 12},
        {"<a\u00A0x>", 0},
        {"<DIV Class=x>", 13},
        {"<a x=y`>", 0},
    };
    for (const Case& c : open) {
        Source src(S(c.text));
        QString name;
        EXPECT_EQ(FindOpenTag(src.Chars, 1, name), c.end) << c.text;
    }
    const Case closing[] = {{"</a>", 4}, {"</a >", 5}, {"</a\n>", 5}, {"</ a>", 0}, {"</a x>", 0}, {"</a/>", 0},
                            {"</A1-b>", 7}};
    for (const Case& c : closing) {
        Source src(S(c.text));
        QString name;
        EXPECT_EQ(FindClosingTag(src.Chars, 2, name), c.end) << c.text;
    }
    // The name comes back through the third argument with its case as written.
    Source src(S("<DiV x>"));
    QString name;
    FindOpenTag(src.Chars, 1, name);
    EXPECT_EQ(name, S("DiV"));
}

TEST(InlineHTMLScanner, Autolinks) {
    // On failure the uri must stay empty. A scheme needs at least two characters and starts with a
    // letter. A line ending inside is skipped: the "<ab:c", "d>" pair ends at 8, counting the line
    // ending, but yields "ab:cd". Backslashes and entities stay undecoded.
    const struct {
        const char* text;
        qint64 end;
        const char* uri;
    } uris[] = {
        {"<ab:>", 5, "ab:"},           {"<ab:>more", 5, "ab:"},   {"<a:b>", 0, ""},
        {"<1a:b>", 0, ""},             {"<a+b.c-d:x>", 11, "a+b.c-d:x"},
        {"<ab:c d>", 0, ""},           {"<ab:c\td>", 0, ""},       {"<ab:c\u00A0d>", 0, ""},
        {"<ab:c<d>", 0, ""},           {"<ab:c", 0, ""},           {"<ab:c\nd>", 8, "ab:cd"},
        {"<ab:c\\d&amp;>", 13, "ab:c\\d&amp;"},                     {"<ab:x@y.z>", 10, "ab:x@y.z"},
    };
    for (const auto& c : uris) {
        Source src(S(c.text));
        QString uri;
        EXPECT_EQ(ScanAutoLink(src.Chars, 1, uri), c.end) << c.text;
        EXPECT_EQ(uri, S(c.uri)) << c.text;
    }
    // A scheme of 32 characters is the longest.
    for (int n : {32, 33}) {
        Source src(QStringLiteral("<") + QString(n, u'a') + QStringLiteral(":x>"));
        QString uri;
        EXPECT_EQ(ScanAutoLink(src.Chars, 1, uri) > 0, n == 32) << n;
    }

    // The domain needs a dot, and one label may have 63 characters but not 64.
    const struct {
        QString text;
        bool ok;
    } emails[] = {
        {S("<foo@bar.example.com>"), true}, {S("<Foo.Bar@Example.COM>"), true}, {S("<.a.@b.c>"), true},
        {S("<foo@bar>"), false},            {S("<@bar.com>"), false},           {S("<a@b_c.d>"), false},
        {S("<a@-b.c>"), false},             {S("<a@b-.c>"), true},              {S("<a b@c.d>"), false},
        {S("<a@") + QString(63, u'x') + S(".c>"), true},
        {S("<a@") + QString(64, u'x') + S(".c>"), false},
    };
    for (const auto& c : emails) {
        Source src(c.text);
        QString address;
        const qint64 end = ScanEmailLink(src.Chars, 1, address);
        EXPECT_EQ(end > 0, c.ok) << c.text.toStdString();
        if (c.ok)
            EXPECT_EQ(address, c.text.mid(1, c.text.size() - 2));
    }
}

TEST(InlineHTMLScanner, AngleBracketNode) {
    // The "<" is at 1 and the ">" at 6. The child text keeps both brackets, while Label and
    // Destination drop them.
    InlineTest::Paragraph p(S("x<ab:c>"));
    auto node = MKInlineScanner::HandleLeftAngleBracket(*p.Node, p.Node->Characters, 1);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->IsAutoLink);
    EXPECT_EQ(node->ParentLocalStart, 1);
    EXPECT_EQ(node->LocalRightAnglePos, 6);
    EXPECT_EQ(node->Destination, S("ab:c"));
    EXPECT_EQ(node->Label, S("ab:c"));
    ASSERT_EQ(node->Children.size(), 1u);
    EXPECT_EQ(static_cast<MKTextBlock&>(*node->Children[0]).Contents, S("<ab:c>"));

    // Only Destination gets the "mailto:" prefix; Label stays the bare address.
    InlineTest::Paragraph mail(S("<a@b.c>"));
    node = MKInlineScanner::HandleLeftAngleBracket(*mail.Node, mail.Node->Characters, 0);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Destination, S("mailto:a@b.c"));
    EXPECT_EQ(node->Label, S("a@b.c"));

    // A raw tag over two source lines gives two children and no destination.
    InlineTest::Paragraph raw(S("<b2\ndata=\"foo\" >"));
    node = MKInlineScanner::HandleLeftAngleBracket(*raw.Node, raw.Node->Characters, 0);
    ASSERT_TRUE(node);
    EXPECT_FALSE(node->IsAutoLink);
    EXPECT_TRUE(node->Destination.isEmpty());
    ASSERT_EQ(node->Children.size(), 2u);

    // "</", "<?" and "<!" never give autolinks; too short gives nothing.
    for (const char* t : {"</a@b.c>", "<!a@b.c>", "<?a@b.c", "<a"}) {
        InlineTest::Paragraph q(S(t));
        EXPECT_FALSE(MKInlineScanner::HandleLeftAngleBracket(*q.Node, q.Node->Characters, 0)) << t;
    }
}
