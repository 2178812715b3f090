// Parser cursor, line recognisers, node fields set by the parser, link reference
// definitions, tables and hostile inputs.
#include "MKTreeDump.h"
#include "markdown/MKLinkReferenceDefinition.h"
#include <gtest/gtest.h>

using namespace DozevazaDed;
using MKTest::ParseBlocks;

namespace {

// A parser positioned on one line, cursor at 0 with the lookahead computed.
struct OnLine {
    // The parser is given the address of this member. Declared first, it is built before the
    // parser and destroyed after it.
    TextLine line;
    MKParser parser;
    explicit OnLine(const QString& text) : line(1, 0, text)
    {
        // The line has to be set before the lookahead is computed from it. The recognisers tested
        // below are called straight after this, without any further cursor setup.
        parser.ResetLine(&line);
        parser.FindNextNonWhitespace();
    }
};

template <typename T>
T* As(const MKBlockPtr& p)
{
    // Gives null when the block is of another type, so a check on the result also checks the type.
    // The pointer does not own the block and is valid only while the tree is held by the caller.
    return dynamic_cast<T*>(p.get());
}

// ---------------------------------------------------------------- driver and cursor

TEST(MKParserDriver, LineSplitting)
{
    // All three kinds of line ending split the text, and each counts as one position, even the
    // two-character one: b starts at 2, not 3. The final newline opens a fourth, empty line at 6.
    auto doc = ParseBlocks(QStringLiteral("a\r\nb\rc\n"));
    ASSERT_EQ(doc->Lines->size(), 4u);
    const auto& lines = *doc->Lines;
    EXPECT_EQ(lines[0].Start, 0);
    EXPECT_EQ(lines[1].Start, 2);
    EXPECT_EQ(lines[2].Start, 4);
    EXPECT_EQ(lines[3].Start, 6);
    EXPECT_EQ(lines[3].Number, 4);
    EXPECT_TRUE(lines[3].IsEmpty());
    EXPECT_FALSE(doc->IsOpen);
}

TEST(MKParserDriver, EmptySourceLeavesDocumentOpen)
{
    // A source with nothing but whitespace yields no blocks, and the document is not closed,
    // unlike after a normal parse. Callers must not take an open document as a sign that parsing
    // is still going on.
    auto doc = ParseBlocks(QStringLiteral(" \n\t"));
    EXPECT_TRUE(doc->Children.empty());
    EXPECT_TRUE(doc->IsOpen);
}

TEST(MKParserDriver, LastNonBlankIndexBounds)
{
    MKParser parser;
    parser.RunInlinePhase = false;
    // The text splits into five lines, the last one empty because of the final newline. Those with
    // content are at indexes 0 and 2. The search takes the first index as its lower bound and
    // throws when that lies beyond the last line.
    parser.ParseSource(QStringLiteral("a\n\nb\n\n"));
    EXPECT_EQ(parser.FirstNonBlankIndex(), 0);
    EXPECT_EQ(parser.LastNonBlankIndex(0), 2);
    try {
        parser.LastNonBlankIndex(9);
        FAIL();
    } catch (const Gearloft::OutOfBoundsException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("`firstNonBlank` cannot be greater than `mLines.LastIndex`."));
    }
}

TEST(MKParserCursor, TabsAndColumns)
{
    OnLine t(QStringLiteral("\tx"));
    // With the flag set the count is in columns. Two columns end inside the tab, so the offset and
    // column already stand behind it, at 1 and 4, and the two columns not used up are kept in
    // RemainingSpaces. The current indent adds them: 4 - 4 + 2 = 2.
    t.parser.AdvanceOffset(2, true);
    EXPECT_EQ(t.parser.CurrentOffset(), 1);
    EXPECT_EQ(t.parser.CurrentColumn(), 4);
    EXPECT_EQ(t.parser.RemainingSpaces(), 2);
    t.parser.FindNextNonWhitespace();
    EXPECT_EQ(t.parser.NextNWS(), 1);
    EXPECT_EQ(t.parser.NextNWSColumn(), 4);
    EXPECT_EQ(t.parser.CurrentIndent(), 2);

    OnLine c(QStringLiteral("\tx"));
    // Without the flag the count is in characters, so the tab is taken whole and nothing is left
    // over.
    c.parser.AdvanceOffset(1, false);
    EXPECT_EQ(c.parser.CurrentColumn(), 4);
    EXPECT_EQ(c.parser.RemainingSpaces(), 0);

    OnLine o(QStringLiteral("ab\tx"));
    // After two letters the column is 2 and the tab reaches to column 4, so it is worth two
    // columns. The first optional space takes one of them, the second takes the other and leaves
    // the offset at 3, and the third meets the x and fails.
    o.parser.AdvanceOffset(2, false);
    EXPECT_TRUE(o.parser.AdvanceOptionalSpace());
    EXPECT_EQ(o.parser.CurrentColumn(), 4);
    EXPECT_EQ(o.parser.RemainingSpaces(), 1);
    EXPECT_TRUE(o.parser.AdvanceOptionalSpace());
    EXPECT_EQ(o.parser.CurrentOffset(), 3);
    EXPECT_FALSE(o.parser.AdvanceOptionalSpace());

    OnLine past(QStringLiteral("ab"));
    // Moving past the end stops at the line length instead of failing, so the offset can equal the
    // length but not exceed it.
    past.parser.AdvanceOffset(10, false);
    EXPECT_EQ(past.parser.CurrentOffset(), 2);

    OnLine one(QStringLiteral("a\tb"));
    one.parser.AdvanceOffset(1, false);
    one.parser.AdvanceOffset(1, false);
    EXPECT_EQ(one.parser.CurrentColumn(), 4);   // a tab at column 1 counts 3 columns

    // On a line only spaces and tabs are matched. The version for character arrays also counts
    // U+00A0, so the two are not interchangeable.
    EXPECT_EQ(MKParser::MatchWhitespaceCharacters(TextLine(1, 0, QStringLiteral(" \t\u00A0")), 0), 2);
}

// ---------------------------------------------------------------- recognisers

struct AtxCase {
    const char* line;
    bool ok;
    // In these cases length covers the opening hashes and the one space or tab after them, if
    // there is one. closingStart is a local position, and -1 means there is no closing sequence.
    // Rows that are not headings have zeros that are not compared.
    qint64 level, length, closingCount, closingStart;
};

