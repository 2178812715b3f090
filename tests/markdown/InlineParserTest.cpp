// The inline parser on hand-made paragraphs: the nodes it makes and their
// fields.
#include "InlineTestSupport.h"
#include "markdown/MKInlineScanner.h"
#include "markdown/ToHTML.h"

#include <gtest/gtest.h>

#include <random>

using namespace DozevazaDed;
using InlineTest::Paragraph;

namespace {

// Runs the inline parser on paragraphs built by hand and checks the resulting tree in two ways: as
// a short text picture from Shape, and field by field on single nodes. Parse joins the steps for
// the picture: build a Paragraph, call ParseInlines on its node, then draw the children. Other
// tests call ScanDelimiterRun and HandleBackticks directly at a chosen index. The last two send
// large and random texts through ToHTML as well, so that block parsing and rendering take part.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// A compact picture of an inline tree: text runs as their text, other nodes
// as a tag with their children in parentheses.
QString Shape(const MKBlock& node) {
    // The root itself is not drawn, only its children, with one space between siblings, so the
    // picture shows how text is split: "a**b" gives three quoted runs, "a!" gives one. Emphasis,
    // links and images recurse; code spans and raw HTML print as a bare tag, so their content must
    // be checked elsewhere. A type without a case prints "?", which makes the comparison fail
    // instead of hiding the node.
    QString out;
    for (size_t i = 0; i < node.Children.size(); ++i) {
        const MKBlock& c = *node.Children[i];
        if (i > 0)
            out += u' ';
        switch (c.Type) {
        case MKBlockTypes::InlineText: out += u'"' + ToString(c.Characters) + u'"'; break;
        case MKBlockTypes::SoftBreak: out += QStringLiteral("SB"); break;
        case MKBlockTypes::Emphasis: out += QStringLiteral("EM(") + Shape(c) + u')'; break;
        case MKBlockTypes::StrongEmphasis: out += QStringLiteral("STRONG(") + Shape(c) + u')'; break;
        case MKBlockTypes::InlineLink: out += QStringLiteral("LINK(") + Shape(c) + u')'; break;
        case MKBlockTypes::InlineImage: out += QStringLiteral("IMG(") + Shape(c) + u')'; break;
        case MKBlockTypes::CodeSpan: out += QStringLiteral("CODE"); break;
        case MKBlockTypes::InlineHTML: out += QStringLiteral("HTML"); break;
        default: out += QStringLiteral("?"); break;
        }
    }
    return out;
}

QString Parse(const char* text) {
    // The document has no definitions here, so a bracketed text can become a link only with an
    // inline "(...)" part. The picture is a string of its own and outlives the paragraph.
    Paragraph p(S(text));
    MKInlineScanner::ParseInlines(*p.Node);
    return Shape(*p.Node);
}

// Every node's Parent is the node that holds it.
void ExpectParentsConsistent(const MKBlock& root) {
    // Walks with an explicit stack, so a deeply nested tree costs heap and not call depth. The raw
    // pointers stay valid because nothing changes the tree during the walk.
    std::vector<const MKBlock*> pending{&root};
    while (!pending.empty()) {
        const MKBlock* node = pending.back();
        pending.pop_back();
        for (const MKBlockPtr& child : node->Children) {
            // A failed ASSERT returns from this helper only; the calling test goes on. It also
            // requires the helper to return void.
            ASSERT_EQ(child->Parent().get(), node);
            pending.push_back(child.get());
        }
    }
}

} // namespace

TEST(InlineParser, TextRunsAndPositions) {
    Paragraph p(S("ab*c"), {}, 3, 10);
    MKInlineScanner::ParseInlines(*p.Node);
    ASSERT_EQ(p.Node->Children.size(), 3u);
    auto* ab = static_cast<MKInlineText*>(p.Node->Children[0].get());
    auto* star = static_cast<MKInlineText*>(p.Node->Children[1].get());
    auto* c = static_cast<MKInlineText*>(p.Node->Children[2].get());
    EXPECT_EQ(ab->ParentStart, 0);
    EXPECT_EQ(ab->Start, 10);
    EXPECT_EQ(ab->LineNumber, 3);
    EXPECT_EQ(ab->EndPosition, 11);
    EXPECT_EQ(ToString(ab->Characters), S("ab"));
    EXPECT_EQ(star->ParentStart, 2);
    EXPECT_EQ(star->EndPosition, 12);
    EXPECT_EQ(c->ParentStart, 3);
    EXPECT_FALSE(ab->IsOpen);
}

