// Character views, arena-made documents that outlive their parse, and the
// render-and-release path of the entry point.
#include "markdown/MKHTMLRenderer.h"
#include "markdown/MKParser.h"
#include "markdown/MKSpanNodes.h"
#include "markdown/ToHTML.h"

#include <gtest/gtest.h>

using namespace DozevazaDed;

namespace {

// Builds one MKCharacter per element of the line, each holding the line's address and its index
// there. The line must therefore outlive the array, which is why the tests declare it first.
MKCharacterArray Letters(const TextLine& line)
{
    MKCharacterArray chars;
    for (qint64 i = 0; i < line.Length(); ++i)
        chars.push_back(MKCharacter(line.Characters[static_cast<size_t>(i)], &line, i));
    return chars;
}

// Parses with the parser's default settings and renders through VisitDocument.
// RenderAndReleaseMatchesVisitDocument uses the result as its reference.
QString Render(const QString& markdown)
{
    MKParser parser;
    auto doc = parser.ParseSource(markdown);
    MKHTMLRenderer renderer;
    return renderer.VisitDocument(*doc).toString();
}

} // namespace

TEST(MKCharacterArrayTest, ViewReadsAndNarrows)
{
    TextLine line(1, 0, QStringLiteral("abcdef"));
    const MKCharacterArray base = Letters(line);
    // The arguments are a start index and a count: four characters from index 1 of "abcdef" give
    // "bcde".
    MKCharacterArray view = MKCharacterArray::View(base, 1, 4);
    ASSERT_EQ(view.size(), 4);
    EXPECT_EQ(ToString(view), QStringLiteral("bcde"));
    // A view renumbers its indices but not its characters, so element 0 still reports position 1
    // in the line.
    EXPECT_EQ(view[0].LocalPosition, 1);
    EXPECT_EQ(view.back().Value, U'e');
    // The bound is the view's own size. Index 4 throws although the base holds more characters
    // after the viewed range.
    EXPECT_THROW(view.at(4), std::out_of_range);
    EXPECT_FALSE(view.SharesWith(base));

    // Narrowing from both ends turns "bcde" into "bcd" and then "cd", while the base keeps all six
    // characters.
    view.pop_back();
    view.erase(0, 1);
    EXPECT_EQ(ToString(view), QStringLiteral("cd"));
    EXPECT_EQ(base.size(), 6);
}

TEST(MKCharacterArrayTest, ViewOwnsBeforeOtherChanges)
{
    TextLine line(1, 0, QStringLiteral("abcdef"));
    MKCharacterArray base = Letters(line);
    MKCharacterArray view = MKCharacterArray::View(base, 2, 2);
    // Appending must not write into the base: stored in place, the x would land on the base's 'e',
    // right after the viewed "cd".
    view.push_back(MKCharacter(U'x', &line, 9));
    EXPECT_EQ(ToString(view), QStringLiteral("cdx"));
    EXPECT_EQ(ToString(base), QStringLiteral("abcdef"));

    MKCharacterArray other = MKCharacterArray::View(base, 0, 3);
    MKCharacterArray copy = other;   // the copy and the array now share storage of their own
    // Copies of an array share storage, so the y appended through the copy also shows up in other,
    // while the base they were viewed from stays unchanged.
    copy.push_back(MKCharacter(U'y', &line, 9));
    EXPECT_EQ(ToString(other), QStringLiteral("abcy"));
    EXPECT_TRUE(copy.SharesWith(other));
    EXPECT_EQ(ToString(base), QStringLiteral("abcdef"));
    EXPECT_EQ(ToString(MKCharacterArray::View(base, 1, 2).Copy()), QStringLiteral("bc"));
}

TEST(MKCharacterTest, PackedFields)
{
    TextLine line(1, 0, QStringLiteral("x"));
    // U+10FFFF is the highest code point, and the position needs more than 32 bits: cut to 32
    // bits, 2^40 + 3 would come back as 3.
    const MKCharacter big(U'\U0010FFFF', &line, (qint64(1) << 40) + 3);
    EXPECT_EQ(big.Value, U'\U0010FFFF');
    EXPECT_EQ(big.LocalPosition, (qint64(1) << 40) + 3);
    EXPECT_EQ(MKCharacter::CreateLineEnding(&line).LocalPosition, -1);
}