TEST(MKRecognisers, AtxHeader)
{
    const AtxCase cases[] = {
        {"#", true, 1, 1, 0, -1},
        {"#\tfoo", true, 1, 2, 0, -1},
        {"#foo", false, 0, 0, 0, 0},
        {"#5 bolt", false, 0, 0, 0, 0},
        {"####### foo", false, 0, 0, 0, 0},
        {"###### foo", true, 6, 7, 0, -1},
        {"# foo ##   ", true, 1, 2, 2, 6},
        {"# #", true, 1, 2, 1, 2},
        {"# foo #bar", true, 1, 2, 0, -1},
        // The closing sequence is the last run of "#", after a space or a tab.
        {"# foo # bar #", true, 1, 2, 1, 12},
        {"# foo\t#", true, 1, 2, 1, 6},
        {"# a # #", true, 1, 2, 1, 6},
        {"# # #", true, 1, 2, 1, 4},
        {"### foo \\###", true, 3, 4, 0, -1},
        {"## Title ##", true, 2, 3, 2, 9},
    };
    for (const AtxCase& c : cases) {
        // A new parser for each case keeps cursor state from one line out of the next.
        OnLine t(QString::fromUtf8(c.line));
        MKParser::Result r;
        ASSERT_EQ(t.parser.IsATXHeader(r), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(r.Level, c.level) << c.line;
        // For "# foo ##   " the opening takes two characters, the text fills 2 to 4, and the
        // closing run of two hashes starts at 6; spaces after it are ignored. An escaped hash run,
        // or one with text directly after it, is not a closing sequence.
        EXPECT_EQ(r.Length, c.length) << c.line;
        EXPECT_EQ(r.ClosingSequenceCount, c.closingCount) << c.line;
        EXPECT_EQ(r.ClosingSequenceStart, c.closingStart) << c.line;
    }
}

TEST(MKRecognisers, SetextUnderline)
{
    // Level 0 stands for a line that is not an underline, which also matches the untouched Result.
    // One character is enough, and spaces may follow the run but not interrupt it.
    const std::pair<const char*, qint64> cases[] = {
        {"===", 1}, {"-", 2}, {"===   ", 1}, {"= =", 0}, {"==a", 0}, {"", 0},
    };
    for (const auto& [text, level] : cases) {
        OnLine t(QString::fromUtf8(text));
        MKParser::Result r;
        EXPECT_EQ(t.parser.IsSetextHeadingLine(r), level != 0) << text;
        EXPECT_EQ(r.Level, level) << text;
    }
}

TEST(MKRecognisers, CodeFences)
{
    // An info string may not contain a backtick when the fence is made of backticks, since the
    // line could then be inline code. A tilde fence has no such limit.
    const std::tuple<const char*, bool, qint64> opening[] = {
        {"``", false, 0}, {"```", true, 3}, {"````js", true, 4}, {"``` a`b", false, 0}, {"~~~ a~b", true, 3},
    };
    for (const auto& [text, ok, length] : opening) {
        OnLine t(QString::fromUtf8(text));
        MKParser::Result r;
        // The fence character is passed in as the first code point of the text.
        ASSERT_EQ(t.parser.IsCodeFenceOpening(QString::fromUtf8(text).toUcs4().value(0), r), ok) << text;
        if (ok) EXPECT_EQ(r.FenceLength, length) << text;
    }
    // The argument below is the length of the opening fence. A closing fence must be at least that
    // long and may be followed by whitespace only.
    const std::pair<const char*, bool> closing[] = {
        {"```", true}, {"`````", true}, {"```   ", true}, {"``", false}, {"``` x", false},
    };
    for (const auto& [text, ok] : closing) {
        OnLine t(QString::fromUtf8(text));
        EXPECT_EQ(t.parser.IsClosingCodeFence(3), ok) << text;
    }
}

TEST(MKRecognisers, ThematicBreak)
{
    // Three or more of one character are needed, with spaces or tabs allowed between and after
    // them. Mixing two of the characters, or adding other text, makes it no break.
    const std::pair<const char*, bool> cases[] = {
        {"***", true}, {"- - -", true}, {"_\t_\t_", true}, {"*****   ", true},
        {"**", false}, {"*-*", false}, {"--- a", false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(MKParser::IsThematicBreak(QString::fromUtf8(text).toStdU32String(), 0), ok) << text;
}

TEST(MKRecognisers, ListMarkers)
{
    struct Case {
        const char* text;
        bool interrupts;
        bool ok;
        // Read from the cases, type is 0 for a bullet and 1 for an ordered marker, delimiter is 0
        // for a period and 1 for a parenthesis. A bullet has start 1, and length covers the marker
        // without the space after it.
        qint64 type, start, length, delimiter;
        const char* bullet;
    };
    const Case cases[] = {
        {"- foo", false, true, 0, 1, 1, 0, "-"},
        {"\u2022\tfoo", false, true, 0, 1, 1, 0, "\u2022"},
        {"\u2022 \u2022 \u2022", false, true, 0, 1, 1, 0, "\u2022"},
        {"-foo", false, false, 0, 0, 0, 0, ""},
        {"+1", false, false, 0, 0, 0, 0, ""},
        {"* * *", false, false, 0, 0, 0, 0, ""},
        {"-\t-\t-", false, false, 0, 0, 0, 0, ""},
        {"- * -", false, true, 0, 1, 1, 0, "-"},
        {"-", false, true, 0, 1, 1, 0, "-"},
        {"-", true, false, 0, 0, 0, 0, ""},
        {"-   ", true, false, 0, 0, 0, 0, ""},
        {"- a", true, true, 0, 1, 1, 0, "-"},
        {"1. foo", false, true, 1, 1, 2, 0, ""},
        {"2) foo", false, true, 1, 2, 2, 1, ""},
        {"2) foo", true, false, 0, 0, 0, 0, ""},
        {"1.  ", true, false, 0, 0, 0, 0, ""},
        {"123456789. x", false, true, 1, 123456789, 10, 0, ""},
        {"1234567890. x", false, false, 0, 0, 0, 0, ""},
        {"007. x", false, true, 1, 7, 4, 0, ""},
        {"1.foo", false, false, 0, 0, 0, 0, ""},
        {"12", false, false, 0, 0, 0, 0, ""},
        {"1: x", false, false, 0, 0, 0, 0, ""},
        {"1.", false, true, 1, 1, 2, 0, ""},
    };
    // One parser serves all the cases because the line and the position are passed to
    // ParseListMarker directly.
    MKParser parser;
    for (const Case& c : cases) {
        TextLine line(1, 0, QString::fromUtf8(c.text));
        std::shared_ptr<MKListData> data;
        // A line that is a thematic break is refused as a marker, so "* * *" fails while "- * -"
        // passes. Interrupting a paragraph is stricter: the item needs content, and an ordered one
        // must start at 1. Numbers have at most nine digits; leading zeros are counted in the
        // length but not in the value, so "007." has start 7 and length 4.
        ASSERT_EQ(parser.ParseListMarker(false, line, 0, c.interrupts, data), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_FALSE(data);
            continue;
        }
        EXPECT_EQ(static_cast<qint64>(data->ListType), c.type) << c.text;
        EXPECT_EQ(data->StartNumber, c.start) << c.text;
        EXPECT_EQ(data->Length, c.length) << c.text;
        EXPECT_EQ(static_cast<qint64>(data->ListDelimiter), c.delimiter) << c.text;
        EXPECT_EQ(data->BulletCharacter, QString::fromUtf8(c.bullet)) << c.text;
    }
    TextLine shifted(1, 100, QStringLiteral("  10. x"));
    std::shared_ptr<MKListData> data;
    // The marker stands at local position 2, so its absolute position is 100 + 2 = 102, and "10."
    // has length 3. The same marker is refused when the first argument is true, and a position
    // past the end of the line is refused without an exception.
    ASSERT_TRUE(parser.ParseListMarker(false, shifted, 2, false, data));
    EXPECT_EQ(data->ListMarkerLocalPosition, 2);
    EXPECT_EQ(data->ListMarkerAbsolutionPosition, 102);
    EXPECT_EQ(data->Length, 3);
    EXPECT_FALSE(parser.ParseListMarker(true, shifted, 2, false, data));
    EXPECT_FALSE(parser.ParseListMarker(false, shifted, 9, false, data));
}

TEST(MKRecognisers, HtmlStart1To6)
{
    // The number is the expected block type, 0 for none. After "<!" a digit, a space or ">" gives
    // type 4 but a lower-case letter does not, and a half-written comment or CDATA opener does not
    // fall back to it. A type 6 name must be followed by whitespace, the line end, ">" or "/>",
    // and the no-break space does not count as whitespace.
    const std::pair<const char*, qint64> cases[] = {
        {"<div>", 6}, {"<DIV class=x>", 6}, {"</div>", 6}, {"<div/>", 6}, {"<div", 6}, {"<h1>", 6},
        {"<div.>", 0}, {"<div!", 0}, {"<div/", 0}, {"<div\u00A0", 0}, {"<div/x", 0}, {"<divx>", 0},
        {"<h7>", 0}, {"<h10>", 0}, {"<pre>", 1}, {"<PRE>", 1}, {"<Script async>", 1}, {"<style", 1},
        {"</pre>", 0}, {"<pre/>", 0}, {"<textarea>", 0}, {"<!-- note", 2}, {"<!-x", 0}, {"<!-", 0},
        {"<?xml", 3}, {"<?", 3}, {"<!DOCTYPE html>", 4}, {"<!1", 4}, {"<! ", 4}, {"<!>", 4},
        {"<!doctype html>", 0}, {"<!", 0}, {"<![CDATA[", 5}, {"<![cdata[", 0}, {"<![CDAT", 0}, {"<", 0},
    };
    for (const auto& [text, type] : cases) {
        OnLine t(QString::fromUtf8(text));
        MKParser::Result r;
        EXPECT_EQ(t.parser.IsHtmlBlockStart(0, r), type != 0) << text;
        EXPECT_EQ(r.Type, type) << text;
    }
}

TEST(MKRecognisers, HtmlEnd)
{
    const TextLine line(1, 0, QStringLiteral("> x --> </PRE>"));
    // The search starts at the given position. The arrow that ends a comment begins at 4, so it is
    // found from 0 and missed from 6. The closing tag for type 1 is matched without regard to
    // case.
    EXPECT_TRUE(MKParser::IsCorrectHtmlBlockEnd(MKHTMLBlockTypes::Type2, line, 0));
    EXPECT_FALSE(MKParser::IsCorrectHtmlBlockEnd(MKHTMLBlockTypes::Type2, line, 6));
    EXPECT_TRUE(MKParser::IsCorrectHtmlBlockEnd(MKHTMLBlockTypes::Type1, line, 6));
    EXPECT_TRUE(MKParser::IsCorrectHtmlBlockEnd(MKHTMLBlockTypes::Type4, line, 0));
    // Types 6 and 7 are not ended by any text on the line; in CommonMark a blank line ends them.
    EXPECT_FALSE(MKParser::IsCorrectHtmlBlockEnd(MKHTMLBlockTypes::Type6, line, 0));
    EXPECT_FALSE(MKParser::IsCorrectHtmlBlockEnd(MKHTMLBlockTypes::Type7, line, 0));
    EXPECT_FALSE(MKParser::IsCorrectHtmlBlockEnd(MKHTMLBlockTypes::Type2, TextLine(), 0));
}

TEST(MKRecognisers, HtmlStart7)
{
    // Type 7 needs one complete tag with at most spaces or tabs after it. Attributes must be
    // separated by whitespace, a tab ends an unquoted value, and ">" may stand inside quotes.
    // Opening script, pre and style tags are refused, while their closing tags pass. The whole
    // name is compared, so "prefix" is not taken for pre.
    const std::pair<const char*, bool> cases[] = {
        {"<a href=\"x\">", true}, {"<a href=\"x\"> \t", true}, {"<a href=\"x\">text", false},
        {"<a>\u00A0", false}, {"<a b='c' d=e />", true}, {"<a b c>", true}, {"<a b = 'c'>", true},
        {"<a _b:c.d-e>", true}, {"<a title='x>y'>", true}, {"<a b=''>", true}, {"</div >", true},
        {"</div x>", false}, {"</ div>", false}, {"<my-tag>", true}, {"<x1>", true}, {"<my_tag>", false},
        {"<1a>", false}, {"<a>", true}, {"<a", false}, {"<ab", false}, {"<a b='c", false}, {"<a b='c'", false},
        {"<a b=>", false}, {"<a ='b'>", false}, {"<a b='c'd='e'>", false}, {"<a 1b>", false}, {"<a/>", true},
        {"<a />", true}, {"<a / >", false}, {"<a/ >", false}, {"<script/>", false}, {"<SCRIPT x='1'/>", false},
        {"<pre/>", false}, {"<style/>", false}, {"</script>", true}, {"</PRE>", true}, {"</style>", true},
        {"<prefix>", true}, {"<textarea>", true}, {"<a b=c\td>", true}, {"<a b=c\td=e>", false},
    };
    for (const auto& [text, ok] : cases) {
        OnLine t(QString::fromUtf8(text));
        MKParser::Result r;
        EXPECT_EQ(t.parser.IsHtmlBlockType7Start(0, r), ok) << text;
        EXPECT_EQ(r.Type, ok ? 7 : 0) << text;
    }
}

TEST(MKRecognisers, TableDelimiterRow)
{
    using A = MKTableColumnAlignments;
    // Outer pipes are optional and add no columns. A single colon marks both sides at once and so
    // means centred, but the row needs a dash somewhere: "--- | :" passes, while the colon-only
    // row in the list below does not.
    const std::pair<const char*, std::vector<A>> ok[] = {
        {"| --- | --- |", {A::None, A::None}},
        {"- | -", {A::None, A::None}},
        {":--- | :---: | ---:", {A::Left, A::Center, A::Right}},
        {"| :--- | :---: | ---: | --- |", {A::Left, A::Center, A::Right, A::None}},
        {"|--", {A::None}},
        {"--|", {A::None}},
        {"--- | :", {A::None, A::Center}},
        {"| --- |   ", {A::None}},
    };
    for (const auto& [text, expected] : ok) {
        std::vector<A> got;
        EXPECT_TRUE(MKParser::IsTableDelimiterRow(QString::fromUtf8(text).toStdU32String(), 0, got)) << text;
        EXPECT_EQ(got, expected) << text;
    }
    const char* bad[] = {"--||--", "--- | | ---", "- -", ": ---", "-:-", "--- x", "|||", "", ": | :"};
    for (const char* text : bad) {
        // The vector starts with one entry so that a failed call which cleared it or added to it
        // would show.
        std::vector<A> got{A::Left};
        EXPECT_FALSE(MKParser::IsTableDelimiterRow(QString::fromUtf8(text).toStdU32String(), 0, got)) << text;
        EXPECT_EQ(got.size(), 1u);   // unchanged
    }
}

TEST(MKRecognisers, TableRowCells)
{
    // Outer pipes make no cells, so a lone "|" gives none, while two pipes around a space give one
    // empty cell. Backticks do not shield a pipe. The backslash directly before a pipe is removed
    // and any earlier one stays, without pairing, so two backslashes and a pipe give a single
    // cell.
    const std::pair<const char*, QStringList> cases[] = {
        {"| a | b |", {"a", "b"}},
        {"a|b", {"a", "b"}},
        {"|a||b|", {"a", "", "b"}},
        {"| |", {""}},
        {"|", {}},
        {"", {}},
        {"abc", {"abc"}},
        {"a \\| b", {"a | b"}},
        {"a\\", {"a\\"}},
        {"`x|y`", {"`x", "y`"}},
        {"\\\\|", {"\\|"}},
    };
    for (const auto& [text, expected] : cases) {
        const std::u32string chars = QString::fromUtf8(text).toStdU32String();
        QStringList got;
        // A cell is a list of indexes into the row, not a text. A dropped backslash is simply a
        // missing index, and the remaining characters can still be traced to their place in the
        // source. The text is rebuilt here only for the comparison.
        for (const auto& cell : MKParser::ParseTableRowCells(chars, 0)) {
            std::u32string s;
            for (qint64 i : cell) s.push_back(chars[static_cast<size_t>(i)]);
            got << QString::fromStdU32String(s);
        }
        EXPECT_EQ(got, expected) << text;
    }
}

// ---------------------------------------------------------------- fields set by the parser

TEST(MKParserFields, AtxHeading)
{
    // The heading line starts at 2, after the x and its newline. The closing hashes begin at local
    // position 8, so at 2 + 8 = 10 in the source. The characters end before that run but keep the
    // space in front of it, and a line ending is added.
    auto doc = ParseBlocks(QStringLiteral("x\n### Foo ###"));
    auto* h = As<MKATXHeadingBlock>(doc->Children[1]);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Level, 3);
    EXPECT_EQ(h->LineNumber, 2);
    EXPECT_EQ(h->Start, 2);
    EXPECT_EQ(h->ClosingSequenceCount, 3);
    EXPECT_EQ(h->ClosingSequenceLocalStart, 8);
    EXPECT_EQ(h->ClosingSequenceAbsoluteStart, 10);
    EXPECT_EQ(ToString(h->Characters), QStringLiteral("Foo \n"));
    EXPECT_EQ(h->Characters[0].LocalPosition, 4);

    // A heading without text still has one character, its line ending, so code that reads the
    // first character finds one.
    const char* emptyOnes[] = {"#", "#   ", "# #"};
    for (const char* s : emptyOnes) {
        auto d = ParseBlocks(QString::fromUtf8(s));
        EXPECT_EQ(ToString(d->Children[0]->Characters), QStringLiteral("\n")) << s;
    }
    // A quote marker or an indent moves the heading away from the start of the line; the closing
    // run must still be cut at the right place.
    auto quoted = ParseBlocks(QStringLiteral("> # Foo #"));
    EXPECT_EQ(ToString(quoted->Children[0]->Children[0]->Characters), QStringLiteral("Foo \n"));
    auto indented = ParseBlocks(QStringLiteral("  ## Foo ##"));
    EXPECT_EQ(ToString(indented->Children[0]->Characters), QStringLiteral("Foo \n"));
}

TEST(MKParserFields, SetextAndBreak)
{
    // The underline's start and length describe the whole line, position 4 and seven characters
    // with its spaces. Only the local start points at the first "=".
    auto doc = ParseBlocks(QStringLiteral("Foo\n  ===  \n  - - -  "));
    auto* s = As<MKSetextHeadingBlock>(doc->Children[0]);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Level, 1);
    EXPECT_EQ(s->UnderlineLineNumber, 2);
    EXPECT_EQ(s->UnderlineStart, 4);
    EXPECT_EQ(s->UnderlineLocalStart, 2);
    EXPECT_EQ(s->UnderlineLength, 7);
    // The heading takes over the paragraph's place in the tree and its first line number, 1. The
    // line of the underline is recorded separately.
    EXPECT_EQ(s->LineNumber, 1);
    EXPECT_FALSE(s->IsOpen);
    EXPECT_EQ(s->Parent(), doc);
    auto* hr = As<MKThematicBreak>(doc->Children[1]);
    ASSERT_TRUE(hr);
    EXPECT_EQ(hr->LocalStart, 2);
    // The length runs from the first marker to the end of the line, trailing spaces included: 9 -
    // 2 = 7.
    EXPECT_EQ(hr->Length, 7);
    EXPECT_FALSE(hr->IsOpen);
    auto starsDoc = ParseBlocks(QStringLiteral("***"));
    auto* stars = As<MKThematicBreak>(starsDoc->Children[0]);
    EXPECT_EQ(stars->LocalStart, 0);
    EXPECT_EQ(stars->Length, 3);
}

TEST(MKParserFields, FencedCode)
{
    auto doc = ParseBlocks(QStringLiteral("  ~~~~ ruby\n  x\n  ~~~~\n"));
    auto* f = As<MKFencedCodeBlock>(doc->Children[0]);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->FenceChar, QStringLiteral("~"));
    EXPECT_EQ(f->FenceLength, 4);
    EXPECT_EQ(f->FenceOffset, 2);
    // The info string keeps the space after the fence, which is why it has length 5 and starts at
    // 6, directly after two spaces and four tildes.
    EXPECT_EQ(f->InfoString, QStringLiteral(" ruby"));
    EXPECT_EQ(f->InfoStringLength, 5);
    EXPECT_EQ(f->InfoStringLocalStart, 6);
    EXPECT_TRUE(f->ShouldClose);
    EXPECT_EQ(f->ClosingFenceLineNumber, 3);
    EXPECT_EQ(f->ClosingFenceLocalStart, 2);
    // The first line takes 11 characters and a newline, the second three and a newline, so the
    // third starts at 16. Its two spaces bring the closing fence to 18.
    EXPECT_EQ(f->ClosingFenceStart, 18);
    auto bareDoc = ParseBlocks(QStringLiteral("```\n```"));
    auto* bare = As<MKFencedCodeBlock>(bareDoc->Children[0]);
    EXPECT_FALSE(bare->HasInfoString());
    // With the closing fence on the very next line there is no content line, so no text child is
    // made.
    EXPECT_TRUE(bare->Children.empty());
}

