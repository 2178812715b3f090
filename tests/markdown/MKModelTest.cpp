// Source lines, characters, node base, block/list/table/inline nodes and link parts.
#include "markdown/MKBlockNodes.h"
#include "markdown/MKLinkReferenceDefinition.h"
#include "markdown/MKListNodes.h"
#include "markdown/MKRenderer.h"
#include "markdown/MKSpanNodes.h"
#include <gtest/gtest.h>

using namespace DozevazaDed;
namespace SE = DozevazaDed::StringExtensions;

namespace {

// Places the text at local position 0 of the given line, so an index into the result equals the
// local position. The text need not be the line's own value; the characters only point at the
// line, which therefore has to outlive them.
MKCharacterArray Chars(const QString& s, const TextLine* line)
{
    return MKCharacters(s, line, 0);
}

// ---------------------------------------------------------------- lines and characters

TEST(MKTextLine, BlankAndLength)
{
    // Spaces and tabs make a line blank, and so does having no characters at all, as the
    // default-constructed line shows. A no-break space does not, so such a line counts as content.
    EXPECT_TRUE(TextLine(1, 0, QStringLiteral(" \t ")).IsBlank());
    TextLine empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.IsBlank());
    EXPECT_FALSE(TextLine(1, 0, QStringLiteral("\u00A0")).IsBlank());
    TextLine line(3, 10, QStringLiteral("abc"));
    EXPECT_EQ(line.Length(), 3);
    // Finish is the position just after the last character: start 10 plus length 3 gives 13.
    EXPECT_EQ(line.Finish(), 13);
    // code points, not UTF-16 units
    EXPECT_EQ(TextLine(1, 0, QString::fromUcs4(U"a\U0001F600b", 3)).Length(), 3);
}

TEST(MKCharacterTest, LineEndingAndPositions)
{
    TextLine line(2, 10, QStringLiteral("xy"));
    // A line ending carries no text, and its local position is -1. Its absolute position is still
    // start plus local position, 10 - 1 = 9, so it must not be read as the place where the line
    // ends.
    const MKCharacter le = MKCharacter::CreateLineEnding(&line);
    EXPECT_TRUE(le.IsLineEnding());
    EXPECT_TRUE(le.ValueString().isEmpty());
    EXPECT_EQ(le.LocalPosition, -1);
    EXPECT_EQ(le.AbsolutePosition(), 9);
    // Without a line there is no start to add the local position to, so asking for the absolute
    // position throws instead of returning a number.
    EXPECT_THROW(MKCharacter().AbsolutePosition(), Gearloft::NilObjectException);

    // Numbering begins at the start value passed in, here 4, and is not held against the length of
    // the line, which has just two characters. The second character gets local position 5 and
    // absolute position 10 + 5 = 15.
    const MKCharacterArray chars = MKCharacters(QStringLiteral("ab"), &line, 4);
    ASSERT_EQ(chars.size(), 2);
    EXPECT_EQ(chars[0].LocalPosition, 4);
    EXPECT_EQ(chars[1].LocalPosition, 5);
    EXPECT_EQ(chars[1].AbsolutePosition(), 15);
    EXPECT_TRUE(MKCharacters(QString(), &line, 0).empty());
}

TEST(MKCharacterTest, Escapes)
{
    TextLine line(1, 0, QStringLiteral("a\\"));
    // The array has two elements, so index 2 is one past the end. IsEscaped accepts that index and
    // looks back at the backslash, while IsMarkdownEscaped answers false there. Index 3 is out of
    // range for IsEscaped and throws. Index 0 has nothing before it, so neither reports an escape.
    const MKCharacterArray chars = Chars(line.Value(), &line);
    EXPECT_TRUE(IsEscaped(chars, 2));
    EXPECT_FALSE(IsMarkdownEscaped(chars, 2));
    EXPECT_FALSE(IsEscaped(chars, 0));
    EXPECT_FALSE(IsMarkdownEscaped(chars, 0));
    EXPECT_THROW(IsEscaped(chars, 3), Gearloft::OutOfBoundsException);

    // The text is two backslashes, a star, three backslashes, a star. Backslashes pair up from the
    // left, so a character is escaped when an odd number of them stands directly before it: two
    // before index 2, three before index 6.
    TextLine runs(1, 0, QStringLiteral("\\\\*\\\\\\*"));
    const MKCharacterArray r = Chars(runs.Value(), &runs);
    EXPECT_FALSE(IsMarkdownEscaped(r, 2));   // after two backslashes
    EXPECT_TRUE(IsMarkdownEscaped(r, 6));    // after three
    EXPECT_TRUE(IsMarkdownEscaped(QStringList{QStringLiteral("\\"), QStringLiteral("&")}, 1));
    EXPECT_TRUE(IsMarkdownEscaped(std::u32string(U"\\&"), 1));
}

