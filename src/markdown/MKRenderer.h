/*
 * Lets code act on a node of the block tree by its concrete type without a cast. An implementation
 * overrides the operations, gets each node by non-const reference, so it may change it, and hands
 * back a QVariant, so operations can return different kinds of value. The interface itself keeps
 * no state and sets no order of calls.
 */
#pragma once
// Visitor interface that MKBlock::Accept calls, one operation per node kind.
#include <QVariant>

namespace DozevazaDed {

// Forward declarations are enough because the node types appear below only as references. A source
// file that reads members of a node needs the full definition.
class MKBlock;
class MKATXHeadingBlock;
class MKBlockQuote;
class MKCodeSpan;
class MKDocument;
class MKEmphasis;
class MKFencedCodeBlock;
class MKHTMLBlock;
class MKIndentedCodeBlock;
class MKInlineHTML;
class MKInlineImage;
class MKInlineLink;
class MKInlineText;
class MKListBlock;
class MKListItemBlock;
class MKParagraphBlock;
class MKSetextHeadingBlock;
class MKSoftBreak;
class MKStrongEmphasis;
class MKTableBlock;
class MKTableBodyBlock;
class MKTableCellBlock;
class MKTableHeadBlock;
class MKTableRowBlock;
class MKTextBlock;
class MKThematicBreak;

// Every operation is pure virtual, so a concrete renderer must implement them all, and adding one
// here stops such classes from being instantiated until they have it too.
class MKRenderer {
public:
    virtual ~MKRenderer() = default;
    virtual QVariant VisitATXHeading(MKATXHeadingBlock& node) = 0;
    // Takes the base type, so it can be given a node of any class derived from MKBlock.
    virtual QVariant VisitBlock(MKBlock& node) = 0;
    virtual QVariant VisitBlockQuote(MKBlockQuote& node) = 0;
    virtual QVariant VisitCodeSpan(MKCodeSpan& node) = 0;
    virtual QVariant VisitDocument(MKDocument& node) = 0;
    virtual QVariant VisitEmphasis(MKEmphasis& node) = 0;
    virtual QVariant VisitFencedCode(MKFencedCodeBlock& node) = 0;
    virtual QVariant VisitHTMLBlock(MKHTMLBlock& node) = 0;
    virtual QVariant VisitIndentedCode(MKIndentedCodeBlock& node) = 0;
    virtual QVariant VisitInlineHTML(MKInlineHTML& node) = 0;
    virtual QVariant VisitInlineImage(MKInlineImage& node) = 0;
    virtual QVariant VisitInlineLink(MKInlineLink& node) = 0;
    virtual QVariant VisitInlineText(MKInlineText& node) = 0;
    virtual QVariant VisitList(MKListBlock& node) = 0;
    virtual QVariant VisitListItem(MKListItemBlock& node) = 0;
    virtual QVariant VisitParagraph(MKParagraphBlock& node) = 0;
    virtual QVariant VisitSetextHeading(MKSetextHeadingBlock& node) = 0;
    virtual QVariant VisitSoftBreak(MKSoftBreak& node) = 0;
    virtual QVariant VisitStrongEmphasis(MKStrongEmphasis& node) = 0;
    virtual QVariant VisitTable(MKTableBlock& node) = 0;
    virtual QVariant VisitTableBody(MKTableBodyBlock& node) = 0;
    virtual QVariant VisitTableCell(MKTableCellBlock& node) = 0;
    virtual QVariant VisitTableHead(MKTableHeadBlock& node) = 0;
    virtual QVariant VisitTableRow(MKTableRowBlock& node) = 0;
    virtual QVariant VisitTextBlock(MKTextBlock& node) = 0;
    virtual QVariant VisitThematicBreak(MKThematicBreak& node) = 0;
};

} // namespace DozevazaDed