// Some rows pin precedence. In "*foo**bar*" the lengths 1 and 2 add up to 3 and the "**" can both
// open and close, so it pairs with neither star and stays text. In "*[a*](x)" the link wins, and
// the star inside it cannot pair with the one outside. An inner link turns the outer "[" into
// text, but an image may sit in a link and a link in an image. Text runs keep their backslashes,
// and two spaces before a line ending still give SB.
TEST(InlineParser, Shapes) {
    const struct {
        const char* text;
        const char* shape;
    } cases[] = {
        {"", ""},
        {"abc", "\"abc\""},
        {"a**b", "\"a\" \"**\" \"b\""},
        {"\\*", "\"\\*\""},
        {"\\\\*a*", "\"\\\\\" EM(\"a\")"},
        {"[a", "\"[\" \"a\""},
        {"![a", "\"![\" \"a\""},
        {"a!", "\"a!\""},
        {"a]b", "\"a\" \"]b\""},
        {"a<b", "\"a<b\""},
        {"foo\nbar", "\"foo\" SB \"bar\""},
        {"foo  \nbar", "\"foo  \" SB \"bar\""},
        {"a `b` c", "\"a \" CODE \" c\""},
        {"*foo*", "EM(\"foo\")"},
        {"***foo***", "EM(STRONG(\"foo\"))"},
        {"***foo*", "\"**\" EM(\"foo\")"},
        {"*foo**bar*", "EM(\"foo\" \"**\" \"bar\")"},
        {"*foo**bar**baz*", "EM(\"foo\" STRONG(\"bar\") \"baz\")"},
        {"*foo_", "\"*\" \"foo\" \"_\""},
        {"[a *b](x)", "LINK(\"a \" \"*\" \"b\")"},
        {"*[a*](x)", "\"*\" LINK(\"a\" \"*\")"},
        {"*[a](x)*", "EM(LINK(\"a\"))"},
        {"[a [b](x) d](y)", "\"[\" \"a \" LINK(\"b\") \" d\" \"](y)\""},
        {"[![a](x)](y)", "LINK(IMG(\"a\"))"},
        {"![[a](x)](y)", "IMG(LINK(\"a\"))"},
        {"*a\nb*", "EM(\"a\" SB \"b\")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text).toStdString(), std::string(c.shape)) << c.text;
}

TEST(InlineParser, SoftBreaks) {
    // The line ending sits at source position 3 and becomes a node of its own between the two text
    // runs.
    Paragraph p(S("foo\nbar"), {}, 1, 0);
    MKInlineScanner::ParseInlines(*p.Node);
    ASSERT_EQ(p.Node->Children.size(), 3u);
    EXPECT_EQ(p.Node->Children[1]->Start, 3); // just after the last "o"

    // A paragraph's final line ending leaves no soft break; a table cell keeps it.
    Paragraph trailing(S("a\n"));
    MKInlineScanner::ParseInlines(*trailing.Node);
    EXPECT_EQ(Shape(*trailing.Node), S("\"a\""));

    // The cell gets the same two characters as the paragraph above, so only the block type can
    // explain the different result.
    auto cell = std::make_shared<MKTableCellBlock>(trailing.Document.get(), 0);
    trailing.Document->Children.push_back(cell);
    cell->Characters = trailing.Src.Chars;
    MKInlineScanner::ParseInlines(*cell);
    EXPECT_EQ(Shape(*cell), S("\"a\" SB"));

    // An ATX heading makes no soft breaks.
    auto heading = std::make_shared<MKATXHeadingBlock>(trailing.Document.get(), 0);
    trailing.Document->Children.push_back(heading);
    heading->Level = 1;
    heading->Characters = trailing.Src.Chars;
    MKInlineScanner::ParseInlines(*heading);
    EXPECT_EQ(Shape(*heading), S("\"a\""));
}

// Flags depend on the characters on both sides of the run. A line ending, a no-break space and the
// edge of the text count as whitespace, so "*****" alone can neither open nor close. An underscore
// between letters can do neither, while a star there can do both; between two "(" the underscore
// can do both as well.
TEST(InlineParser, DelimiterRuns) {
    const struct {
        const char* text;
        qint64 start;
        qint64 length;
        bool open;
        bool close;
    } cases[] = {
        {"**foo**", 0, 2, true, false}, {"**foo**", 5, 2, false, true}, {"*a", 0, 1, true, false},
        {"a*", 1, 1, false, true},      {"(*a", 1, 1, true, false},     {"foo*bar", 3, 1, true, true},
        {"foo_bar", 3, 1, false, false}, {"(_(", 1, 1, true, true},     {"foo_(", 3, 1, false, true},
        {"a*\nb", 1, 1, false, true},   {"a\u00A0*b", 2, 1, true, false}, {"\u201C*a", 1, 1, true, true},
        {"*****", 0, 5, false, false},
    };
    for (const auto& c : cases) {
        InlineTest::Source src(S(c.text));
        // The delimiter is read from the text at the start index, so a row whose start is off by
        // one would scan for the wrong character.
        const char32_t d = src.Chars[c.start].Value;
        MKDelimiterStackNode e = MKInlineScanner::ScanDelimiterRun(src.Chars, c.start, d);
        EXPECT_EQ(e.OriginalLength, c.length) << c.text;
        EXPECT_EQ(e.CanOpen, c.open) << c.text;
        EXPECT_EQ(e.CanClose, c.close) << c.text;
        EXPECT_FALSE(e.CanOpenLinkOrImage());
        // The scan fills OriginalLength only; CurrentLength is a separate value and still 0 here.
        EXPECT_EQ(e.CurrentLength(), 0);
    }
    // A run ends at the first different character, even if that one is a delimiter too.
    InlineTest::Source mixed(S("*_"));
    EXPECT_EQ(MKInlineScanner::ScanDelimiterRun(mixed.Chars, 0, U'*').OriginalLength, 1);
    EXPECT_TRUE(MKDelimiterStackNode(nullptr, S("![")).CanOpenLinkOrImage());
}

TEST(InlineParser, EmphasisFields) {
    // The opening stars are at 20 to 22, "foo" at 23 to 25 and the closing stars at 26 to 28.
    // Strong emphasis takes the two inner stars on each side, hence 21 and 26, and the outer
    // emphasis is left with 20 and 28.
    Paragraph p(S("***foo***"), {}, 2, 20);
    MKInlineScanner::ParseInlines(*p.Node);
    ASSERT_EQ(p.Node->Children.size(), 1u);
    auto* em = dynamic_cast<MKEmphasis*>(p.Node->Children[0].get());
    ASSERT_TRUE(em);
    ASSERT_EQ(em->Children.size(), 1u);
    auto* strong = dynamic_cast<MKStrongEmphasis*>(em->Children[0].get());
    ASSERT_TRUE(strong);
    // This is 3 and not 2, the length of the whole run; the outer emphasis below has 1, what
    // remains of the run after two stars are taken.
    EXPECT_EQ(strong->DelimiterLength, 3);
    EXPECT_EQ(strong->Delimiter, S("*"));
    EXPECT_EQ(strong->OpeningDelimiterAbsoluteStart, 21);
    EXPECT_EQ(strong->ClosingDelimiterAbsoluteStart, 26);
    EXPECT_EQ(em->DelimiterLength, 1);
    EXPECT_EQ(em->OpeningDelimiterAbsoluteStart, 20);
    EXPECT_EQ(em->ClosingDelimiterAbsoluteStart, 28);
    EXPECT_EQ(em->OpeningDelimiterLineNumber, 2);
    ExpectParentsConsistent(*p.Node);

    // Opener and closer keep separate line numbers, so a span over a line ending starts on 5 and
    // ends on 6.
    Paragraph q(S("*a\nb*"), {}, 5, 0);
    MKInlineScanner::ParseInlines(*q.Node);
    auto* span = dynamic_cast<MKEmphasis*>(q.Node->Children[0].get());
    ASSERT_TRUE(span);
    EXPECT_EQ(span->OpeningDelimiterLineNumber, 5);
    EXPECT_EQ(span->ClosingDelimiterLineNumber, 6);
}

TEST(InlineParser, CodeSpanFields) {
    // Opening backtick at 0, content at 1 to 3, closing backtick at 4. EndPosition is the last
    // closing backtick, so the text after it begins at 5.
    Paragraph p(S("`foo`x"));
    MKInlineScanner::ParseInlines(*p.Node);
    ASSERT_EQ(p.Node->Children.size(), 2u);
    auto* code = dynamic_cast<MKCodeSpan*>(p.Node->Children[0].get());
    ASSERT_TRUE(code);
    EXPECT_EQ(code->LocalStart, 0);
    EXPECT_EQ(code->BacktickStringLength, 1);
    EXPECT_EQ(code->ParentClosingBacktickStringStart, 4);
    EXPECT_EQ(code->EndPosition, 4);
    ASSERT_EQ(code->Children.size(), 1u);
    EXPECT_EQ(static_cast<MKTextBlock&>(*code->Children[0]).Contents, S("foo"));
    EXPECT_EQ(static_cast<MKInlineText&>(*p.Node->Children[1]).ParentStart, 5);

    // With three backticks the closing run starts at 4 and EndPosition is 4 + 3 - 1 = 6.
    Paragraph three(S("```a```"));
    MKInlineScanner::ParseInlines(*three.Node);
    EXPECT_EQ(three.Node->Children[0]->EndPosition, 6);
}

// A run begins at an unescaped backtick that follows an escaped one; inside a
// run only its first backtick may open.
TEST(InlineParser, BacktickRunAfterAnEscapedBacktick) {
    // The characters are a backslash at 0, backticks at 1 and 2, "x" at 3 and a backtick at 4. The
    // one at 1 is escaped and belongs to the text, so the run starting at 2 has length 1 and
    // closes at 4.
    Paragraph p(S("\\``x`"));
    auto span = MKInlineScanner::HandleBackticks(*p.Node, p.Node->Characters, 2);
    ASSERT_TRUE(span);
    EXPECT_EQ(span->LocalStart, 2);
    EXPECT_EQ(span->BacktickStringLength, 1);
    EXPECT_EQ(span->ParentClosingBacktickStringStart, 4);
    EXPECT_EQ(Parse("\\``x`"), S("\"\\`\" CODE"));

    Paragraph run(S("``x`"));
    EXPECT_FALSE(MKInlineScanner::HandleBackticks(*run.Node, run.Node->Characters, 1));
    // Here the first backslash escapes the second, so the backtick at 2 is not escaped and starts
    // the run; index 3 is inside it and may not open.
    Paragraph twoBackslashes(S("\\\\``x`"));
    EXPECT_FALSE(MKInlineScanner::HandleBackticks(*twoBackslashes.Node, twoBackslashes.Node->Characters, 3));
}

TEST(InlineParser, LinkFields) {
    Paragraph p(S("x [a\nb](</u v> \"t\nu\") y"), {}, 1, 0);
    MKInlineScanner::ParseInlines(*p.Node);
    ASSERT_EQ(p.Node->Children.size(), 3u);
    auto* link = dynamic_cast<MKInlineLink*>(p.Node->Children[1].get());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->LinkType, MKLinkTypes::Inline);
    EXPECT_EQ(link->Start, 2);
    EXPECT_EQ(link->LineNumber, 2);
    EXPECT_EQ(link->Label->Value, S("a\nb"));
    EXPECT_EQ(link->Label->Length, 3);
    // The link and its label use the same character storage, not two copies.
    EXPECT_TRUE(link->Characters.SharesWith(link->Label->Characters));
    EXPECT_EQ(link->Destination->Value, S("/u v"));
    // Length counts the delimiters and Value does not: "/u v" has 4 characters and 2 angle
    // brackets. The title likewise has 3 and 2 quotes.
    EXPECT_EQ(link->Destination->Length, 6);
    EXPECT_TRUE(link->HasTitle());
    EXPECT_EQ(link->Title->Value, S("t\nu"));
    EXPECT_EQ(link->Title->Length, 5);
    ASSERT_EQ(link->Title->ValueBlocks.size(), 2u);
    EXPECT_EQ(link->Title->ValueBlocks[1].LineNumber, 3);
    EXPECT_EQ(link->Title->ValueBlocks[1].LocalStart, 0);
    EXPECT_EQ(link->OpenerCharacter.Value, U'[');
    ExpectParentsConsistent(*p.Node);

    // Without a title the Title object still exists; its null opening delimiter is what tells.
    Paragraph empty(S("[a](<>)"));
    MKInlineScanner::ParseInlines(*empty.Node);
    auto* e = dynamic_cast<MKInlineLink*>(empty.Node->Children[0].get());
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->HasDestination());
    EXPECT_FALSE(e->HasTitle());
    EXPECT_TRUE(e->Title->OpeningDelimiter.IsNull());
}