TEST(MKCharacterTest, WhitespaceAndPunctuation)
{
    TextLine line(1, 0, QStringLiteral("\u00A0!~a"));
    const MKCharacterArray c = Chars(line.Value(), &line);
    // The second argument decides whether a line ending counts as whitespace, so a caller can stop
    // at the end of a line or run across it.
    const MKCharacter le = MKCharacter::CreateLineEnding(&line);
    EXPECT_FALSE(IsMarkdownWhitespace(le, false));
    EXPECT_TRUE(IsMarkdownWhitespace(le, true));
    // The two overloads differ on U+00A0: as an MKCharacter it is whitespace, as a bare code point
    // it is not. Swapping one overload for the other therefore changes results. Code point 0
    // counts as whitespace too.
    EXPECT_TRUE(IsMarkdownWhitespace(c[0], false));
    EXPECT_FALSE(IsMarkdownWhitespace(char32_t(0x00A0)));
    EXPECT_TRUE(IsMarkdownWhitespace(char32_t(0)));
    EXPECT_TRUE(IsPunctuation(c[1]));
    EXPECT_TRUE(IsPunctuation(c[2]));
    EXPECT_FALSE(IsPunctuation(c[3]));
    // A mark outside ASCII is refused although Unicode classes U+00A1 as punctuation.
    EXPECT_FALSE(IsPunctuation(char32_t(0x00A1)));
}

TEST(MKStringExtensions, CharacterTests)
{
    // The two tests part at the digit: the Character form accepts it, the Letter form does not.
    // Both refuse a lower-case letter, and the Character form also refuses an accented capital
    // because it lies outside ASCII.
    EXPECT_TRUE(SE::IsUppercaseASCIICharacter(U'7'));
    EXPECT_FALSE(SE::IsUppercaseASCIILetter(U'7'));
    EXPECT_FALSE(SE::IsUppercaseASCIICharacter(U'a'));
    EXPECT_FALSE(SE::IsUppercaseASCIILetter(U'a'));
    EXPECT_FALSE(SE::IsUppercaseASCIICharacter(U'\u00C9'));
    EXPECT_TRUE(SE::IsUppercaseASCIILetter(U'Q'));
    // The comparison is case-sensitive, and one match anywhere in the list is enough.
    EXPECT_FALSE(SE::IsExactly(QStringLiteral("[cdata["), {QStringLiteral("[CDATA[")}));
    EXPECT_TRUE(SE::IsExactly(QStringLiteral("[CDATA["), {QStringLiteral("x"), QStringLiteral("[CDATA[")}));
    EXPECT_TRUE(SE::IsHexDigit(U'f'));
    EXPECT_FALSE(SE::IsHexDigit(U'g'));
    EXPECT_TRUE(SE::IsASCIILetterOrDigitOrHyphen(U'-'));
    const std::u32string s = U"abcd";
    // Without a count the rest of the text is returned, and a start past the end gives an empty
    // string. With a count the whole range has to exist: start 3 plus count 2 reaches 5 in a text
    // of 4, so it throws.
    EXPECT_EQ(SE::MiddleCharacters(s, 1), QStringLiteral("bcd"));
    EXPECT_EQ(SE::MiddleCharacters(s, 9), QString());
    EXPECT_EQ(SE::MiddleCharacters(s, 1, 2), QStringLiteral("bc"));
    EXPECT_THROW(SE::MiddleCharacters(s, 3, 2), Gearloft::OutOfBoundsException);
}