TEST(MKParserFields, QuoteAndListPositions)
{
    auto doc = ParseBlocks(QStringLiteral("> > a\nb\n> > c"));
    auto* outer = As<MKBlockQuote>(doc->Children[0]);
    auto* inner = As<MKBlockQuote>(outer->Children[0]);
    EXPECT_EQ(outer->OpeningDelimiters.size(), 2);   // the lazy line adds none
    EXPECT_EQ(inner->Start, 2);
    EXPECT_EQ(inner->AbsoluteOpenerStart, 2);
    EXPECT_EQ(inner->LocalOpenerStart, 2);

    auto list = ParseBlocks(QStringLiteral("  10. x"));
    auto* l = As<MKListBlock>(list->Children[0]);
    auto* item = As<MKListItemBlock>(l->Children[0]);
    EXPECT_EQ(item->ListData, l->ListData);   // a new list shares its first item's data
    EXPECT_EQ(item->ListData->MarkerOffset, 2);
    // The width is what a following line must be indented by beyond the marker offset: three
    // characters for "10." and one space.
    EXPECT_EQ(item->ListData->MarkerWidth, 4);
    EXPECT_EQ(item->Start, 2);
    EXPECT_TRUE(l->ListData->IsTight);
    EXPECT_TRUE(item->IsChildOfTightList);

    auto wide = ParseBlocks(QStringLiteral("-    foo"));
    // Up to four spaces after the marker belong to it, so 1 + 4 = 5. With five spaces only the
    // first belongs to it and the rest begin indented code, giving 1 + 1 = 2. A marker with
    // nothing but spaces after it also gets 2.
    EXPECT_EQ(As<MKListItemBlock>(wide->Children[0]->Children[0])->ListData->MarkerWidth, 5);
    auto code = ParseBlocks(QStringLiteral("-     foo"));
    EXPECT_EQ(As<MKListItemBlock>(code->Children[0]->Children[0])->ListData->MarkerWidth, 2);
    auto lone = ParseBlocks(QStringLiteral("-   "));
    EXPECT_EQ(As<MKListItemBlock>(lone->Children[0]->Children[0])->ListData->MarkerWidth, 2);
}

