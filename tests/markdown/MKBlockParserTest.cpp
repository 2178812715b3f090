// Block trees produced by the parser, as compact dumps (see MKTreeDump.h).
#include "MKTreeDump.h"
#include <gtest/gtest.h>

using namespace DozevazaDed;
using MKTest::DumpSource;
using MKTest::ParseBlocks;

namespace {

// Checks the block parser by comparing a compact dump of the tree it builds with an expected
// string. A TreeCase holds a name, a Markdown source and the expected dump; the arrays below group
// the cases by topic, and each array is passed to the single parameterised test by its own
// INSTANTIATE line. In a dump, "!" after a list marks it as loose, "|" separates the lines of code
// and HTML blocks, and a line ending in a paragraph or heading is written as a backslash and "n".
struct TreeCase {
    const char* name;
    const char* source;
    const char* tree;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TreeCase. It makes a failure show the case name instead of raw bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class BlockTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(BlockTree, Dump)
{
    const TreeCase& c = GetParam();
    EXPECT_EQ(DumpSource(QString::fromUtf8(c.source)), QString::fromUtf8(c.tree)) << c.source;
}

// LF, CR and CRLF each end one line. Trailing spaces are dropped only at the end of the paragraph,
// and a trailing tab is kept, but a paragraph of nothing except no-break spaces leaves no node.
const TreeCase kDriver[] = {
    {"Empty", "", "doc()"},
    {"OnlyBlank", "  \n\t\n\n", "doc()"},
    {"Paragraph", "\n\nfoo\n\n", "doc(p\"foo\")"},
    {"ParagraphLines", "aaa\n   bbb\n\t\tccc", "doc(p\"aaa\\nbbb\\nccc\")"},
    {"CrLf", "a\r\nb\rc\n", "doc(p\"a\\nb\\nc\")"},
    {"TrailingSpacesOfLastLine", "foo  \nbar  ", "doc(p\"foo  \\nbar\")"},
    {"TrailingTabKept", "foo\t", "doc(p\"foo\\t\")"},
    {"NoBreakSpaceParagraphVanishes", "\u00A0\u00A0", "doc()"},
};
// Tests are numbered by their position in the array, so a row inserted in the middle shifts the
// numbers after it. An array without such a line would not run at all.
INSTANTIATE_TEST_SUITE_P(Driver, BlockTree, ::testing::ValuesIn(kDriver));

// In QuoteTabCode the first tab runs from column 1 to 4 and the second to 8. The quote marker
// takes one column and the code indent four, so 7 - 5 = 2 spaces remain. In FenceOffset the fence
// is indented by 2, so content lines lose up to two spaces, but a leading tab is kept whole. A
// closing fence must be at least as long as the opening one and indented by less than 4. A "==="
// on a lazy line stays paragraph text.
const TreeCase kContinuation[] = {
    {"LazyQuote", "> a\nb\n> c", "doc(quote(p\"a\\nb\\nc\"))"},
    {"QuoteEndsAtBlank", "> a\n\nb", "doc(quote(p\"a\") p\"b\")"},
    {"QuoteIndented3", "   > a", "doc(quote(p\"a\"))"},
    {"QuoteIndented4IsLazy", "> a\n    > b", "doc(quote(p\"a\\n> b\"))"},
    {"QuoteTabCode", ">\t\tfoo", "doc(quote(code\"  foo\"))"},
    {"ListItemContinues", "- a\n\n  b", "doc(ul!(li(p\"a\" p\"b\")))"},
    {"ListItemNotContinuedByLessIndent", "- a\n\n b", "doc(ul(li(p\"a\")) p\"b\")"},
    {"ListLazy", "- a\nb", "doc(ul(li(p\"a\\nb\")))"},
    {"IndentedCodeBlankInside", "    a\n\n    b", "doc(code\"a||b\")"},
    {"IndentedCodeEndsAt3Spaces", "    a\n   b", "doc(code\"a\" p\"b\")"},
    {"IndentedCodeTrimsBlankEnds", "    a\n\n\n\nb", "doc(code\"a\" p\"b\")"},
    {"IndentedCodeKeepsSurplusSpaces", "    a\n      \n    b", "doc(code\"a|  |b\")"},
    {"FenceOffset", "  ```\n  a\n    b\n\tc\n```", "doc(fence[]\"a|  b|\\tc\")"},
    {"FenceClosedThenCode", "```\na\n```\n    b", "doc(fence[]\"a\" code\"b\")"},
    {"ClosingFenceIndented4IsContent", "```\na\n    ```\n", "doc(fence[]\"a|    ```\")"},
    {"ClosingFenceLonger", "~~~\na\n~~~~~", "doc(fence[]\"a\")"},
    {"ClosingFenceNeedsLength", "````\na\n```\n", "doc(fence[]\"a|```\")"},
    {"UnclosedFenceRunsToEnd", "```\na\n\nb", "doc(fence[]\"a||b\")"},
    {"TildeInfoWithFenceChars", "~~~ ~~~x\na\n~~~", "doc(fence[ ~~~x]\"a\")"},
    {"Html1SpansBlank", "<pre>\na\n\nb\n</pre>\nc", "doc(html1\"<pre>|a||b|</pre>\" p\"c\")"},
    {"Html6EndsAtBlank", "<div>\na\n\nb", "doc(html6\"<div>|a\" p\"b\")"},
    {"TableEndsAtBlank", "a|b\n-|-\n\nc|d", "doc(table(thead(tr(th\"a\" th\"b\")) tbody()) p\"c|d\")"},
    {"TableEndsAtLineWithoutPipe", "a|b\n-|-\nx", "doc(table(thead(tr(th\"a\" th\"b\")) tbody()) p\"x\")"},
    {"AtxThenParagraph", "# a\nb", "doc(h1\"a\\n\" p\"b\")"},
    {"NoLazyAfterBreak", "***\nb", "doc(hr p\"b\")"},
    {"SetextNotLazy", "> foo\nbar\n===", "doc(quote(p\"foo\\nbar\\n===\"))"},
};
INSTANTIATE_TEST_SUITE_P(Continuation, BlockTree, ::testing::ValuesIn(kContinuation));

// Four spaces of indent stop a block start: in DeepDrift "- e" joins the open paragraph, while in
// OrderedDrift a blank line has closed the paragraph and "3. c" becomes code. Four spaces after a
// bullet still belong to the marker; with five, only one does and the other four make a code
// block. A paragraph is not interrupted by an empty item, by an ordered item that does not start
// at 1, or by HTML of kind 7.
const TreeCase kStarts[] = {
    {"NestedQuotes", "> > a", "doc(quote(quote(p\"a\")))"},
    {"QuoteNoSpace", ">a", "doc(quote(p\"a\"))"},
    {"IndentedQuoteIsCode", "    > a", "doc(code\"> a\")"},
    {"NoCodeUnderParagraph", "a\n    b", "doc(p\"a\\nb\")"},
    {"SpacesOnlyNoCode", "a\n\n      \nb", "doc(p\"a\" p\"b\")"},
    {"ListHeading", "- # Foo", "doc(ul(li(h1\"Foo\\n\")))"},
    {"Html6InterruptsParagraph", "a\n<div>", "doc(p\"a\" html6\"<div>\")"},
    {"Html7AtTop", "<span>", "doc(html7\"<span>\")"},
    {"Html7CannotInterrupt", "a\n<span>", "doc(p\"a\\n<span>\")"},
    {"SetextDash", "Foo\n---", "doc(s2\"Foo\\n\")"},
    {"SetextEquals", "Foo\nbar\n=", "doc(s1\"Foo\\nbar\\n\")"},
    {"StarsAreBreak", "Foo\n***", "doc(p\"Foo\" hr)"},
    {"DefinitionThenUnderline", "[a]: /url\n===", "doc(p\"===\")"},
    {"BreakInItem", "- ***", "doc(ul(li(hr)))"},
    {"TwoListsByBullet", "- a\n* b", "doc(ul(li(p\"a\")) ul(li(p\"b\")))"},
    {"TwoListsByDelimiter", "1. a\n2) b", "doc(ol1(li(p\"a\")) ol2(li(p\"b\")))"},
    {"OneOrderedList", "1. a\n3. b", "doc(ol1(li(p\"a\") li(p\"b\")))"},
    {"WideSpacingIsCode", "-     foo", "doc(ul(li(code\"foo\")))"},
    {"FourSpacesAfterMarker", "-    foo\n\n     bar", "doc(ul!(li(p\"foo\" p\"bar\")))"},
    {"EmptyItem", "-\n  foo", "doc(ul(li(p\"foo\")))"},
    {"EmptyItemThenBlank", "-\n\n  foo", "doc(ul(li()) p\"foo\")"},
    {"EmptyItemCannotInterrupt", "foo\n*", "doc(p\"foo\\n*\")"},
    {"OrderedMustStartAt1ToInterrupt", "a\n2. b", "doc(p\"a\\n2. b\")"},
    {"OrderedAt1Interrupts", "a\n1. b", "doc(p\"a\" ol1(li(p\"b\")))"},
    {"StartNumberLeadingZeros", "007. x", "doc(ol7(li(p\"x\")))"},
    {"TenDigitsNoList", "1234567890. x", "doc(p\"1234567890. x\")"},
    {"NoSpaceNoList", "-foo\n1.bar", "doc(p\"-foo\\n1.bar\")"},
    {"BulletU2022", "\u2022 a", "doc(ul(li(p\"a\")))"},
    {"ItemIndentedLineIsSublist", "- a\n  - b", "doc(ul(li(p\"a\" ul(li(p\"b\")))))"},
    {"DeepDrift", "- a\n - b\n  - c\n   - d\n    - e", "doc(ul(li(p\"a\") li(p\"b\") li(p\"c\") li(p\"d\\n- e\")))"},
    {"OrderedDrift", "1. a\n\n  2. b\n\n    3. c", "doc(ol1!(li(p\"a\") li(p\"b\")) code\"3. c\")"},
    {"ItemWithQuoteAndFence", "- a\n  > b\n  ```\n  c\n  ```\n- d",
     "doc(ul(li(p\"a\" quote(p\"b\") fence[]\"c\") li(p\"d\")))"},
    {"SublistOrdered", "10) foo\n    - bar", "doc(ol10(li(p\"foo\" ul(li(p\"bar\")))))"},
    {"IndentedFenceLinesTrimmed", "   ```\n   aaa\n    aaa\n  aaa\n   ```", "doc(fence[]\"aaa| aaa|aaa\")"},
    {"FenceNeedsThree", "``\nfoo\n``", "doc(p\"``\\nfoo\\n``\")"},
    {"BacktickInfoWithBacktick", "``` a`b\nx", "doc(p\"``` a`b\\nx\")"},
    {"FenceInterruptsParagraph", "a\n```\nb\n```", "doc(p\"a\" fence[]\"b\")"},
};
INSTANTIATE_TEST_SUITE_P(Starts, BlockTree, ::testing::ValuesIn(kStarts));

// A blank line loosens only the list that directly holds it: in InnerLooseOuterTight the innermost
// list alone gets the "!". Blank lines inside a fence or after the last item do not count.
const TreeCase kTightness[] = {
    {"Tight", "- a\n- b", "doc(ul(li(p\"a\") li(p\"b\")))"},
    {"LooseBetweenItems", "- a\n\n- b", "doc(ul!(li(p\"a\") li(p\"b\")))"},
    {"LooseInsideItem", "- a\n\n  b\n- c", "doc(ul!(li(p\"a\" p\"b\") li(p\"c\")))"},
    {"TrailingBlankStaysTight", "- a\n- b\n\n\nc", "doc(ul(li(p\"a\") li(p\"b\")) p\"c\")"},
    {"EmptyItemsLoose", "* a\n*\n\n* c", "doc(ul!(li(p\"a\") li() li(p\"c\")))"},
    {"InnerLooseOuterTight", "- foo\n  - bar\n    - baz\n\n\n      bim",
     "doc(ul(li(p\"foo\" ul(li(p\"bar\" ul!(li(p\"baz\" p\"bim\")))))))"},
    {"BlankInFenceKeepsTight", "- a\n  ```\n  b\n\n\n  ```\n- c", "doc(ul(li(p\"a\" fence[]\"b||\") li(p\"c\")))"},
};
INSTANTIATE_TEST_SUITE_P(Tightness, BlockTree, ::testing::ValuesIn(kTightness));

// The digit is the kind of HTML block, which decides how it ends. Kind 6 ends at a blank line even
// inside a pre element, so in Table6Blank the rest is parsed as Markdown. Kind 1 ends at any of
// its end tags, in any case. An end marker is looked for after the quote prefix is removed, and
// text behind it on the same line stays in the block.
const TreeCase kHtml[] = {
    {"CommentSameLine", "<!-- foo -->*bar*\n*baz*", "doc(html2\"<!-- foo -->*bar*\" p\"*baz*\")"},
    {"CommentMultiLine", "<!-- a >\nb\n-->\nc", "doc(html2\"<!-- a >|b|-->\" p\"c\")"},
    {"Processing", "<?php\nx\n?>\ny", "doc(html3\"<?php|x|?>\" p\"y\")"},
    {"Doctype", "<!DOCTYPE html>\nx", "doc(html4\"<!DOCTYPE html>\" p\"x\")"},
    {"Cdata", "<![CDATA[\na\n]]>\nb", "doc(html5\"<![CDATA[|a|]]>\" p\"b\")"},
    {"Type1EndsOnAnyRawEnd", "<pre>\na</STYLE>\nb", "doc(html1\"<pre>|a</STYLE>\" p\"b\")"},
    {"Table6Blank", "<table><tr><td>\n<pre>\n**Hello**,\n\n_world_.\n</pre>\n</td></tr></table>",
     "doc(html6\"<table><tr><td>|<pre>|**Hello**,\" p\"_world_.\\n</pre>\" html6\"</td></tr></table>\")"},
    {"InQuoteEndMarkerAfterPrefix", "> <!--\n> -->\nx", "doc(quote(html2\"<!--|-->\") p\"x\")"},
    {"ClosingScriptType7", "</script>\nx", "doc(html7\"</script>|x\")"},
};
INSTANTIATE_TEST_SUITE_P(Html, BlockTree, ::testing::ValuesIn(kHtml));

// The digit after a cell is its alignment, 1 for a colon on the left and 3 for one on the right; a
// lone ":" is both ends of its cell and gives 2. The delimiter row sets the column count: extra
// header or body cells are dropped and short body rows are filled with empty cells, but a header
// with too few cells makes no table. "---" without pipe or colon is a heading underline instead.
const TreeCase kTables[] = {
    {"Basic", "| a | b |\n| :-- | --: |\n| 1 | 2 |\n| 3 |\n| 4 | 5 | 6 |",
     "doc(table(thead(tr(th1\"a\" th3\"b\")) tbody(tr(td1\"1\" td3\"2\") tr(td1\"3\" td3\"\") tr(td1\"4\" td3\"5\"))))"},
    {"NoOuterPipes", "a | b\n- | -", "doc(table(thead(tr(th\"a\" th\"b\")) tbody()))"},
    {"OneColumnNoPipe", "a\n:--", "doc(table(thead(tr(th1\"a\")) tbody()))"},
    {"ColonOnlyCell", "a | b\n--- | :", "doc(table(thead(tr(th\"a\" th2\"b\")) tbody()))"},
    {"NoHyphenNoTable", "a | b\n: | :", "doc(p\"a | b\\n: | :\")"},
    {"EmptyInnerCellNoTable", "a | b\n--- | | ---", "doc(p\"a | b\\n--- | | ---\")"},
    {"TextInsideCellNoTable", "a | b\n--- x | ---", "doc(p\"a | b\\n--- x | ---\")"},
    {"FewerHeaderCellsNoTable", "a\n--- | ---", "doc(p\"a\\n--- | ---\")"},
    {"MoreHeaderCells", "a | b | c\n--- | ---", "doc(table(thead(tr(th\"a\" th\"b\")) tbody()))"},
    {"TwoLineParagraphNoTable", "x\na | b\n--- | ---", "doc(p\"x\\na | b\\n--- | ---\")"},
    {"EscapedPipe", "a | b\n--|--\nx \\| y | z", "doc(table(thead(tr(th\"a\" th\"b\")) tbody(tr(td\"x | y\" td\"z\"))))"},
    {"PipeOnlyRow", "a | b\n--|--\n|", "doc(table(thead(tr(th\"a\" th\"b\")) tbody(tr(td\"\" td\"\"))))"},
    {"AfterHeading", "# T\na | b\n--- | ---", "doc(h1\"T\\n\" table(thead(tr(th\"a\" th\"b\")) tbody()))"},
    {"InQuote", "> a | b\n> --- | ---\n> c | d",
     "doc(quote(table(thead(tr(th\"a\" th\"b\")) tbody(tr(td\"c\" td\"d\")))))"},
    {"InListItem", "- a | b\n  --- | ---\n  c | d",
     "doc(ul(li(table(thead(tr(th\"a\" th\"b\")) tbody(tr(td\"c\" td\"d\"))))))"},
    {"DashUnderParagraphIsSetext", "a\n---", "doc(s2\"a\\n\")"},
    {"NewBlockEndsTable", "a|b\n-|-\n> q", "doc(table(thead(tr(th\"a\" th\"b\")) tbody()) quote(p\"q\"))"},
};
INSTANTIATE_TEST_SUITE_P(Tables, BlockTree, ::testing::ValuesIn(kTables));

// Text after a title on the same line spoils the whole definition. If the title is on the next
// line, the definition ends after its destination and that line remains as a paragraph.
// Definitions are read only from the front of a paragraph, which vanishes when nothing else is
// left.
const TreeCase kDefinitions[] = {
    {"TwoDefinitionsVanish", "[foo]: /url\n[bar]: /other 'Title'", "doc()"},
    {"TitleThenText", "[foo]: /url 'title' ok", "doc(p\"[foo]: /url 'title' ok\")"},
    {"DestinationThenText", "[foo]: /url bar", "doc(p\"[foo]: /url bar\")"},
    {"TitleOnNextLineWithText", "[foo]: /url\n'title' ok", "doc(p\"'title' ok\")"},
    {"UnfinishedTitle", "[foo]: /url\n'unfinished\nmore", "doc(p\"'unfinished\\nmore\")"},
    {"OnlyFrontIsScanned", "text\n[foo]: /url", "doc(p\"text\\n[foo]: /url\")"},
    {"NoDestination", "[foo]:", "doc(p\"[foo]:\")"},
    {"SpaceBeforeColon", "[foo] : /url", "doc(p\"[foo] : /url\")"},
    {"NoGapBeforeTitle", "[foo]: <url>'title'", "doc(p\"[foo]: <url>'title'\")"},
    {"DefinitionThenParagraphText", "[foo]: /url\nbar", "doc(p\"bar\")"},
    {"DefinitionsInQuote", "> [foo]: /url\n> bar", "doc(quote(p\"bar\"))"},
};
INSTANTIATE_TEST_SUITE_P(Definitions, BlockTree, ::testing::ValuesIn(kDefinitions));


TEST(BlockParser, NulBecomesReplacementCharacter)
{
    // This cannot be a table row: a NUL would end the C string that fromUtf8 reads, so the
    // character is added as a QChar.
    const QString source = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(DumpSource(source), QStringLiteral("doc(p\"a\uFFFDb\")"));
}

} // namespace