// A U+FEFF is text wherever it stands, the first place included.
TEST(MKStringExtensions, AByteOrderMarkIsKept)
{
    const struct {
        std::u32string points;
        QString text;
    } cases[] = {
        {U"\uFEFFx", QStringLiteral("\uFEFFx")},
        {U"\uFEFF", QStringLiteral("\uFEFF")},
        {U"\uFEFF\uFEFF\U0001F600", QStringLiteral("\uFEFF\uFEFF\U0001F600")},
        {U"a\uFEFF", QStringLiteral("a\uFEFF")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SE::FromCodePoints(c.points), c.text);
        // The two-letter prefix puts the mark in the middle of the source but first in the
        // extracted part. A conversion that took a leading U+FEFF for a byte order mark would drop
        // it here.
        EXPECT_EQ(SE::MiddleCharacters(U"ab" + c.points, 2), c.text);
        TextLine line(1, 0, c.text);
        EXPECT_EQ(ToString(Chars(c.text, &line)), c.text);
        EXPECT_EQ(ToString(Chars(QStringLiteral("a") + c.text, &line), 1, -1), c.text);
    }
    EXPECT_EQ(SE::FromCodePoint(0xFEFF), QString(QChar(0xFEFF)));
}

TEST(MKCharacterTest, ToStringRanges)
{
    TextLine line(1, 0, QStringLiteral("abc"));
    MKCharacterArray chars;
    chars.push_back(MKCharacter(U'a', &line, 0));
    chars.push_back(MKCharacter(U'b', &line, 1));
    // The line ending sits at index 2. ToString writes it as a newline although its own
    // ValueString is empty, and it takes one place in the count: two elements from index 1 give b
    // and the newline. A count of -1 means up to the end.
    chars.push_back(MKCharacter::CreateLineEnding(&line));
    chars.push_back(MKCharacter(U'c', &line, 2));
    EXPECT_EQ(ToString(chars), QStringLiteral("ab\nc"));
    EXPECT_EQ(ToString(chars, 1, 2), QStringLiteral("b\n"));
    EXPECT_EQ(ToString(chars, 3, -1), QStringLiteral("c"));
    EXPECT_EQ(ToString(chars, 2, 0), QString());
    EXPECT_EQ(ToString(chars, 9, 2), QString());
    EXPECT_EQ(ToString(MKCharacterArray()), QString());
}

TEST(MKCharacterArrayTest, CopiesShare)
{
    TextLine line(1, 0, QStringLiteral("ab"));
    MKCharacterArray a;
    MKCharacterArray b = a;   // shares even while empty
    // The push goes through b, yet a grows to one element because both refer to the same storage.
    // Code that wants to change an array on its own has to call Copy first, as is done for c,
    // whose second character does not reach a.
    b.push_back(MKCharacter(U'x', &line, 0));
    EXPECT_EQ(a.size(), 1);
    MKCharacterArray c = a.Copy();
    c.push_back(MKCharacter(U'y', &line, 1));
    EXPECT_EQ(a.size(), 1);
    EXPECT_TRUE(a.SharesWith(b));
    EXPECT_FALSE(a.SharesWith(c));
}

// ---------------------------------------------------------------- node base

class CountingRenderer : public MKRenderer {
public:
    QString Seen;
// Each use defines one override that returns its own name as a QVariant, so the result of Accept
// tells which method was reached. The override keyword turns a name or class that does not fit the
// base into a compile error.
#define VISIT(Name, Class) \
    QVariant Visit##Name(Class&) override { Seen += QStringLiteral(#Name " "); return QStringLiteral(#Name); }
    VISIT(ATXHeading, MKATXHeadingBlock)
    VISIT(Block, MKBlock)
    VISIT(BlockQuote, MKBlockQuote)
    VISIT(CodeSpan, MKCodeSpan)
    VISIT(Document, MKDocument)
    VISIT(Emphasis, MKEmphasis)
    VISIT(FencedCode, MKFencedCodeBlock)
    VISIT(HTMLBlock, MKHTMLBlock)
    VISIT(IndentedCode, MKIndentedCodeBlock)
    VISIT(InlineHTML, MKInlineHTML)
    VISIT(InlineImage, MKInlineImage)
    VISIT(InlineLink, MKInlineLink)
    VISIT(InlineText, MKInlineText)
    VISIT(List, MKListBlock)
    VISIT(ListItem, MKListItemBlock)
    VISIT(Paragraph, MKParagraphBlock)
    VISIT(SetextHeading, MKSetextHeadingBlock)
    VISIT(SoftBreak, MKSoftBreak)
    VISIT(StrongEmphasis, MKStrongEmphasis)
    VISIT(Table, MKTableBlock)
    VISIT(TableBody, MKTableBodyBlock)
    VISIT(TableCell, MKTableCellBlock)
    VISIT(TableHead, MKTableHeadBlock)
    VISIT(TableRow, MKTableRowBlock)
    VISIT(TextBlock, MKTextBlock)
    VISIT(ThematicBreak, MKThematicBreak)
#undef VISIT
};

