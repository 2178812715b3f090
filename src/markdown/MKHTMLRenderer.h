#pragma once
// Writes a Markdown document tree as an HTML fragment. The walk keeps its own
// stack of pending nodes, so arbitrarily deep trees render without recursion.
#include "markdown/MKRenderer.h"
#include "markdown/MKText.h"

#include <QString>
#include <functional>
#include <vector>

namespace DozevazaDed {

class MKHTMLRenderer : public MKRenderer {
public:
    MKHTMLRenderer() = default;

    // Text blocks rendered while these are set lose their leading / trailing
    // whitespace (headings set both around their content).
    bool ShouldTrimLeadingWhitespace = false;
    bool ShouldTrimTrailingWhitespace = false;

    // A string of count spaces (empty for 0 or less).
    virtual QString SpacesString(qint64 count);

    QVariant VisitATXHeading(MKATXHeadingBlock& node) override;
    QVariant VisitBlock(MKBlock& node) override;
    QVariant VisitBlockQuote(MKBlockQuote& node) override;
    QVariant VisitCodeSpan(MKCodeSpan& node) override;
    // Renders the whole document; the variant holds the fragment.
    QVariant VisitDocument(MKDocument& node) override;
    // Renders a document that is not needed afterwards: each top-level block is
    // freed as soon as it is written (while its nodes are still in the cache),
    // and the document is left without children. beforeBlock, when given, is
    // called with each top-level block just before it is written (the engine
    // runs the inline phase there, so that each block is parsed, written and
    // freed in one go).
    QString RenderAndRelease(MKDocument& node, const std::function<void(MKBlock&)>& beforeBlock = {});
    // Writes a document a top-level block at a time, as a streaming parse hands them
    // over: BeginBlocks (sourceLength sizes the output), AppendBlock for each block in
    // order, then TakeOutput. The same HTML as VisitDocument.
    void BeginBlocks(qint64 sourceLength);
    void AppendBlock(MKBlock& block);
    QString TakeOutput();
    QVariant VisitEmphasis(MKEmphasis& node) override;
    QVariant VisitFencedCode(MKFencedCodeBlock& node) override;
    QVariant VisitHTMLBlock(MKHTMLBlock& node) override;
    QVariant VisitIndentedCode(MKIndentedCodeBlock& node) override;
    QVariant VisitInlineHTML(MKInlineHTML& node) override;
    QVariant VisitInlineImage(MKInlineImage& node) override;
    QVariant VisitInlineLink(MKInlineLink& node) override;
    QVariant VisitInlineText(MKInlineText& node) override;
    QVariant VisitList(MKListBlock& node) override;
    QVariant VisitListItem(MKListItemBlock& node) override;
    QVariant VisitParagraph(MKParagraphBlock& node) override;
    QVariant VisitSetextHeading(MKSetextHeadingBlock& node) override;
    QVariant VisitSoftBreak(MKSoftBreak& node) override;
    QVariant VisitStrongEmphasis(MKStrongEmphasis& node) override;
    QVariant VisitTable(MKTableBlock& node) override;
    QVariant VisitTableBody(MKTableBodyBlock& node) override;
    QVariant VisitTableCell(MKTableCellBlock& node) override;
    QVariant VisitTableHead(MKTableHeadBlock& node) override;
    QVariant VisitTableRow(MKTableRowBlock& node) override;
    QVariant VisitTextBlock(MKTextBlock& node) override;
    QVariant VisitThematicBreak(MKThematicBreak& node) override;

    // "&", the double quote, "<" and ">" as entity references.
    static QString EncodePredefinedEntities(const QString& text);
    // Percent-encodes the fixed set of characters that may not stand in a
    // link destination as written (space, quote, angle and square brackets,
    // backslash, grave accent, no-break space and a few letters).
    static QString URLEncode(const QString& text);

    // The HTML written so far.
    const QString& Output() const { return mOutput; }

private:
    // A container being written: its children are visited one by one, then
    // its closing tags are written. Mark is where its own content began, for
    // the visits that rewrite their content (headings).
    struct Frame {
        MKBlock* Node = nullptr;
        size_t Next = 0;
        qsizetype Mark = -1;
    };

    // Calls the visit operation for the node's kind.
    void Dispatch(MKBlock& node);
    // Renders node and everything below it (for visits called directly).
    void Walk(MKBlock& node);
    void RunFrames(size_t depth);
    void Enter(MKBlock& node, qsizetype mark = -1);
    void Exit(MKBlock& node, qsizetype mark);
    void HeadingOpen(MKBlock& node, qint64 level);
    void HeadingClose(qint64 level, qsizetype mark);
    // Visits the text-block children of a code or HTML block, a line feed
    // between two of them.
    void LinesOf(MKBlock& node);
    void AppendText(const MKCharacterArray& chars, qint64 length);
    // A destination as an attribute value: URLEncode, then "&" as an entity.
    void AppendURL(const QString& destination);
    QString Trimmed(QString text) const;
    void ReserveFor(qint64 sourceLength);
    void SqueezeOutput();

    QString mOutput;
    std::vector<Frame> mFrames;
    bool mWalking = false;
    bool mReleaseWritten = false; // free top-level blocks once written
    const std::function<void(MKBlock&)>* mBeforeTopLevel = nullptr;

    MKBlock* mNextSibling = nullptr; // next sibling of the node being visited
};

} // namespace DozevazaDed
