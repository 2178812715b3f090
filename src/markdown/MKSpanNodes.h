#pragma once
// Inline nodes: text runs, code spans, raw HTML and autolinks, links and images,
// emphasis and soft breaks; and the link data record the inline parser hands to the
// link and image constructors.
#include "markdown/MKBlock.h"
#include "markdown/MKBlockNodes.h"
#include "markdown/MKLinkParts.h"

namespace DozevazaDed {

enum class MKLinkTypes : qint64 {
    CollapsedReference = 0,
    FullReference = 1,
    ShortcutReference = 2,
    Inline = 3,
};

// The inline parser's record of one recognised link or image.
class MKInlineLinkData {
public:
    MKInlineLinkData() = default;
    MKInlineLinkData(bool isInlineImage, MKLinkTypes linkType) : IsInlineImage(isInlineImage), LinkType(linkType) {}
    MKCharacterArray Characters;                 // the link text (same array as Label->Characters)
    MKCharacter CloserCharacter;
    std::shared_ptr<MKLinkDestination> Destination;
    qint64 EndPosition = -1;
    MKCharacter FullReferenceDestinationOpener;
    MKCharacter FullReferenceDestinationCloser;
    qint64 FullReferenceLabelLength = 0;
    bool IsInlineImage = false;
    std::shared_ptr<MKLinkLabel> Label;
    MKLinkTypes LinkType = MKLinkTypes::CollapsedReference;
    MKCharacter OpenerCharacter;
    qint64 Start = -1;
    std::shared_ptr<MKLinkTitle> Title;
};

class MKCodeSpan : public MKBlock {
public:
    MKCodeSpan(MKBlock* parent, qint64 start, qint64 localStart, qint64 lineNumber, qint64 backtickStringLength,
               qint64 parentClosingBacktickStringStart, const MKCharacter& openingBacktickChar,
               const MKCharacter& firstClosingBacktickChar);
    qint64 BacktickStringLength = 0;
    MKCharacter FirstClosingBacktickChar;
    qint64 LocalStart = 0;
    MKCharacter OpeningBacktickChar;
    qint64 ParentClosingBacktickStringStart = 0;
    // Whether the content began / ended with a line ending (Finalise drops those soft
    // breaks; each is still a space of the content).
    bool LeadingLineEnding = false;
    bool TrailingLineEnding = false;
    // Cuts the content into text blocks and soft breaks.
    void Finalise(const TextLine* line) override;
};

class MKInlineText : public MKBlock {
public:
    explicit MKInlineText(MKBlock* parent) : MKBlock(MKBlockTypes::InlineText, parent, 0) {}
    qint64 LocalStart = 0;
    qint64 ParentStart = 0;
    // Collects the parent's characters from ParentStart to EndPosition - parent Start,
    // line endings left out.
    void Finalise(const TextLine* line) override;
};

class MKInlineHTML : public MKBlock {
public:
    MKInlineHTML(MKBlock* parent, qint64 start, qint64 parentLocalStart, qint64 localStart,
                 const MKCharacter& endCharacter, qint64 localRightAnglePos);
    QString Destination;
    MKCharacter EndCharacter;
    bool IsAutoLink = false;
    QString Label;
    qint64 LocalRightAnglePos = 0;
    qint64 LocalStart = 0;
    qint64 ParentLocalStart = 0;
    QString Title;
    // One text block per source line from "<" to ">".
    void Finalise(const TextLine* line) override;
};

// Shared fields of links and images.
class MKAbstractLink : public MKBlock {
public:
    MKCharacter CloserCharacter;
    std::shared_ptr<MKLinkDestination> Destination;
    MKCharacter FullReferenceDestinationCloser;
    MKCharacter FullReferenceDestinationOpener;
    qint64 FullReferenceLabelLength = 0;
    std::shared_ptr<MKLinkLabel> Label;
    MKLinkTypes LinkType = MKLinkTypes::CollapsedReference;
    qint64 LocalStart = 0;
    MKCharacter OpenerCharacter;
    std::shared_ptr<MKLinkTitle> Title;
    bool HasDestination() const { return Destination && Destination->Length > 0; }
    bool HasTitle() const { return Title && Title->Length > 0; }
protected:
    MKAbstractLink(MKBlockTypes type, MKBlock* parent, qint64 start, const MKInlineLinkData& data);
};

class MKInlineLink : public MKAbstractLink {
public:
    MKInlineLink(MKBlock* parent, qint64 start, const MKInlineLinkData& data)
        : MKAbstractLink(MKBlockTypes::InlineLink, parent, start, data) {}
};

class MKInlineImage : public MKAbstractLink {
public:
    MKInlineImage(MKBlock* parent, qint64 start, const MKInlineLinkData& data)
        : MKAbstractLink(MKBlockTypes::InlineImage, parent, start, data) {}
};

class MKAbstractEmphasis : public MKBlock {
public:
    qint64 ClosingDelimiterAbsoluteStart = 0;
    qint64 ClosingDelimiterLineNumber = 1;
    qint64 ClosingDelimiterLocalStart = 0;
    QString Delimiter;
    qint64 DelimiterLength = 0;
    qint64 OpeningDelimiterAbsoluteStart = 0;
    qint64 OpeningDelimiterLineNumber = 1;
    qint64 OpeningDelimiterLocalStart = 0;
protected:
    MKAbstractEmphasis(MKBlockTypes type, MKBlock* parent, qint64 start) : MKBlock(type, parent, start) {}
};

class MKEmphasis : public MKAbstractEmphasis {
public:
    MKEmphasis(MKBlock* parent, qint64 start) : MKAbstractEmphasis(MKBlockTypes::Emphasis, parent, start) {}
};

class MKStrongEmphasis : public MKAbstractEmphasis {
public:
    MKStrongEmphasis(MKBlock* parent, qint64 start) : MKAbstractEmphasis(MKBlockTypes::StrongEmphasis, parent, start) {}
};

class MKSoftBreak : public MKBlock {
public:
    MKSoftBreak(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::SoftBreak, parent, start) {}
};

} // namespace DozevazaDed