TEST(MKBlockBase, LinksAndSiblings)
{
    // A node without a parent has no siblings to compare with and counts as both first and last
    // child.
    auto lone = std::make_shared<MKParagraphBlock>(nullptr, 0);
    EXPECT_FALSE(lone->Parent());
    EXPECT_FALSE(lone->Document());
    EXPECT_TRUE(lone->IsFirstChild());
    EXPECT_TRUE(lone->IsLastChild());
    EXPECT_FALSE(lone->NextSibling());
    // Having a parent is not enough to have a document: the chain above this node ends in a
    // paragraph, so Document is null.
    auto orphanChild = std::make_shared<MKParagraphBlock>(lone.get(), 0);
    EXPECT_FALSE(orphanChild->Document());

    auto doc = std::make_shared<MKDocument>();
    EXPECT_EQ(doc->Document(), doc);
    // The constructor records the parent but does not enter the node in the parent's Children.
    // Both sides have to be set, or sibling lookups would not find the node.
    auto quote = std::make_shared<MKBlockQuote>(doc.get(), 5);
    doc->Children.push_back(quote);
    auto p1 = std::make_shared<MKParagraphBlock>(quote.get(), 6);
    auto p2 = std::make_shared<MKParagraphBlock>(quote.get(), 7);
    quote->Children = {p1, p2};
    EXPECT_EQ(p1->Document(), doc);
    EXPECT_EQ(p1->Parent(), quote);
    EXPECT_EQ(p1->NextSibling(), p2);
    EXPECT_FALSE(p2->NextSibling());
    EXPECT_FALSE(p1->PreviousSibling());
    EXPECT_EQ(p2->PreviousSibling(), p1);
    EXPECT_TRUE(p1->IsFirstChild());
    EXPECT_FALSE(p1->IsLastChild());
    // Removing a node that is not among the children changes nothing and does not throw.
    quote->RemoveChild(lone.get());
    EXPECT_EQ(quote->Children.size(), 2u);
    quote->RemoveChild(p1.get());
    EXPECT_EQ(quote->Children.size(), 1u);
    EXPECT_EQ(p1->Parent(), quote);   // the removed node keeps its parent link

    // Ownership runs downwards only. Once the local pointer and the document are gone, nothing
    // owns the quote, although p1 is still held here and has a link to it. That link then reads as
    // null instead of dangling.
    std::weak_ptr<MKBlock> weakQuote = quote;
    quote.reset();
    doc.reset();
    EXPECT_TRUE(weakQuote.expired());
    EXPECT_FALSE(p1->Parent());   // outlived its ancestors
}

TEST(MKBlockBase, AddLineToInlineContainer)
{
    TextLine line(7, 0, QStringLiteral("   foo  "));
    auto p = std::make_shared<MKParagraphBlock>(nullptr, 0);
    // In an inline container leading whitespace is dropped, trailing spaces are kept and a line
    // ending is appended. The characters keep their source positions, so the first one stands at
    // local position 3.
    p->AddLine(line, 0, 0);
    EXPECT_EQ(ToString(p->Characters), QStringLiteral("foo  \n"));
    EXPECT_EQ(p->Characters[0].LocalPosition, 3);
    TextLine blank(8, 9, QStringLiteral(" \t"));
    // A blank line loses all its whitespace and leaves just a line ending. That makes seven
    // characters so far: three letters, two spaces and two line endings.
    p->AddLine(blank, 0, 0);
    EXPECT_EQ(ToString(p->Characters), QStringLiteral("foo  \n\n"));
    p->AddLine(blank, 2, 0);   // past the end: nothing
    EXPECT_EQ(p->Characters.size(), 7);
    // Leading whitespace is judged by the MKCharacter rule, so a no-break space is stripped here
    // as well.
    TextLine nbsp(9, 12, QStringLiteral("\u00A0x"));
    p->AddLine(nbsp, 0, 0);
    EXPECT_EQ(ToString(p->Characters), QStringLiteral("foo  \n\nx\n"));
}