TEST(MKParserFields, LinesConsumedByAStartAreNotBlank)
{
    // The break, the empty heading and the delimiter row take their whole line, but the
    // line is not blank, so the lists stay tight.
    const char* sources[] = {"- ***\n- b", "- #\n- b", "- a|b\n  -|-\n- c", "- [a]: /u\n  ===\n- b",
                             "- x\n  ---\n- b"};
    for (const char* source : sources) {
        auto doc = ParseBlocks(QString::fromUtf8(source));
        auto* list = As<MKListBlock>(doc->Children[0]);
        ASSERT_TRUE(list) << source;
        EXPECT_TRUE(list->ListData->IsTight) << source;
        EXPECT_FALSE(list->Children[0]->IsLastLineBlank) << source;
    }
    // The opposite case: a real blank line between the items makes the list loose, so the checks
    // above do not pass merely because the flag never changes.
    auto blankAfter = ParseBlocks(QStringLiteral("- ***\n\n- b"));
    EXPECT_FALSE(As<MKListBlock>(blankAfter->Children[0])->ListData->IsTight);
}

TEST(MKParserFields, TabAfterQuoteMarker)
{
    auto doc = ParseBlocks(QStringLiteral(">\t\tfoo"));
    auto* code = doc->Children[0]->Children[0].get();
    ASSERT_EQ(code->Type, MKBlockTypes::IndentedCode);
    const auto* t = static_cast<MKTextBlock*>(code->Children[0].get());
    // The first tab fills columns 1 to 3. The quote marker takes one of them as its optional
    // space, leaving two. The second tab adds four, which makes an indent of six. Indented code
    // uses four, and the other two are kept as phantom spaces because no characters in the source
    // stand for them.
    EXPECT_EQ(t->PhantomSpaces, 2);
    EXPECT_EQ(t->Contents, QStringLiteral("foo"));
}

