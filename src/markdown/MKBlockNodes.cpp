/*
 * Brings headings, paragraphs and code blocks into their final form when they close. Headings and
 * paragraphs end up with their text in Characters, code blocks with text children. Paragraph lines
 * wait as pointers until FlushLines copies them, so the source lines must stay in place until
 * then.
 */
#include "markdown/MKBlockNodes.h"

namespace DozevazaDed {

void MKATXHeadingBlock::Finalise(const TextLine* line)
{
    MKBlock::Finalise(line);
    if (!line) return;
    const qint64 length = line->Length();
    // With line.Start and Start 100, an OpeningSequenceLength of 3 and a closing sequence at 106,
    // "## Hi ##" gives s = 3 and end = 6, so "Hi " is copied. The clamps turn a bare "##" into s =
    // end = 2.
    const qint64 s = std::clamp<qint64>((Start - line->Start) + OpeningSequenceLength, 0, length);
    qint64 end = length;
    if (HasClosingSequence()) end = std::clamp<qint64>(ClosingSequenceAbsoluteStart - line->Start, s, length);
    MKCharacterArray::Vector& out = Characters.Data();
    out.reserve(out.size() + static_cast<size_t>(end - s) + 1);
    out.AppendLine(line, s, end);
    out.push_back(MKCharacter::CreateLineEnding(line));
}

void MKSetextHeadingBlock::Finalise(const TextLine* line)
{
    MKBlock::Finalise(line);
    ParseLinkReferenceDefinitions();
    if (Characters.size() == 1 && Characters[0].IsLineEnding()) Characters.clear();
}

void MKParagraphBlock::AddPendingLine(const TextLine& line, qint64 startPos)
{
    if (!IsOpen)
        throw MKException(QStringLiteral("Attempted to add line %1 to closed container %2.")
                              .arg(line.Number)
                              .arg(ToString(Type)));
    mPendingLines.emplace_back(&line, startPos);
}

void MKParagraphBlock::FlushLines()
{
    if (mPendingLines.empty()) return;
    size_t total = 0;
    // An upper bound, as AddLine drops leading blanks: 10 characters from 2 and 5 from 0 give 8 +
    // 1 + 5 + 1 = 15. With that reserved, AddLine need not grow the array.
    for (const auto& [line, from] : mPendingLines) total += static_cast<size_t>(std::max<qint64>(line->Length() - from, 0)) + 1;
    Characters.reserve(Characters.size() + static_cast<qsizetype>(total));
    const bool open = IsOpen;
    IsOpen = true;   // AddLine refuses closed blocks; these lines came while it was open
    for (const auto& [line, from] : mPendingLines) MKBlock::AddLine(*line, from, 0);
    IsOpen = open;
    std::vector<std::pair<const TextLine*, qint64>>().swap(mPendingLines);
}

void MKParagraphBlock::Finalise(const TextLine* line)
{
    FlushLines();
    MKBlock::Finalise(line);
    ParseLinkReferenceDefinitions();
    bool hasContent = false;
    for (const MKCharacter& c : Characters) {
        if (!IsMarkdownWhitespace(c, true)) {
            hasContent = true;
            break;
        }
    }
    if (!hasContent) Characters.clear();
    if (!Characters.empty() && Characters.back().IsLineEnding()) Characters.pop_back();
    while (!Characters.empty() && Characters.back().Value == U' ') Characters.pop_back();
    if (Characters.empty()) {
        // Has to stay the last step: if the parent's list held the last reference, this object is
        // gone afterwards.
        if (MKBlockPtr parent = Parent()) parent->RemoveChild(this);
    }
}

void MKIndentedCodeBlock::Finalise(const TextLine* line)
{
    MKBlock::Finalise(line);
    auto blankText = [](const MKBlockPtr& b) {
        return b->Type == MKBlockTypes::TextBlock && static_cast<const MKTextBlock*>(b.get())->IsBlank();
    };
    size_t first = 0;
    while (first < Children.size() && blankText(Children[first])) ++first;
    size_t last = Children.size();
    while (last > first && blankText(Children[last - 1])) --last;
    // For "", "a", "", "b", "" first is 1 and last is 4, so the inner blank line stays. Cutting
    // the tail before the front keeps both indices valid.
    if (last < Children.size()) Children.erase(Children.begin() + static_cast<std::ptrdiff_t>(last), Children.end());
    if (first > 0) Children.erase(Children.begin(), Children.begin() + static_cast<std::ptrdiff_t>(first));
}

void MKFencedCodeBlock::Finalise(const TextLine* line)
{
    MKBlock::Finalise(line);
    if (Children.empty() || Children.front()->Type != MKBlockTypes::TextBlock) return;
    // The first text child counts as the info string, so the opening line's text has to be added
    // before the code. Its values are copied before the erase, which may destroy it.
    const auto* first = static_cast<const MKTextBlock*>(Children.front().get());
    InfoStringStart = first->Start;
    InfoStringLocalStart = first->LocalStart;
    InfoString = first->Contents;
    InfoStringLength = static_cast<qint64>(StringExtensions::CharacterArray(first->Contents).size());
    Children.erase(Children.begin());
}

MKTextBlock::MKTextBlock(MKBlock* parent, qint64 absoluteStart, qint64 localStart, const QString& contents,
                         qint64 phantomSpaces, const TextLine* line)
    : MKBlock(MKBlockTypes::TextBlock, parent, absoluteStart),
      Contents(contents),
      Line(line),
      LocalStart(localStart),
      PhantomSpaces(phantomSpaces)
{
    // Without a line the number stays at its default, 1.
    if (line) LineNumber = line->Number;
}

} // namespace DozevazaDed