TEST(MKBlockBase, AddLineMakesTextBlocks)
{
    TextLine line(2, 20, QStringLiteral("  ab"));
    TextLine empty(3, 25, QString());
    auto code = std::make_shared<MKFencedCodeBlock>(nullptr, 0);
    // A code block stores each line as a text child instead of characters. Offset 1 skips one
    // space, so the child starts at 20 + 1 = 21, and the last argument is kept as its
    // PhantomSpaces.
    code->AddLine(line, 1, 2);
    // An empty line still makes a child, otherwise blank lines inside code would vanish.
    code->AddLine(empty, 0, 0);
    ASSERT_EQ(code->Children.size(), 2u);
    const auto* t = static_cast<MKTextBlock*>(code->Children[0].get());
    EXPECT_EQ(t->Contents, QStringLiteral(" ab"));
    EXPECT_EQ(t->Start, 21);
    EXPECT_EQ(t->LocalStart, 1);
    EXPECT_EQ(t->PhantomSpaces, 2);
    EXPECT_EQ(t->LineNumber, 2);
    EXPECT_FALSE(t->IsOpen);
    EXPECT_TRUE(static_cast<MKTextBlock*>(code->Children[1].get())->IsBlank());
}

TEST(MKBlockBase, ClosedContainerRefusesLines)
{
    TextLine line(2, 0, QStringLiteral("x"));
    auto p = std::make_shared<MKParagraphBlock>(nullptr, 0);
    p->Finalise(&line);
    // The exception is caught by hand because its message and class name are checked too; FAIL
    // ends the test if nothing is thrown.
    try {
        p->AddLine(line, 0, 0);
        FAIL();
    } catch (const MKException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Attempted to add line 2 to closed container Paragraph."));
        EXPECT_EQ(e.ClassName(), QStringLiteral("MKException"));
    }
    p->Finalise(&line);   // again: nothing
    EXPECT_FALSE(p->IsOpen);
}

TEST(MKBlockBase, FinaliseQuoteAndItem)
{
    TextLine line(1, 0, QStringLiteral("x"));
    auto quote = std::make_shared<MKBlockQuote>(nullptr, 0);
    quote->Children.push_back(std::make_shared<MKParagraphBlock>(quote.get(), 0));
    quote->Children.push_back(std::make_shared<MKParagraphBlock>(quote.get(), 0));
    // Both paragraphs have no characters, so closing the quote removes them. In the second quote
    // one paragraph has text, and then the empty one beside it stays as well.
    quote->Finalise(&line);
    EXPECT_TRUE(quote->Children.empty());

    auto quote2 = std::make_shared<MKBlockQuote>(nullptr, 0);
    quote2->Children.push_back(std::make_shared<MKParagraphBlock>(quote2.get(), 0));
    auto full = std::make_shared<MKParagraphBlock>(quote2.get(), 0);
    full->AddLine(line, 0, 0);
    quote2->Children.push_back(full);
    quote2->Finalise(&line);
    EXPECT_EQ(quote2->Children.size(), 2u);

    auto item = std::make_shared<MKListItemBlock>(nullptr, 0);
    item->Children.push_back(std::make_shared<MKParagraphBlock>(item.get(), 0));
    // Closing an item marks its children as belonging to a list item. Unlike the quote above, it
    // keeps its lone empty paragraph.
    item->Finalise(&line);
    EXPECT_TRUE(item->Children[0]->IsChildOfListItem);
}