TEST(InlineParser, ReferenceLinkFields) {
    // The spaces keep the three references apart and are text nodes themselves, which makes five
    // children. In the first one the label "foo" is only the link text; "bar" selects the
    // destination.
    Paragraph p(S("[foo][bar] ![foo] [bar][]"), {{S("foo"), S("/f")}, {S("bar"), S("/b")}});
    MKInlineScanner::ParseInlines(*p.Node);
    ASSERT_EQ(p.Node->Children.size(), 5u);
    auto* full = dynamic_cast<MKInlineLink*>(p.Node->Children[0].get());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->LinkType, MKLinkTypes::FullReference);
    EXPECT_EQ(full->Label->Value, S("foo"));
    EXPECT_EQ(full->Destination->Value, S("/b"));
    // The second "[" is at 5 and its "]" at 9, so the length is the distance 4, neither 3 for the
    // bare label nor 5 with both brackets.
    EXPECT_EQ(full->FullReferenceLabelLength, 4);
    EXPECT_EQ(full->FullReferenceDestinationOpener.LocalPosition, 5);
    auto* image = dynamic_cast<MKInlineImage*>(p.Node->Children[2].get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->LinkType, MKLinkTypes::ShortcutReference);
    EXPECT_EQ(image->OpenerCharacter.Value, U'!');
    auto* collapsed = dynamic_cast<MKInlineLink*>(p.Node->Children[4].get());
    ASSERT_TRUE(collapsed);
    EXPECT_EQ(collapsed->LinkType, MKLinkTypes::CollapsedReference);
    // Links that name one definition share its destination.
    EXPECT_EQ(full->Destination.get(), collapsed->Destination.get());
}