TEST(MKCharacterArrayTest, StoreKeepsEveryField)
{
    // Each character must come back as it went in (line endings, characters without a
    // line, positions going back or far apart), also after erasing a range that cuts
    // through runs and taking the last one off.
    TextLine a(1, 0, QStringLiteral("abcdef"));
    TextLine b(2, 7, QStringLiteral("cd"));
    std::vector<MKCharacter> expected = {
        MKCharacter(U'a', &a, 0), MKCharacter(U'b', &a, 1), MKCharacter(U'c', &a, 2), MKCharacter::CreateLineEnding(&a),
        MKCharacter::CreateLineEnding(&a), MKCharacter(), MKCharacter(U'c', &b, 5), MKCharacter(U'd', &b, 2),
        MKCharacter(U'\U0010FFFF', &b, (qint64(1) << 40) + 3), MKCharacter(U'e', &b, (qint64(1) << 40) + 4),
        MKCharacter::CreateLineEnding(&b), MKCharacter(U'f', &a, 7), MKCharacter(U'g', &a, 8)};
    MKCharacterArray::Vector store;
    for (const MKCharacter& c : expected) store.push_back(c);
    // The range is half-open: 3 to 6 appends d, e and f, the same three the loop below adds to the
    // expected list, making 16 entries in both.
    store.AppendLine(&a, 3, 6);
    for (qint64 i = 3; i < 6; ++i) expected.push_back(MKCharacter(a.Characters[size_t(i)], &a, i));
    auto check = [&] {
        // A size mismatch leaves the lambda here, before the loops can index past the end of the
        // shorter list.
        ASSERT_EQ(store.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(store[i], expected[i]) << i;
        for (size_t i = expected.size(); i-- > 0;) EXPECT_EQ(store[i], expected[i]) << i;   // reading backwards
    };
    check();
    // Each half-open range applies to what the previous erase left, so the size goes 16, 15, 10,
    // 9, 8. Both lists are cut alike and compared after every step.
    for (const auto& [first, last] : std::vector<std::pair<size_t, size_t>>{{1, 2}, {3, 8}, {0, 1}, {6, 7}}) {
        store.erase(first, last);
        expected.erase(expected.begin() + std::ptrdiff_t(first), expected.begin() + std::ptrdiff_t(last));
        check();
    }
    store.pop_back();
    expected.pop_back();
    check();
    // The store now ends with e at position 4 of line a, so z at position 5 continues the line's
    // positions although its value differs from the line's own 'f'.
    store.push_back(MKCharacter(U'z', &a, 5));
    expected.push_back(MKCharacter(U'z', &a, 5));
    check();
}

TEST(MKCharacterArrayTest, LineCharactersTakeFourBytes)
{
    MKParser parser;
    parser.RunInlinePhase = false;
    QString text;
    // No blank line separates the lines, so all 1000 join into the single paragraph asserted
    // below.
    for (int i = 0; i < 1000; ++i) text += QStringLiteral("some words of a long paragraph, line %1\n").arg(i);
    auto doc = parser.ParseSource(text);
    ASSERT_EQ(doc->Children.size(), 1u);
    MKCharacterArray chars = doc->Children[0]->Characters;   // shares the storage
    const size_t n = static_cast<size_t>(chars.size());
    // 4 bytes a character, and two runs (24 bytes each) a line.
    EXPECT_LE(chars.Data().Bytes(), n * 4 + 1000 * 48 + 4096);
    EXPECT_EQ(chars[0].Line->Number, 1);
    EXPECT_EQ(chars[chars.size() - 1].Line->Number, 1000);
}

TEST(MKParserTest, NodesOutliveTheirDocument)
{
    MKParser parser;
    MKBlockPtr paragraph;
    MKCharacterArray chars;
    std::shared_ptr<MKLinkDestination> destination;
    {
        auto doc = parser.ParseSource(QStringLiteral("some *text* and [a link](/u \"t\")\n"));
        paragraph = doc->Children.at(0);
        chars = paragraph->Characters;
        for (const auto& child : paragraph->Children)
            if (child->Type == MKBlockTypes::InlineLink)
                destination = static_cast<MKInlineLink*>(child.get())->Destination;
    }
    // Stops the test if the loop found no link, since the next line dereferences the destination.
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->Value, QStringLiteral("/u"));
    EXPECT_EQ(paragraph->Type, MKBlockTypes::Paragraph);
    // The document was the parent, and it is gone once the inner scope ends. The node must then
    // report no parent rather than a dangling one.
    EXPECT_FALSE(paragraph->Parent());
    EXPECT_EQ(chars.size(), paragraph->Characters.size());
    ASSERT_FALSE(paragraph->Children.empty());
    EXPECT_EQ(ToString(paragraph->Children.front()->Characters), QStringLiteral("some "));
    // A node's array can still grow after its document is gone, and a character may come without a
    // line.
    paragraph->Children.front()->Characters.push_back(MKCharacter(U'!', nullptr, 0));
    EXPECT_EQ(ToString(paragraph->Children.front()->Characters), QStringLiteral("some !"));
}