TEST(MKBlockBase, EndsWithBlankLineThroughListAndItem)
{
    auto list = std::make_shared<MKListBlock>(nullptr, 0);
    auto item = std::make_shared<MKListItemBlock>(list.get(), 0);
    list->Children.push_back(item);
    auto p = std::make_shared<MKParagraphBlock>(item.get(), 0);
    item->Children.push_back(p);
    EXPECT_FALSE(list->EndsWithBlankLine());
    // The flag is set on the paragraph alone, so the list can report it only by looking down
    // through the item.
    p->IsLastLineBlank = true;
    EXPECT_TRUE(list->EndsWithBlankLine());
}

TEST(MKBlockBase, WhitespaceMatchAndLineStarts)
{
    TextLine line(1, 0, QStringLiteral(" \t\u00A0x"));
    MKCharacterArray chars = Chars(QStringLiteral(" \t"), &line);
    chars.push_back(MKCharacter::CreateLineEnding(&line));
    chars.push_back(MKCharacter(U' ', &line, 0));
    // Counting stops at the line ending, which gives 2, and a start past the end gives 0. In the
    // last check the no-break space is counted, giving 3.
    EXPECT_EQ(MKBlock::MatchWhitespaceCharactersInArray(chars, 0), 2);
    EXPECT_EQ(MKBlock::MatchWhitespaceCharactersInArray(chars, 9), 0);
    EXPECT_EQ(MKBlock::MatchWhitespaceCharactersInArray(Chars(line.Value(), &line), 0), 3);

    auto p = std::make_shared<MKParagraphBlock>(nullptr, 0);
    p->Characters = chars;
    qint64 pos = 0;
    // The line ending is at index 2, so the next line begins at 3.
    p->AdvanceToNextLineStart(pos);
    EXPECT_EQ(pos, 3);
    p->AdvanceToNextLineStart(pos);
    EXPECT_EQ(pos, 3);   // no line ending follows: stays on the last index
}

TEST(MKBlockBase, AcceptDispatchesOnType)
{
    CountingRenderer r;
    auto doc = std::make_shared<MKDocument>();
    EXPECT_EQ(doc->Accept(r).toString(), QStringLiteral("Document"));
    auto cell = std::make_shared<MKTableCellBlock>(doc.get(), 0);
    EXPECT_EQ(cell->Accept(r).toString(), QStringLiteral("TableCell"));
    auto plain = std::make_shared<MKBlock>(MKBlockTypes::Block, nullptr, 0);
    EXPECT_EQ(plain->Accept(r).toString(), QStringLiteral("Block"));
    // A reference definition has no visit method to go to, so Accept throws. ToString is milder: a
    // type it has no name for, even a value outside the enumeration, gives a fixed text.
    auto def = std::make_shared<MKBlock>(MKBlockTypes::ReferenceDefinition, nullptr, 0);
    try {
        def->Accept(r);
        FAIL();
    } catch (const MKException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown block type."));
    }
    EXPECT_EQ(ToString(MKBlockTypes::CodeSpan), QStringLiteral("Unknown block type"));
    EXPECT_EQ(ToString(static_cast<MKBlockTypes>(99)), QStringLiteral("Unknown block type"));
    EXPECT_EQ(ToString(MKBlockTypes::BlockQuote), QStringLiteral("Blockquote"));
    EXPECT_TRUE(cell->IsInlineContainer());
    EXPECT_FALSE(std::make_shared<MKTableRowBlock>(nullptr, 0)->IsInlineContainer());
}

TEST(MKBlockBase, DeepTreeIsFreedWithoutRecursion)
{
    auto doc = std::make_shared<MKDocument>();
    MKBlock* tip = doc.get();
    for (int i = 0; i < 300000; ++i) {
        auto q = std::make_shared<MKBlockQuote>(tip, 0);
        // The parent owns the new node, which keeps the raw tip pointer valid after q goes out of
        // scope. Each node owns the next, so plain nested destruction would use stack for all
        // 300000 levels.
        tip->Children.push_back(q);
        tip = q.get();
    }
    doc.reset();   // must not overflow the stack
    SUCCEED();
}

// ---------------------------------------------------------------- list data