TEST(InlineParser, NoDocumentMeansNoReferences) {
    // With a null parent there is no document to look definitions up in. The brackets must then
    // fall back to text while emphasis still works.
    auto para = std::make_shared<MKParagraphBlock>(nullptr, 0);
    InlineTest::Source src(S("[foo] *a*"));
    para->Characters = src.Chars;
    MKInlineScanner::ParseInlines(*para);
    EXPECT_EQ(Shape(*para), S("\"[\" \"foo\" \"] \" EM(\"a\")"));
}

// Hostile inputs: each must parse and render (in linear time, which the
// benchmark measures); here only the result is checked.
TEST(InlineParser, PathologicalInputs) {
    const int n = 20000;
    auto repeat = [](const char* s, int times) {
        QString out;
        const QString unit = QString::fromUtf8(s);
        out.reserve(unit.size() * times);
        for (int i = 0; i < times; ++i)
            out += unit;
        return out;
    };
    struct Case {
        QString input;
        QString mustContain;
    };
    // Expected fragments are HTML, so "<", "&" and quotes appear escaped. Rows starting with "x "
    // or "a " keep the "<" away from the start of the line, where it would open an HTML block and
    // bypass the inline scanners.
    const Case cases[] = {
        {repeat("*a **a ", n) + S("b") + repeat(" a** a*", n), S("<strong>")},
        {repeat("a_ ", n), S("a_ a_")},
        {repeat("_a ", n), S("_a _a")},
        {repeat("a]", n), S("a]a]")},
        {repeat("[a", n), S("[a[a")},
        {repeat("*a_ ", n), S("*a_ *a_")},
        {S("a**b") + repeat("c* ", n), S("c* c*")},
        {repeat("[ a_", n), S("[ a_[ a_")},
        {repeat("[ (](", n), S("[ (](")},
        {repeat("![[]()", n), S("<a href=\"\"></a>")},
        {repeat("[", n) + S("a") + repeat("]", n), S("[[[a]]]")},
        {[] {
             // Backtick runs of 1 to 200 characters, each length used once, so no run finds a
             // closer of its own length. That is 200 + 20100 = 20300 characters.
             QString s;
             for (int i = 1; i <= 200; ++i)
                 s += QStringLiteral("e") + QString(i, u'`');
             return s;
         }(),
         S("e`e``e```")},
        {repeat("[a](<b", n), S("[a](&lt;b")},
        {repeat("[a](b", n), S("[a](b[a](b")},
        {repeat("[a](b '", n), S("[a](b '")},
        {repeat("[a](b (\\) ", n) + S("[c](d \"C:\\\")"), S("[a](b () [a](b () ")},
        {repeat("[a](b \"\\\" ", n) + S("[c](d \"C:\\\")"), S("[a](b &quot;&quot; [a](b &quot;&quot; ")},
        {S("</") + repeat("<!--", n), S("&lt;!--&lt;!--")},
        {S("x ") + repeat("<!A ", n), S("&lt;!A &lt;!A")},
        {S("x ") + repeat("<![CDATA[", n), S("&lt;![CDATA[")},
        {S("x ") + repeat("<?", n), S("&lt;?&lt;?")},
        {repeat("a <?\n", n), S("a &lt;?\na &lt;?")},
        {repeat("a <!A\n", n), S("a &lt;!A\na &lt;!A")},
        {S("[a]: /u\n(") + repeat("(\\)\n", n), S("(()\n()\n()")},
        {repeat("<a x=\"", n), S("&lt;a x=&quot;")},
        {repeat("&#", n) + repeat("&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", n / 10), S("&amp;#&amp;#")},
        {repeat("*", n) + S("a") + repeat("*", n), S("<strong><strong>")},
        {repeat("![", 2000) + S("a") + repeat("](b)", 2000), S("<img")},
    };
    for (const Case& c : cases) {
        const QString html = ToHTML(c.input);
        // Only a fragment is compared, and the message is cut to 40 characters because the inputs
        // are long: the first has 280001.
        EXPECT_TRUE(html.contains(c.mustContain)) << c.input.left(40).toStdString();
    }
}

