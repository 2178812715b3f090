/*
 * Builds the inline nodes for code spans, text runs, inline HTML and links out of the characters
 * of their parent block. The code span and HTML constructors only record positions; Finalise later
 * reads that range of the parent's Characters, so these must be filled in by then. Two kinds of
 * position are in use: absolute ones, and indexes into the parent's Characters. A text node made
 * here covers one line at most, so content that spans lines is split at its line endings.
 */
#include "markdown/MKSpanNodes.h"

namespace DozevazaDed {

MKCodeSpan::MKCodeSpan(MKBlock* parent, qint64 start, qint64 localStart, qint64 lineNumber,
                       qint64 backtickStringLength, qint64 parentClosingBacktickStringStart,
                       const MKCharacter& openingBacktickChar, const MKCharacter& firstClosingBacktickChar)
    : MKBlock(MKBlockTypes::CodeSpan, parent, start)
{
    LineNumber = lineNumber;
    LocalStart = localStart;
    BacktickStringLength = backtickStringLength;
    // The end is inclusive: a closing run of 2 backticks whose first one is at 10 ends at 11.
    EndPosition = firstClosingBacktickChar.AbsolutePosition() + backtickStringLength - 1;
    ParentClosingBacktickStringStart = parentClosingBacktickStringStart;
    OpeningBacktickChar = openingBacktickChar;
    FirstClosingBacktickChar = firstClosingBacktickChar;
}

// Turns the characters between the backtick runs into one text block per line with soft breaks
// between them. For two backticks, "a", a line ending, "b" and two backticks, with LocalStart 0,
// the loop reads indexes 2 to 4 and yields text "a", a soft break and text "b".
void MKCodeSpan::Finalise(const TextLine* line)
{
    MKBlock::Finalise(line);
    MKBlockPtr parent = Parent();
    if (!parent) throw Gearloft::NilObjectException(QStringLiteral("The code span has no parent."));
    const MKCharacterArray& chars = parent->Characters;
    // One buffer per thread: most spans are short, and a fresh string for each would
    // cost an allocation.
    thread_local std::u32string buffer;
    // The buffer outlives the call, so text left by an earlier call that threw must go first.
    buffer.clear();
    qint64 runStart = -1;
    const TextLine* lastLine = nullptr;
    // The empty check keeps blank lines from adding empty text blocks, and for a span without
    // content it returns before runStart, still -1, is used as an index.
    auto flush = [&](const TextLine* textLine) {
        if (buffer.empty()) return;
        const MKCharacter& first = chars.at(runStart);
        Children.push_back(MKMakeShared<MKTextBlock>(this, first.AbsolutePosition(), first.LocalPosition,
                                                         StringExtensions::FromCodePoints(buffer), 0, textLine));
        buffer.clear();
    };
    for (qint64 pos = LocalStart + BacktickStringLength; pos < ParentClosingBacktickStringStart; ++pos) {
        // Moves along while nothing is collected, so it ends up on the first character of the
        // line's text.
        if (buffer.empty()) runStart = pos;
        const MKCharacter& c = chars.at(pos);
        lastLine = c.Line;
        if (!c.IsLineEnding()) {
            buffer.push_back(c.Value);
        } else {
            flush(c.Line);
            Children.push_back(MKMakeShared<MKSoftBreak>(this, parent->Start + pos));
        }
    }
    flush(lastLine);
    // At most one break is taken off each end and kept as a flag. If a single line ending is the
    // whole content, it counts as leading only, since the list is empty by the second test.
    LeadingLineEnding = !Children.empty() && Children.front()->Type == MKBlockTypes::SoftBreak;
    if (LeadingLineEnding) Children.erase(Children.begin());
    TrailingLineEnding = !Children.empty() && Children.back()->Type == MKBlockTypes::SoftBreak;
    if (TrailingLineEnding) Children.pop_back();
}

void MKInlineText::Finalise(const TextLine* line)
{
    MKBlock::Finalise(line);
    MKBlockPtr parent = Parent();
    if (!parent) throw Gearloft::NilObjectException(QStringLiteral("The text run has no parent."));
    const MKCharacterArray& chars = parent->Characters;
    // Turns the inclusive absolute end into an index: with the parent starting at 40, an
    // EndPosition of 45 gives 5.
    const qint64 last = EndPosition - parent->Start;
    // A view replaces Characters as a whole, so this path is taken only when they are still empty
    // and the range lies within the parent's array.
    if (Characters.empty() && ParentStart >= 0 && last >= ParentStart && last < chars.size()) {
        // Usually a run within one line: see the parent's characters instead of copying them.
        bool lineEnding = false;
        for (qint64 i = ParentStart; i <= last && !lineEnding; ++i) lineEnding = chars[i].IsLineEnding();
        if (!lineEnding) {
            Characters = MKCharacterArray::View(chars, ParentStart, last - ParentStart + 1);
            return;
        }
    }
    // Otherwise the characters are appended to those already there, without line endings.
    MKCharacterArray::Vector& out = Characters.Data();
    // Without the test, an end before the start could turn a negative count into a huge size_t.
    if (last >= ParentStart) out.reserve(out.size() + static_cast<size_t>(last - ParentStart + 1));
    for (qint64 i = ParentStart; i <= last; ++i) {
        const MKCharacter& c = chars.at(i);
        if (!c.IsLineEnding()) out.push_back(c);
    }
}

MKInlineHTML::MKInlineHTML(MKBlock* parent, qint64 start, qint64 parentLocalStart, qint64 localStart,
                           const MKCharacter& endCharacter, qint64 localRightAnglePos)
    : MKBlock(MKBlockTypes::InlineHTML, parent, start)
{
    ParentLocalStart = parentLocalStart;
    LocalStart = localStart;
    EndPosition = endCharacter.AbsolutePosition();
    EndCharacter = endCharacter;
    LocalRightAnglePos = localRightAnglePos;
}

// Splits the tag's text, angle brackets included, into one text block per line. Unlike in a code
// span, line endings leave no soft break, and an empty line gives an empty text block placed at
// its line ending.
void MKInlineHTML::Finalise(const TextLine* line)
{
    MKBlock::Finalise(line);
    MKBlockPtr parent = Parent();
    if (!parent) throw Gearloft::NilObjectException(QStringLiteral("The HTML span has no parent."));
    const MKCharacterArray& chars = parent->Characters;
    // One buffer per thread: most spans are short, and a fresh string for each would
    // cost an allocation.
    thread_local std::u32string buffer;
    buffer.clear();
    qint64 runStart = -1;
    const TextLine* lastLine = nullptr;
    auto emitLine = [&](const TextLine* textLine) {
        const MKCharacter& first = chars.at(runStart);
        Children.push_back(MKMakeShared<MKTextBlock>(this, first.AbsolutePosition(), first.LocalPosition,
                                                         StringExtensions::FromCodePoints(buffer), 0, textLine));
        buffer.clear();
    };
    // Both bounds are inclusive indexes into the parent's Characters.
    for (qint64 pos = ParentLocalStart; pos <= LocalRightAnglePos; ++pos) {
        if (buffer.empty()) runStart = pos;
        const MKCharacter& c = chars.at(pos);
        lastLine = c.Line;
        if (!c.IsLineEnding())
            buffer.push_back(c.Value);
        else
            emitLine(c.Line);
    }
    // Nothing is left over when the range is empty or ends in a line ending; runStart may then be
    // -1.
    if (!buffer.empty()) emitLine(lastLine);
}

// Takes over what the link data holds; it creates no children and does not set EndPosition in this
// body.
MKAbstractLink::MKAbstractLink(MKBlockTypes type, MKBlock* parent, qint64 start, const MKInlineLinkData& data)
    : MKBlock(type, parent, start)
{
    Label = data.Label;
    Title = data.Title;
    Destination = data.Destination;
    Characters = data.Characters;
    OpenerCharacter = data.OpenerCharacter;
    CloserCharacter = data.CloserCharacter;
    LinkType = data.LinkType;
    FullReferenceDestinationOpener = data.FullReferenceDestinationOpener;
    FullReferenceDestinationCloser = data.FullReferenceDestinationCloser;
    FullReferenceLabelLength = data.FullReferenceLabelLength;
}

// Describes the title between the delimiters at open and close, both excluded, as one block per
// line. With open 4, close 10 and a line ending at 7, the blocks cover 5 to 6 and 8 to 9, each of
// length 2.
std::vector<MKLinkTitleBlock> MakeTitleBlocks(const MKCharacterArray& chars, qint64 open, qint64 close)
{
    std::vector<MKLinkTitleBlock> blocks;
    bool inBlock = false;
    for (qint64 i = open + 1; i < close; ++i) {
        const MKCharacter& c = chars[i];
        if (c.IsLineEnding()) {
            // The next character starts a new block, so line endings in a row add no empty ones.
            inBlock = false;
        } else if (inBlock) {
            blocks.back().Length += 1;
        } else {
            // A character without a line gets line number -1.
            blocks.emplace_back(c.AbsolutePosition(), c.LocalPosition, 1, c.Line ? c.Line->Number : -1);
            inBlock = true;
        }
    }
    return blocks;
}

} // namespace DozevazaDed