TEST(MKListDataTest, Compare)
{
    MKListData a;
    MKListData b;
    a.BulletCharacter = QStringLiteral("-");
    b.BulletCharacter = QStringLiteral("+");
    EXPECT_EQ(a.Operator_Compare(b), -1);
    MKListData o1;
    MKListData o2;
    o1.ListType = o2.ListType = MKListTypes::Ordered;
    // The start number takes no part in the comparison, so items numbered 1 and 5 can share a
    // list. A different bullet, delimiter or list type gives -1.
    o1.StartNumber = 1;
    o2.StartNumber = 5;
    EXPECT_EQ(o1.Operator_Compare(o2), 0);
    o2.ListDelimiter = MKListDelimiters::Parenthesis;
    EXPECT_EQ(o1.Operator_Compare(o2), -1);
    EXPECT_EQ(a.Operator_Compare(o1), -1);
}

// ---------------------------------------------------------------- inline nodes

struct InlineFixture : ::testing::Test {
    TextLine line1{1, 0, QStringLiteral("`foo")};
    TextLine line2{2, 5, QStringLiteral("bar`")};
    // Declared after the two lines, so it is destroyed before them; its characters point at these
    // lines. The second line starts at 5 because four characters and one line ending come before
    // it.
    std::shared_ptr<MKParagraphBlock> para = std::make_shared<MKParagraphBlock>(nullptr, 0);
    void SetUp() override
    {
        para->AddLine(line1, 0, 0);
        para->AddLine(line2, 0, 0);   // ` f o o LE b a r ` LE
    }
};

TEST_F(InlineFixture, CodeSpanOverTwoLines)
{
    const MKCharacterArray& c = para->Characters;
    // The content runs from index 1 to 7 and the closing backtick is at index 8. Finalise splits
    // the content at the line ending, giving text, soft break, text.
    auto span = std::make_shared<MKCodeSpan>(para.get(), 0, 0, 1, 1, 8, c[0], c[8]);
    EXPECT_EQ(span->EndPosition, 8);
    span->Finalise(nullptr);
    ASSERT_EQ(span->Children.size(), 3u);
    EXPECT_EQ(span->Children[1]->Type, MKBlockTypes::SoftBreak);
    const auto* second = static_cast<MKTextBlock*>(span->Children[2].get());
    EXPECT_EQ(second->Contents, QStringLiteral("bar"));
    EXPECT_EQ(second->Line, &line2);
    EXPECT_EQ(second->Start, 5);
    EXPECT_EQ(second->LocalStart, 0);
}

TEST(MKInlineNodes, CodeSpanEdges)
{
    TextLine l1(1, 0, QStringLiteral("``"));
    TextLine l2(2, 3, QStringLiteral("a"));
    TextLine l3(3, 5, QStringLiteral("``"));
    auto p = std::make_shared<MKParagraphBlock>(nullptr, 0);
    p->AddLine(l1, 0, 0);
    p->AddLine(l2, 0, 0);
    p->AddLine(l3, 0, 0);   // ` ` LE a LE ` ` LE
    const MKCharacterArray& c = p->Characters;
    auto span = std::make_shared<MKCodeSpan>(p.get(), 0, 0, 1, 2, 5, c[0], c[5]);
    // The end is the last backtick of the closing run: the run begins at position 5 and has two
    // backticks, so 5 + 2 - 1 = 6.
    EXPECT_EQ(span->EndPosition, 6);
    span->Finalise(nullptr);
    ASSERT_EQ(span->Children.size(), 1u);   // leading and trailing soft breaks dropped
    EXPECT_EQ(static_cast<MKTextBlock*>(span->Children[0].get())->Contents, QStringLiteral("a"));

    TextLine s(1, 0, QStringLiteral("` a `"));
    auto q = std::make_shared<MKParagraphBlock>(nullptr, 0);
    q->AddLine(s, 0, 0);
    auto span2 = std::make_shared<MKCodeSpan>(q.get(), 0, 0, 1, 1, 4, q->Characters[0], q->Characters[4]);
    span2->Finalise(nullptr);
    // Spaces next to the backticks stay in the text, unlike the line endings at the edges above.
    EXPECT_EQ(static_cast<MKTextBlock*>(span2->Children[0].get())->Contents, QStringLiteral(" a "));
}

