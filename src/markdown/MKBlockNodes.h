#pragma once
// Leaf and container block nodes: headings, paragraphs, code and HTML blocks, block
// quotes, thematic breaks and the text block that holds one source line.
#include "markdown/MKBlock.h"

namespace DozevazaDed {

class MKATXHeadingBlock : public MKBlock {
public:
    MKATXHeadingBlock(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::ATXHeading, parent, start) {}
    qint64 Level = 0;
    qint64 OpeningSequenceLocalStart = 0;
    qint64 OpeningSequenceAbsoluteStart = 0;
    qint64 OpeningSequenceLength = 0;
    qint64 ClosingSequenceCount = 0;
    qint64 ClosingSequenceLocalStart = -1;
    qint64 ClosingSequenceAbsoluteStart = -1;
    bool HasClosingSequence() const { return ClosingSequenceCount > 0; }
    // Must be given the heading's own line.
    void Finalise(const TextLine* line) override;
};

class MKSetextHeadingBlock : public MKBlock {
public:
    MKSetextHeadingBlock(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::SetextHeading, parent, start) {}
    qint64 Level = 0;
    qint64 UnderlineLineNumber = 1;
    qint64 UnderlineStart = 0;
    qint64 UnderlineLocalStart = 0;
    qint64 UnderlineLength = 0;
    void Finalise(const TextLine* line) override;
};

class MKParagraphBlock : public MKBlock {
public:
    MKParagraphBlock(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::Paragraph, parent, start) {}
    void Finalise(const TextLine* line) override;
    // The parser's way of adding a line (as AddLine does): the lines are noted and
    // copied into Characters all at once, at their exact size, by FlushLines (which
    // Finalise calls), so that a long paragraph's characters are not copied and held
    // twice while they grow.
    void AddPendingLine(const TextLine& line, qint64 startPos);
    void FlushLines();
    bool HasText() const { return !Characters.empty() || !mPendingLines.empty(); }

private:
    std::vector<std::pair<const TextLine*, qint64>> mPendingLines;
};

class MKIndentedCodeBlock : public MKBlock {
public:
    MKIndentedCodeBlock(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::IndentedCode, parent, start) {}
    void Finalise(const TextLine* line) override;
};

class MKFencedCodeBlock : public MKBlock {
public:
    MKFencedCodeBlock(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::FencedCode, parent, start) {}
    QString FenceChar;
    qint64 FenceLength = 0;
    qint64 FenceOffset = 0;
    qint64 OpeningFenceLocalStart = 0;
    QString InfoString;
    qint64 InfoStringLength = 0;
    qint64 InfoStringLocalStart = -1;
    qint64 InfoStringStart = -1;
    bool HasInfoString() const { return InfoStringLength > 0; }
    bool ShouldClose = false;
    qint64 ClosingFenceLineNumber = -1;
    qint64 ClosingFenceLocalStart = 0;
    qint64 ClosingFenceStart = 0;
    void Finalise(const TextLine* line) override;
};

enum class MKHTMLBlockTypes : qint64 {
    None = 0,
    Type1 = 1,  // <pre, <script, <style
    Type2 = 2,  // <!--
    Type3 = 3,  // <?
    Type4 = 4,  // <! + uppercase ASCII character
    Type5 = 5,  // <![CDATA[
    Type6 = 6,  // block-level tag name
    Type7 = 7,  // any complete tag alone on its line
};

class MKHTMLBlock : public MKBlock {
public:
    MKHTMLBlock(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::HTMLBlock, parent, start) {}
    MKHTMLBlockTypes HTMLBlockType = MKHTMLBlockTypes::None;
    bool IsType6Or7() const {
        return HTMLBlockType == MKHTMLBlockTypes::Type6 || HTMLBlockType == MKHTMLBlockTypes::Type7;
    }
};

class MKBlockQuote : public MKBlock {
public:
    MKBlockQuote(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::BlockQuote, parent, start) {}
    qint64 LocalOpenerStart = 0;
    qint64 AbsoluteOpenerStart = 0;
    MKCharacterArray OpeningDelimiters;   // one ">" per line whose marker matched
};

class MKThematicBreak : public MKBlock {
public:
    MKThematicBreak(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::ThematicBreak, parent, start) {}
    qint64 LocalStart = 0;
    qint64 Length = 0;
};

// One source line of a code block, an HTML block, a code span or raw inline HTML.
// Created closed.
class MKTextBlock : public MKBlock {
public:
    MKTextBlock(MKBlock* parent, qint64 absoluteStart, qint64 localStart, const QString& contents,
                qint64 phantomSpaces, const TextLine* line);
    QString Contents;
    const TextLine* Line = nullptr;
    qint64 LocalStart = -1;
    qint64 PhantomSpaces = 0;
    bool IsBlank() const { return Contents.isEmpty(); }
};

} // namespace DozevazaDed