// Random mixes of the characters that start constructs: nothing may crash,
// and every node must hang under the node that holds it.
TEST(InlineParser, RandomInputsKeepTheTreeSound) {
    const QString alphabet = S("*_[]()!<>`\\&#;:/@.\"' \n\tax1-=?|~\u00A0\u00E9");
    // The fixed seed repeats the same texts on every run of one build. Changing the alphabet or
    // the order of the draws changes all the texts that follow.
    std::mt19937 random(12345);
    // Both bounds are inclusive, hence the size minus one.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> length(1, 120);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int n = length(random);
        for (int i = 0; i < n; ++i)
            text += alphabet.at(pick(random));
        // Both labels are letters of the alphabet, so reference links can arise by chance.
        Paragraph p(text, {{S("a"), S("/a")}, {S("x"), S("/x")}});
        MKInlineScanner::ParseInlines(*p.Node);
        ExpectParentsConsistent(*p.Node);
        // Whatever the text, tags the renderer opens are closed.
        const QString html = ToHTML(text + S("\n\n[a]: /a\n"));
        // The alphabet has no plain "e", so these tags cannot come from raw HTML in the text; the
        // renderer wrote each one that is counted.
        EXPECT_EQ(html.count(S("<em>")), html.count(S("</em>"))) << text.toStdString();
        EXPECT_EQ(html.count(S("<strong>")), html.count(S("</strong>"))) << text.toStdString();
    }
}