TEST_F(InlineFixture, TextRunSkipsLineEndings)
{
    auto run = std::make_shared<MKInlineText>(para.get());
    run->ParentStart = 1;
    // The end is inclusive and counted from the paragraph's start. Indexes 1 to 7 hold seven
    // characters, and leaving out the line ending at index 4 gives six letters.
    run->EndPosition = para->Start + 7;
    run->Finalise(nullptr);
    EXPECT_EQ(ToString(run->Characters), QStringLiteral("foobar"));
}

TEST_F(InlineFixture, RawHtmlSpansLines)
{
    auto html = std::make_shared<MKInlineHTML>(para.get(), 0, 1, 1, para->Characters[7], 7);
    EXPECT_EQ(html->EndPosition, para->Characters[7].AbsolutePosition());
    html->Finalise(nullptr);
    // Raw HTML gets one text child for each line and, unlike a code span, no soft break between
    // them.
    ASSERT_EQ(html->Children.size(), 2u);
    EXPECT_EQ(static_cast<MKTextBlock*>(html->Children[0].get())->Contents, QStringLiteral("foo"));
    EXPECT_EQ(static_cast<MKTextBlock*>(html->Children[1].get())->Contents, QStringLiteral("bar"));
    EXPECT_FALSE(html->IsAutoLink);
}

TEST(MKInlineNodes, LinkFromData)
{
    TextLine line(1, 0, QStringLiteral("[a](b)"));
    auto p = std::make_shared<MKParagraphBlock>(nullptr, 0);
    p->AddLine(line, 0, 0);
    MKInlineLinkData data(false, MKLinkTypes::Inline);
    data.Characters = MKCharacters(QStringLiteral("a"), &line, 1);
    data.Destination = std::make_shared<MKLinkDestination>(p->Characters[2], QString(), 0, MKCharacter());
    data.Title = std::make_shared<MKLinkTitle>();
    auto link = std::make_shared<MKInlineLink>(p.get(), 0, data);
    EXPECT_TRUE(link->Characters.SharesWith(data.Characters));
    EXPECT_FALSE(link->HasDestination());
    EXPECT_FALSE(link->HasTitle());
    EXPECT_EQ(link->EndPosition, -1);
    EXPECT_EQ(link->LineNumber, 1);
    // Only the lengths change, and the image then reports a destination although the destination's
    // value is still empty. HasDestination therefore goes by length, not by value.
    data.Destination->Length = 1;
    data.Title->Length = 2;
    auto image = std::make_shared<MKInlineImage>(p.get(), 0, data);
    EXPECT_TRUE(image->HasDestination());
    EXPECT_TRUE(image->HasTitle());
    EXPECT_EQ(image->Type, MKBlockTypes::InlineImage);
}

// ---------------------------------------------------------------- link parts

TEST(MKLinkPartsTest, TitleBlocks)
{
    TextLine l1(4, 0, QStringLiteral("'first"));
    TextLine l2(5, 7, QStringLiteral("second'"));
    MKCharacterArray chars = MKCharacters(l1.Value(), &l1, 0);
    chars.push_back(MKCharacter::CreateLineEnding(&l1));
    chars.append(MKCharacters(l2.Value(), &l2, 0));
    // The range includes both quotes, but the blocks leave them out: the first starts at local
    // position 1 with five letters, the second at absolute position 7 with six. The line ending
    // belongs to neither.
    const auto blocks = MakeTitleBlocks(chars, 0, chars.LastIndex());
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].Length, 5);
    EXPECT_EQ(blocks[0].LocalStart, 1);
    EXPECT_EQ(blocks[0].LineNumber, 4);
    EXPECT_EQ(blocks[1].Length, 6);
    EXPECT_EQ(blocks[1].AbsoluteStart, 7);
    EXPECT_EQ(blocks[1].LineNumber, 5);

    // a line ending right after the opener makes no empty block
    MKCharacterArray c2 = MKCharacters(QStringLiteral("'"), &l1, 0);
    c2.push_back(MKCharacter::CreateLineEnding(&l1));
    c2.append(MKCharacters(QStringLiteral("x'"), &l2, 0));
    EXPECT_EQ(MakeTitleBlocks(c2, 0, c2.LastIndex()).size(), 1u);
}

} // namespace