// ---------------------------------------------------------------- tables

TEST(MKParserTables, StructureAndPositions)
{
    auto doc = ParseBlocks(QStringLiteral("# T\n| ab | c |\n| :-- | --: |\n| 1 | 2 |"));
    auto* table = As<MKTableBlock>(doc->Children[1]);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Parent(), doc);
    EXPECT_EQ(table->ColumnCount, 2);
    EXPECT_EQ(table->DelimiterLineNumber, 3);
    EXPECT_EQ(table->LineNumber, 2);
    EXPECT_EQ(table->Start, 4);
    // A table has two children, the head and the body, and rows are below those. The header row is
    // therefore two levels down.
    auto* header = table->Children[0]->Children[0].get();
    auto* ab = As<MKTableCellBlock>(header->Children[0]);
    EXPECT_TRUE(ab->IsHeader);
    EXPECT_EQ(ab->ColumnIndex, 0);
    EXPECT_EQ(ab->Alignment, MKTableColumnAlignments::Left);
    // cell characters keep their real positions in the source
    EXPECT_EQ(ab->Characters[0].LocalPosition, 2);
    EXPECT_EQ(ab->Characters[0].AbsolutePosition(), 6);
    EXPECT_EQ(ab->Characters[0].Line->Number, 2);
    auto* body = table->Children[1].get();
    EXPECT_EQ(body->LineNumber, 3);
    auto* two = As<MKTableCellBlock>(body->Children[0]->Children[1]);
    EXPECT_FALSE(two->IsHeader);
    EXPECT_EQ(two->Alignment, MKTableColumnAlignments::Right);
    EXPECT_EQ(two->Characters[0].LocalPosition, 6);
    EXPECT_EQ(two->LineNumber, 4);
    EXPECT_FALSE(table->IsOpen);
}