TEST(MKHTMLRendererTest, RenderAndReleaseMatchesVisitDocument)
{
    const QString sources[] = {
        QStringLiteral("[late] and [late][] use a definition\n\n> quote [late]\n\n- a\n- b [late]\n\n[late]: /x 'T'\n"),
        QStringLiteral("# h\n\n| a | b |\n|---|:-:|\n| 1 | *2* |\n\n    code\n\n<div>\nhtml\n</div>\n\ntext  \nbreak"),
        QStringLiteral(""),
    };
    for (const QString& source : sources) {
        MKParser parser;
        // Inlines are left unparsed here, and the callback given to RenderAndRelease parses them
        // block by block. By then the whole source has been read, so [late] resolves although its
        // definition comes last.
        parser.RunInlinePhase = false;
        auto doc = parser.ParseSource(source);
        MKDocument& d = *doc;
        MKHTMLRenderer renderer;
        const QString html =
            renderer.RenderAndRelease(d, [&d](MKBlock& block) { MKParser::ParseInlinesOf(block, d); });
        EXPECT_EQ(html, Render(source)) << source.toStdString();
        EXPECT_EQ(html, ToHTML(source)) << source.toStdString();
        // Rendering this way empties the document, so it can't be rendered a second time; the
        // comparisons above parse the source anew.
        EXPECT_TRUE(d.Children.empty());
    }
}

TEST(MKTextLineStorage, OwnCharactersAreCopiedSharedOnesViewed)
{
    TextLine own(1, 0, QStringLiteral("a\U0001F600b"));
    TextLine copy = own;
    EXPECT_EQ(copy.Value(), own.Value());
    EXPECT_NE(copy.Characters.data(), own.Characters.data());   // a copy of its own
    TextLine moved = std::move(copy);
    EXPECT_EQ(moved.Value(), QStringLiteral("a\U0001F600b"));
    // Length counts code points: the emoji is one element here, though it takes two UTF-16 units
    // in the QString.
    EXPECT_EQ(moved.Length(), 3);

    // The lines of a source share buffers; copies of them view the same characters.
    const auto lines = MKParser::SplitLines(QStringLiteral("ab\r\ncd\rx\u0000y\n\xD800z"));
    // "\r\n" ends one line, not two, and a lone "\r" or "\n" ends a line as well.
    ASSERT_EQ(lines->size(), 4u);
    EXPECT_EQ((*lines)[1].Value(), QStringLiteral("cd"));
    // A NUL character and, in the next line, an unpaired surrogate are each replaced by U+FFFD.
    EXPECT_EQ((*lines)[2].Value(), QStringLiteral("x\uFFFDy"));
    EXPECT_EQ((*lines)[3].Value(), QStringLiteral("\uFFFDz"));
    // Start counts "\r\n" as one character: 2 + 1, 2 + 1 and 3 + 1 make 10, where the raw string
    // would give 11.
    EXPECT_EQ((*lines)[3].Start, 10);
    const TextLine viewCopy = (*lines)[0];
    EXPECT_EQ(viewCopy.Characters.data(), (*lines)[0].Characters.data());
    TextLine assigned;
    // The same object is assigned first from a line with its own characters, then from one that
    // shares a buffer, so it has to switch between both kinds of storage.
    assigned = own;
    EXPECT_EQ(assigned.Value(), own.Value());
    assigned = (*lines)[1];
    EXPECT_EQ(assigned.Value(), QStringLiteral("cd"));
}
