/*
 * Holds the shared behaviour of the Markdown tree's nodes: linking, taking in source lines,
 * closing, sibling lookup and dispatch to a renderer. Parents own their children through Children,
 * while the way back up is a weak link. A line given to AddLine becomes characters in an inline
 * container and a closed text node elsewhere; once Finalise has closed the node, AddLine throws.
 * The parent link and the parent's Children are set separately, so code that moves a node must
 * update both.
 */
#include "markdown/MKBlock.h"
#include "markdown/MKBlockNodes.h"
#include "markdown/MKLinkReferenceDefinition.h"
#include "markdown/MKListNodes.h"
#include "markdown/MKRenderer.h"
#include "markdown/MKSpanNodes.h"

namespace DozevazaDed {

// The inline kinds, Block and TextBlock have no name here and come out as the unknown text.
QString ToString(MKBlockTypes type)
{
    switch (type) {
    case MKBlockTypes::ATXHeading: return QStringLiteral("ATX Heading");
    case MKBlockTypes::BlockQuote: return QStringLiteral("Blockquote");
    case MKBlockTypes::Document: return QStringLiteral("Document");
    case MKBlockTypes::FencedCode: return QStringLiteral("Fenced Code");
    case MKBlockTypes::HTMLBlock: return QStringLiteral("HTML");
    case MKBlockTypes::IndentedCode: return QStringLiteral("Indented Code");
    case MKBlockTypes::List: return QStringLiteral("List");
    case MKBlockTypes::ListItem: return QStringLiteral("List Item");
    case MKBlockTypes::Paragraph: return QStringLiteral("Paragraph");
    case MKBlockTypes::ReferenceDefinition: return QStringLiteral("Reference Definition");
    case MKBlockTypes::SetextHeading: return QStringLiteral("Setext Heading");
    case MKBlockTypes::Table: return QStringLiteral("Table");
    case MKBlockTypes::TableBody: return QStringLiteral("Table Body");
    case MKBlockTypes::TableCell: return QStringLiteral("Table Cell");
    case MKBlockTypes::TableHead: return QStringLiteral("Table Head");
    case MKBlockTypes::TableRow: return QStringLiteral("Table Row");
    case MKBlockTypes::ThematicBreak: return QStringLiteral("Thematic Break");
    default: return QStringLiteral("Unknown block type");
    }
}

MKBlock::MKBlock(MKBlockTypes type, MKBlock* parent, qint64 start) : Start(start), Type(type)
{
    // The parent must already be owned by a shared_ptr: weak_from_this() on one still in its
    // constructor gives an empty link. The new node is not put into the parent's Children; the
    // creator does that.
    if (parent) mParent = parent->weak_from_this();
    IsOpen = type != MKBlockTypes::TextBlock;
}

MKBlock::~MKBlock()
{
    // Free the subtree without recursion: children whose last owner we are hand their
    // own children to this loop before they are destroyed.
    if (Children.empty()) return;
    // Children without children of their own go in the ordinary way.
    bool deeper = false;
    // When the children are all leaves, destroying the vector goes one level deep, so the
    // allocation for pending is skipped.
    for (const auto& child : Children) {
        if (child && !child->Children.empty()) {
            deeper = true;
            break;
        }
    }
    if (!deeper) return;
    std::vector<MKBlockPtr> pending;
    pending.reserve(Children.size());
    for (auto& child : Children) pending.push_back(std::move(child));
    Children.clear();
    // For a chain A > B > C, destroying A puts B into pending; B is taken out, hands over C and
    // dies without children, then C follows. The call stack stays flat however deep the nesting
    // is.
    while (!pending.empty()) {
        MKBlockPtr node = std::move(pending.back());
        pending.pop_back();
        // A count of 1 means that node is the last owner, since the entry in pending was moved
        // out. With another owner elsewhere the block lives on and must keep its children.
        if (node && node.use_count() == 1 && !node->Children.empty()) {
            for (auto& child : node->Children) pending.push_back(std::move(child));
            node->Children.clear();
        }
    }
}

void MKBlock::SetParent(MKBlock* parent)
{
    if (parent)
        mParent = parent->weak_from_this();
    else
        mParent.reset();
}

std::shared_ptr<MKDocument> MKBlock::Document() const
{
    if (Type == MKBlockTypes::Document)
        return std::dynamic_pointer_cast<MKDocument>(std::const_pointer_cast<MKBlock>(weak_from_this().lock()));
    // Up the parents (a node keeps no link of its own to the document: there is one
    // node per few characters). A node nested d deep stands on at least d characters of
    // container markers, so the walks stay linear in the text.
    MKBlockPtr node = Parent();
    while (node && node->Type != MKBlockTypes::Document) node = node->Parent();
    return std::dynamic_pointer_cast<MKDocument>(node);
}

qsizetype MKBlock::IndexOfChild(const MKBlock* child) const
{
    // From the end: the parser asks about its last child.
    for (qsizetype i = static_cast<qsizetype>(Children.size()) - 1; i >= 0; --i)
        if (Children[static_cast<size_t>(i)].get() == child) return i;
    return -1;
}

bool MKBlock::IsFirstChild() const
{
    MKBlockPtr parent = Parent();
    // A node without a parent counts as first and, in IsLastChild, as last too; one whose parent
    // no longer lists it is neither.
    if (!parent) return true;
    return !parent->Children.empty() && parent->Children.front().get() == this;
}

bool MKBlock::IsLastChild() const
{
    MKBlockPtr parent = Parent();
    if (!parent) return true;
    return !parent->Children.empty() && parent->Children.back().get() == this;
}

namespace {
template <typename T, typename F>
QVariant Visit(MKBlock* node, F visit)
{
    // Type is a plain public field, so the cast checks that the object really is the class its tag
    // claims; a mismatch throws instead of reading the wrong members.
    T* typed = dynamic_cast<T*>(node);
    if (!typed) throw MKException(QStringLiteral("Unknown block type."));
    return visit(*typed);
}
} // namespace

QVariant MKBlock::Accept(MKRenderer& r)
{
    switch (Type) {
    case MKBlockTypes::ATXHeading: return Visit<MKATXHeadingBlock>(this, [&](auto& n) { return r.VisitATXHeading(n); });
    case MKBlockTypes::Block: return r.VisitBlock(*this);
    case MKBlockTypes::BlockQuote: return Visit<MKBlockQuote>(this, [&](auto& n) { return r.VisitBlockQuote(n); });
    case MKBlockTypes::CodeSpan: return Visit<MKCodeSpan>(this, [&](auto& n) { return r.VisitCodeSpan(n); });
    case MKBlockTypes::Document: return Visit<MKDocument>(this, [&](auto& n) { return r.VisitDocument(n); });
    case MKBlockTypes::Emphasis: return Visit<MKEmphasis>(this, [&](auto& n) { return r.VisitEmphasis(n); });
    case MKBlockTypes::FencedCode: return Visit<MKFencedCodeBlock>(this, [&](auto& n) { return r.VisitFencedCode(n); });
    case MKBlockTypes::HTMLBlock: return Visit<MKHTMLBlock>(this, [&](auto& n) { return r.VisitHTMLBlock(n); });
    case MKBlockTypes::IndentedCode: return Visit<MKIndentedCodeBlock>(this, [&](auto& n) { return r.VisitIndentedCode(n); });
    case MKBlockTypes::InlineHTML: return Visit<MKInlineHTML>(this, [&](auto& n) { return r.VisitInlineHTML(n); });
    case MKBlockTypes::InlineImage: return Visit<MKInlineImage>(this, [&](auto& n) { return r.VisitInlineImage(n); });
    case MKBlockTypes::InlineLink: return Visit<MKInlineLink>(this, [&](auto& n) { return r.VisitInlineLink(n); });
    case MKBlockTypes::InlineText: return Visit<MKInlineText>(this, [&](auto& n) { return r.VisitInlineText(n); });
    case MKBlockTypes::List: return Visit<MKListBlock>(this, [&](auto& n) { return r.VisitList(n); });
    case MKBlockTypes::ListItem: return Visit<MKListItemBlock>(this, [&](auto& n) { return r.VisitListItem(n); });
    case MKBlockTypes::Paragraph: return Visit<MKParagraphBlock>(this, [&](auto& n) { return r.VisitParagraph(n); });
    case MKBlockTypes::SetextHeading: return Visit<MKSetextHeadingBlock>(this, [&](auto& n) { return r.VisitSetextHeading(n); });
    case MKBlockTypes::SoftBreak: return Visit<MKSoftBreak>(this, [&](auto& n) { return r.VisitSoftBreak(n); });
    case MKBlockTypes::StrongEmphasis: return Visit<MKStrongEmphasis>(this, [&](auto& n) { return r.VisitStrongEmphasis(n); });
    case MKBlockTypes::Table: return Visit<MKTableBlock>(this, [&](auto& n) { return r.VisitTable(n); });
    case MKBlockTypes::TableBody: return Visit<MKTableBodyBlock>(this, [&](auto& n) { return r.VisitTableBody(n); });
    case MKBlockTypes::TableCell: return Visit<MKTableCellBlock>(this, [&](auto& n) { return r.VisitTableCell(n); });
    case MKBlockTypes::TableHead: return Visit<MKTableHeadBlock>(this, [&](auto& n) { return r.VisitTableHead(n); });
    case MKBlockTypes::TableRow: return Visit<MKTableRowBlock>(this, [&](auto& n) { return r.VisitTableRow(n); });
    case MKBlockTypes::TextBlock: return Visit<MKTextBlock>(this, [&](auto& n) { return r.VisitTextBlock(n); });
    case MKBlockTypes::ThematicBreak: return Visit<MKThematicBreak>(this, [&](auto& n) { return r.VisitThematicBreak(n); });
    // ReferenceDefinition ends here as well: it has no case above, so visiting such a node throws
    // unless its class overrides Accept.
    default: throw MKException(QStringLiteral("Unknown block type."));
    }
}

void MKBlock::AddLine(const TextLine& line, qint64 startPos, qint64 phantomSpaces)
{
    if (!IsOpen)
        throw MKException(QStringLiteral("Attempted to add line %1 to closed container %2.")
                              .arg(line.Number)
                              .arg(ToString(Type)));
    const qint64 length = line.Length();
    if (IsInlineContainer()) {
        // Nothing is left from startPos on, so not even a line ending is stored. A line with only
        // blanks left, by contrast, does leave its line ending.
        if (startPos >= length) return;
        MKCharacterArray::Vector& out = Characters.Data();
        qint64 i = startPos;
        while (i < length) {
            const char32_t c = line.Characters[static_cast<size_t>(i)];
            if (c != U' ' && c != U'\t' && c != U'\u00A0') break;
            ++i;
        }
        // The 1 is for the line ending. "  foo" asks for 3 + 1 = 4; "bar" then needs 4 + 3 + 1 =
        // 8, and "bazqux" needs 15, for which max(15, 16) reserves 16. Doubling keeps the copying
        // linear over many lines.
        const size_t need = out.size() + static_cast<size_t>(length - i) + 1;
        if (out.capacity() < need) out.reserve(out.empty() ? need : std::max(need, out.capacity() * 2));
        out.AppendLine(&line, i, length);
        out.push_back(MKCharacter::CreateLineEnding(&line));
        return;
    }
    // With line.Start 40 and startPos 4 the child's Start is 44 and its LocalStart 4.
    // phantomSpaces matters only on this path. The child stores the address of line, so the line
    // must outlive it.
    const QString remainder = StringExtensions::MiddleCharacters(line.Characters, std::max<qint64>(startPos, 0));
    Children.push_back(
        MKMakeShared<MKTextBlock>(this, line.Start + startPos, startPos, remainder, phantomSpaces, &line));
}

bool MKBlock::EndsWithBlankLine() const
{
    // Follows the last children down through lists and items, since the blank line may be noted on
    // the last paragraph of a nested list. The first node of another kind settles it by its own
    // flag.
    const MKBlock* node = this;
    while (node) {
        if (node->IsLastLineBlank) return true;
        if (node->Type != MKBlockTypes::List && node->Type != MKBlockTypes::ListItem) return false;
        node = node->Children.empty() ? nullptr : node->Children.back().get();
    }
    return false;
}

void MKBlock::Finalise(const TextLine*)
{
    if (!IsOpen) return;
    IsOpen = false;
    if (Type == MKBlockTypes::BlockQuote) {
        bool allEmptyParagraphs = true;
        for (const auto& child : Children) {
            if (child->Type != MKBlockTypes::Paragraph || !child->Characters.empty()) {
                allEmptyParagraphs = false;
                break;
            }
        }
        if (allEmptyParagraphs) Children.clear();
    } else if (Type == MKBlockTypes::ListItem) {
        // Flags the children present at closing; one added to the item later would not get the
        // flag.
        for (auto& child : Children) child->IsChildOfListItem = true;
    }
}

bool MKBlock::IsInlineContainer() const
{
    return Type == MKBlockTypes::ATXHeading || Type == MKBlockTypes::Paragraph ||
           Type == MKBlockTypes::SetextHeading || Type == MKBlockTypes::TableCell;
}

MKBlockPtr MKBlock::NextSibling() const
{
    MKBlockPtr parent = Parent();
    if (!parent) return nullptr;
    // The search runs from the end of the parent's list, so a step costs more the nearer the node
    // is to the front. A node taken out by RemoveChild finds -1 and gets null.
    const qsizetype i = parent->IndexOfChild(this);
    if (i < 0 || i + 1 >= static_cast<qsizetype>(parent->Children.size())) return nullptr;
    return parent->Children[static_cast<size_t>(i + 1)];
}

MKBlockPtr MKBlock::PreviousSibling() const
{
    MKBlockPtr parent = Parent();
    if (!parent) return nullptr;
    const qsizetype i = parent->IndexOfChild(this);
    if (i <= 0) return nullptr;
    return parent->Children[static_cast<size_t>(i - 1)];
}

void MKBlock::RemoveChild(const MKBlock* child)
{
    for (qsizetype i = static_cast<qsizetype>(Children.size()) - 1; i >= 0; --i) {
        if (Children[static_cast<size_t>(i)].get() == child) {
            // The child's parent link is left as it is. If this list held the last reference, the
            // child is destroyed here, so a caller that still needs it must hold a reference of
            // its own.
            Children.erase(Children.begin() + i);
            return;
        }
    }
}

qint64 MKBlock::MatchWhitespaceCharactersInArray(const MKCharacterArray& chars, qint64 start)
{
    qint64 n = 0;
    for (qint64 i = start; i >= 0 && i < chars.size(); ++i) {
        if (!IsMarkdownWhitespace(chars[i], false)) break;
        ++n;
    }
    return n;
}

void MKBlock::AdvanceToNextLineStart(qint64& position) const
{
    // For "ab", a line ending and "cd", position 0 becomes 3. From 3 there is no further line
    // ending, so it stops on the last character, 4, not on the size, 5, and another call leaves it
    // there.
    for (qint64 i = position; i >= 0 && i < Characters.size(); ++i) {
        if (Characters[i].IsLineEnding()) {
            position = i + 1;
            return;
        }
        position = i;
    }
}

MKDocument::MKDocument() : MKBlock(MKBlockTypes::Document, nullptr, 0) {}

std::shared_ptr<MKLinkReferenceDefinition> MKDocument::FindReference(const QString& label) const
{
    // Without definitions the label is not even normalised, unless a caller collects the misses,
    // which needs the key.
    if (References.isEmpty() && !MissedReferences) return nullptr;
    QString key = MKReferenceKey(label);
    const auto it = References.constFind(key);
    if (it != References.cend()) return *it;
    // Although the method is const, this writes to the caller's set, which must therefore outlive
    // its use here.
    if (MissedReferences) MissedReferences->insert(std::move(key));
    return nullptr;
}

} // namespace DozevazaDed