TEST(MKParserTables, ContainerMarkersDoNotLeakIntoCells)
{
    auto doc = ParseBlocks(QStringLiteral("> a | b\n> --|--\n> c \\| d | e |"));
    // The path is quote, table, body, first row. The characters of a continued row are taken
    // behind the quote marker, and the escaped pipe appears without its backslash.
    auto* row = doc->Children[0]->Children[0]->Children[1]->Children[0].get();
    EXPECT_EQ(ToString(row->Children[0]->Characters), QStringLiteral("c | d"));
    EXPECT_EQ(ToString(row->Children[1]->Characters), QStringLiteral("e"));
}

TEST(MKParserTables, FillerCellsAreBounded)
{
    // A very wide delimiter row followed by many one-pipe rows must not produce
    // rows x columns nodes.
    const int columns = 20000;
    QString header;
    QString delimiter;
    for (int i = 0; i < columns; ++i) {
        header += QStringLiteral("a|");
        delimiter += QStringLiteral("-|");
    }
    QString source = header + QLatin1Char('\n') + delimiter + QLatin1Char('\n');
    // Each of these rows supplies no cell of its own. Filling them all to full width would make
    // 2000 times 20000, or 40 million cells.
    for (int i = 0; i < 2000; ++i) source += QStringLiteral("|\n");
    auto doc = ParseBlocks(source);
    auto* table = As<MKTableBlock>(doc->Children[0]);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->ColumnCount, columns);
    qint64 cells = 0;
    for (const auto& row : table->Children[1]->Children) cells += static_cast<qint64>(row->Children.size());
    EXPECT_EQ(table->Children[1]->Children.size(), 2000u);
    // The budget depends on the length of the source, so the number of added cells stays tied to
    // the size of the input. The rows themselves are all kept, just with fewer cells than the
    // header once the budget is spent.
    EXPECT_LE(cells, MKParser::TableFillerBudget(source.size()));
    // short tables are still filled
    auto small = ParseBlocks(QStringLiteral("a|b|c\n-|-|-\n|"));
    EXPECT_EQ(small->Children[0]->Children[1]->Children[0]->Children.size(), 3u);
}

// ---------------------------------------------------------------- link reference definitions

TEST(MKDefinitions, RecordsAndKeys)
{
    auto doc = ParseBlocks(QStringLiteral("[Foo]: /a\n\n[FOO]: /b\n\n[ Foo   Bar ]: <my url> \"t&amp;\\*\"\n"
                                          "[lab\nel]: /x\n"));
    EXPECT_TRUE(doc->Children.empty());
    // Four definitions leave three entries because two labels differ only in case. The first one
    // wins, so the lookup below gives "/a".
    ASSERT_EQ(doc->References.size(), 3);
    auto foo = doc->FindReference(QStringLiteral("foo"));
    ASSERT_TRUE(foo);
    EXPECT_EQ(foo->LinkDestination->Value, QStringLiteral("/a"));
    EXPECT_EQ(foo->LinkLabel, QStringLiteral("foo"));
    EXPECT_FALSE(foo->HasTitle());
    EXPECT_TRUE(foo->HasDestination());
    // Lookup ignores case and treats a run of whitespace, even one with a newline in it, as a
    // single space. The stored label is in the same reduced form.
    auto fb = doc->FindReference(QStringLiteral("FOO bar"));
    ASSERT_TRUE(fb);
    EXPECT_EQ(fb->LinkDestination->Value, QStringLiteral("my url"));
    EXPECT_EQ(fb->LinkDestination->Length, 6);
    // Value has entities and escapes resolved, while Length counts the raw source with its quotes:
    // eight characters between them plus two makes 10. A position in Value therefore cannot be
    // mapped straight to the source.
    EXPECT_EQ(fb->LinkTitle->Value, QStringLiteral("t&*"));
    EXPECT_EQ(fb->LinkTitle->Length, 10);
    EXPECT_TRUE(fb->HasTitle());
    EXPECT_EQ(fb->LinkLabelLength, 11);
    EXPECT_EQ(fb->LinkTitle->ValueBlocks.size(), 1u);
    EXPECT_TRUE(doc->FindReference(QStringLiteral("lab el")));
}

TEST(MKDefinitions, TitlesAndDestinations)
{
    auto doc = ParseBlocks(QStringLiteral("[e]: <> ''\n[m]: /u 'first\nsecond'\n[p]: /u (a(b)\n"));
    auto e = doc->FindReference(QStringLiteral("e"));
    ASSERT_TRUE(e);
    // Empty brackets and empty quotes are valid syntax, so the definition is accepted, but both
    // parts count as missing. The title's length is still 2, for the quotes, so the length alone
    // does not tell whether there is a title.
    EXPECT_FALSE(e->HasDestination());
    EXPECT_FALSE(e->HasTitle());
    EXPECT_EQ(e->LinkTitle->Length, 2);
    auto m = doc->FindReference(QStringLiteral("m"));
    ASSERT_TRUE(m);
    // A title may run over a line break, which stays in the value as a newline. The blocks hold
    // the pieces for each line without quotes or newline.
    EXPECT_EQ(m->LinkTitle->Value, QStringLiteral("first\nsecond"));
    ASSERT_EQ(m->LinkTitle->ValueBlocks.size(), 2u);
    EXPECT_EQ(m->LinkTitle->ValueBlocks[0].Length, 5);
    EXPECT_EQ(m->LinkTitle->ValueBlocks[1].Length, 6);
    EXPECT_EQ(m->LinkTitle->ValueBlocks[1].LineNumber, 3);
    auto p = doc->FindReference(QStringLiteral("p"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->LinkTitle->Value, QStringLiteral("a(b"));
    EXPECT_TRUE(doc->Children.empty());

    auto next = ParseBlocks(QStringLiteral("[foo]:\n/url"));
    ASSERT_TRUE(next->FindReference(QStringLiteral("foo")));
    EXPECT_EQ(next->FindReference(QStringLiteral("foo"))->LinkDestination->Value, QStringLiteral("/url"));
    auto last = ParseBlocks(QStringLiteral("[foo]: <url>"));
    auto def = last->FindReference(QStringLiteral("foo"));
    ASSERT_TRUE(def);
    // The text has 12 characters at positions 0 to 11.
    EXPECT_EQ(def->EndPosition, 12);   // the paragraph's final line ending
}

TEST(MKDefinitions, Scanners)
{
    TextLine line(1, 0, QStringLiteral("[  ab  cd  ]: x"));
    const MKCharacterArray chars = MKCharacters(line.Value(), &line, 0);
    qint64 pos = 0;
    MKLinkScanner::LabelResult label;
    // The scan starts on the opening bracket and leaves the position on the closing one, at 11,
    // not behind it. The caller still has to step over it and the colon.
    ASSERT_TRUE(MKLinkScanner::ParseLinkLabel(chars, pos, label));
    EXPECT_EQ(label.Label, QStringLiteral("ab cd"));
    EXPECT_EQ(label.LabelLength, 8);
    EXPECT_EQ(pos, 11);

    auto scanLabel = [](const QString& s) {
        TextLine l(1, 0, s);
        const MKCharacterArray c = MKCharacters(l.Value(), &l, 0);
        qint64 p = 0;
        MKLinkScanner::LabelResult r;
        // A failed scan is turned into a marker text, so success and failure can both be checked
        // with one string comparison.
        return MKLinkScanner::ParseLinkLabel(c, p, r) ? r.Label : QStringLiteral("<none>");
    };
    // A label must have something other than whitespace, and a bare opening bracket inside it is
    // refused. An escaped bracket is allowed and keeps its backslash at this stage. The text
    // between the brackets may have at most 999 characters.
    EXPECT_EQ(scanLabel(QStringLiteral("[]:")), QStringLiteral("<none>"));
    EXPECT_EQ(scanLabel(QStringLiteral("[ \t]:")), QStringLiteral("<none>"));
    EXPECT_EQ(scanLabel(QStringLiteral("[a[b]:")), QStringLiteral("<none>"));
    EXPECT_EQ(scanLabel(QStringLiteral("[a\\]b]:")), QStringLiteral("a\\]b"));
    EXPECT_EQ(scanLabel(QStringLiteral("[a]")), QStringLiteral("<none>"));   // needs four elements
    EXPECT_EQ(scanLabel(QStringLiteral("[") + QString(999, u'x') + QStringLiteral("]:")), QString(999, u'x'));
    EXPECT_EQ(scanLabel(QStringLiteral("[") + QString(1000, u'x') + QStringLiteral("]:")), QStringLiteral("<none>"));

    auto scanDest = [](const QString& s, qint64* endPos = nullptr) {
        TextLine l(1, 0, s);
        const MKCharacterArray c = MKCharacters(l.Value(), &l, 0);
        qint64 p = 0;
        MKLinkScanner::DestinationResult r;
        const bool ok = MKLinkScanner::ParseLinkDestination(c, p, r);
        // The position is passed on even after a failure, but it is checked below only for scans
        // that succeed.
        if (endPos) *endPos = p;
        return ok ? r.Destination : QStringLiteral("<none>");
    };
    qint64 end = 0;
    // Empty angle brackets are a successful scan with an empty destination, and the position ends
    // behind the closing one.
    EXPECT_EQ(scanDest(QStringLiteral("<>"), &end), QString());
    EXPECT_EQ(end, 2);
    EXPECT_EQ(scanDest(QStringLiteral("<a b>")), QStringLiteral("a b"));
    EXPECT_EQ(scanDest(QStringLiteral("<a<b>")), QStringLiteral("<none>"));
    EXPECT_EQ(scanDest(QStringLiteral("<a\\>b>")), QStringLiteral("a\\>b"));
    EXPECT_EQ(scanDest(QStringLiteral("/url"), &end), QStringLiteral("/url"));
    EXPECT_EQ(end, 4);
    EXPECT_EQ(scanDest(QStringLiteral("/u rest"), &end), QStringLiteral("/u"));
    EXPECT_EQ(end, 2);
    EXPECT_EQ(scanDest(QStringLiteral("a(b")), QStringLiteral("<none>"));
    EXPECT_EQ(scanDest(QStringLiteral("a\\(b")), QStringLiteral("a\\(b"));
    // Parentheses nest: an unmatched ")" ends the destination, an unclosed "(" makes none.
    EXPECT_EQ(scanDest(QStringLiteral("a)(b"), &end), QStringLiteral("a"));
    EXPECT_EQ(end, 1);
    // Stopping at once also counts as success, with an empty destination and the position unmoved.
    // A caller that loops on the result must not expect progress.
    EXPECT_EQ(scanDest(QStringLiteral("))(("), &end), QString());
    EXPECT_EQ(end, 0);
    EXPECT_EQ(scanDest(QStringLiteral("a(b(c))d e"), &end), QStringLiteral("a(b(c))d"));
    EXPECT_EQ(end, 8);
    EXPECT_EQ(scanDest(QStringLiteral("a(b))"), &end), QStringLiteral("a(b)"));
    EXPECT_EQ(end, 4);
    EXPECT_EQ(scanDest(QStringLiteral("a(b)(c")), QStringLiteral("<none>"));
    // Parentheses may nest 32 levels deep; at 33 the scan fails even though they are balanced.
    EXPECT_EQ(scanDest(QString(32, u'(') + QString(32, u')')), QString(32, u'(') + QString(32, u')'));
    EXPECT_EQ(scanDest(QString(33, u'(') + QString(33, u')')), QStringLiteral("<none>"));
    // A space ends a destination, but a tab makes the whole scan fail.
    EXPECT_EQ(scanDest(QStringLiteral("a\tb")), QStringLiteral("<none>"));

    auto scanTitle = [](const QString& s) {
        TextLine l(1, 0, s);
        const MKCharacterArray c = MKCharacters(l.Value(), &l, 0);
        qint64 p = 0;
        MKLinkScanner::TitleResult r;
        // There are two ways to fail. A false return means no title begins here; a true return
        // with Valid unset means one began but was not closed, or text follows it on the line.
        // Whitespace after the closing quote, even U+00A0, does no harm.
        if (!MKLinkScanner::ParseLinkTitle(c, p, r)) return QStringLiteral("<none>");
        return r.Valid ? r.Title : QStringLiteral("<invalid>");
    };
    EXPECT_EQ(scanTitle(QStringLiteral("'t' \u00A0")), QStringLiteral("t"));
    EXPECT_EQ(scanTitle(QStringLiteral("\"t\"")), QStringLiteral("t"));
    EXPECT_EQ(scanTitle(QStringLiteral("(a(b)")), QStringLiteral("a(b"));
    EXPECT_EQ(scanTitle(QStringLiteral("''")), QString());
    EXPECT_EQ(scanTitle(QStringLiteral("'t' x")), QStringLiteral("<invalid>"));
    EXPECT_EQ(scanTitle(QStringLiteral("'t")), QStringLiteral("<invalid>"));
    EXPECT_EQ(scanTitle(QStringLiteral("x'")), QStringLiteral("<none>"));

    // Each run of spaces, tabs or newlines becomes one space, while U+00A0 is left alone. The key
    // also trims the ends and folds case fully: the capital sharp s becomes two letters, which
    // plain lower-casing would not give.
    EXPECT_EQ(CollapseInternalWhitespace(QStringLiteral("a\t\tb")), QStringLiteral("a b"));
    EXPECT_EQ(CollapseInternalWhitespace(QStringLiteral("a \n b")), QStringLiteral("a b"));
    EXPECT_EQ(CollapseInternalWhitespace(QStringLiteral("a\u00A0b")), QStringLiteral("a\u00A0b"));
    EXPECT_EQ(MKReferenceKey(QStringLiteral(" \u1E9E  X ")), QStringLiteral("ss x"));
}

TEST(MKDefinitions, ManyDefinitionsInOneParagraph)
{
    QString source;
    // No blank lines stand between the definitions, so they all come out of one paragraph. Work
    // that grew with the rest of the paragraph for each definition would become very slow here.
    for (int i = 0; i < 20000; ++i) source += QStringLiteral("[l%1]: /u%1\n").arg(i);
    auto doc = ParseBlocks(source);
    EXPECT_EQ(doc->References.size(), 20000);
    EXPECT_TRUE(doc->Children.empty());
}

// ---------------------------------------------------------------- inline phase

TEST(MKParserInlinePhase, ReachesEveryInlineContainer)
{
    MKParser parser;
    auto doc = parser.ParseSource(QStringLiteral("- > a\n\n  b\n\n# h\n\nx|y\n-|-\n1|2\n\nS\n="));
    // The walk uses its own stack instead of recursion. It does not go below an inline container,
    // since the children there are inline nodes, and having any at all shows that the inline phase
    // visited it.
    std::vector<const MKBlock*> stack{doc.get()};
    int containers = 0;
    while (!stack.empty()) {
        const MKBlock* node = stack.back();
        stack.pop_back();
        if (node->IsInlineContainer()) {
            ++containers;
            EXPECT_FALSE(node->Children.empty()) << ToString(node->Type).toStdString();
            continue;
        }
        for (const auto& c : node->Children) stack.push_back(c.get());
    }
    EXPECT_EQ(containers, 8);   // 2 paragraphs, ATX, 4 cells, setext
}

// ---------------------------------------------------------------- hostile inputs

TEST(MKParserHostile, DeepNesting)
{
    const int depth = 100000;
    // The second line has no markers and continues the innermost paragraph lazily, so its text
    // must end up at the bottom of all the quotes.
    auto quotes = ParseBlocks(QString(depth, u'>') + QStringLiteral(" a\nb"));
    const MKBlock* node = quotes.get();
    int levels = 0;
    while (!node->Children.empty() && node->Children[0]->Type == MKBlockTypes::BlockQuote) {
        node = node->Children[0].get();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(ToString(node->Children[0]->Characters), QStringLiteral("a\nb"));
    // Freeing the tree is part of the test, since the depth would also strain a recursive
    // destructor. The node pointer is invalid after this and is not used again.
    quotes.reset();

    QString lists;
    // Each marker opens a list inside the item before it, on a single line. The x added at the end
    // keeps the line from being a thematic break.
    for (int i = 0; i < 20000; ++i) lists += QStringLiteral("- ");
    auto doc = ParseBlocks(lists + QStringLiteral("x"));
    EXPECT_EQ(doc->Children[0]->Type, MKBlockTypes::List);
}

// A streamed parse hands a top-level block over once its lines are read; the lines
// counted as done then cover the blocks handed over and none of the one still open.
TEST(MKParserTest, LinesDoneAtEachHandOver) {
    const QString text = QStringLiteral("a\nb\n\n# h\n- x\n  y\nz\n\n> q\nlazy\n\n```\ncode\n```\nlast\nline");
    const auto lines = MKParser::SplitLines(text);
    MKParser parser;
    parser.RunInlinePhase = false;
    std::vector<std::pair<qint64, qint64>> seen;   // first line of the block, lines done
    // The callback is set before parsing starts because it runs during ParseLines. It reads
    // LinesDone at that moment, which is the value under test; reading it afterwards would give
    // just the final state.
    parser.TopLevelBlockDone = [&](MKBlockPtr block) { seen.emplace_back(block->LineNumber, parser.LinesDone()); };
    parser.ParseLines(lines);
    const std::vector<std::pair<qint64, qint64>> expected = {{1, 3}, {4, 4}, {5, 8}, {9, 11}, {12, 14}, {15, 16}};
    EXPECT_EQ(seen, expected);

    // The lines of the variant that can give buffers back are the same.
    std::function<void(qint64)> release;
    const auto again = MKParser::SplitLines(text, release);
    ASSERT_TRUE(release);
    ASSERT_EQ(again->size(), lines->size());
    for (size_t i = 0; i < lines->size(); ++i) {
        EXPECT_EQ((*again)[i].Value(), (*lines)[i].Value());
        EXPECT_EQ((*again)[i].Start, (*lines)[i].Start);
    }
    // The texts are compared before this call because their buffers may be given back by it. The
    // line records stay in place, so the number of the last line can still be read.
    release(qint64(again->size()));
    EXPECT_EQ(again->back().Number, qint64(again->size()));
}

} // namespace
