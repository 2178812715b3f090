#pragma once
// Node base of the Markdown document tree. Children are owned (shared_ptr), the Parent
// and Document links are weak. Nodes must be created with MKMakeShared (the parser's
// arena) or std::make_shared.
#include "markdown/MKArena.h"
#include "markdown/MKException.h"
#include "markdown/MKText.h"
#include <QHash>
#include <QSet>
#include <QVariant>
#include <memory>
#include <vector>

namespace DozevazaDed {

enum class MKBlockTypes : qint8 {
    ATXHeading = 0,
    Block = 1,
    BlockQuote = 2,
    CodeSpan = 3,
    Document = 4,
    Emphasis = 5,
    FencedCode = 6,
    HTMLBlock = 7,
    IndentedCode = 8,
    InlineHTML = 9,
    InlineImage = 10,
    InlineLink = 11,
    InlineText = 12,
    List = 13,
    ListItem = 14,
    Paragraph = 15,
    ReferenceDefinition = 16,
    SetextHeading = 17,
    SoftBreak = 18,
    StrongEmphasis = 19,
    Table = 20,
    TableBody = 21,
    TableCell = 22,
    TableHead = 23,
    TableRow = 24,
    TextBlock = 25,
    ThematicBreak = 26,
};

// Display name of a node kind, for error messages.
QString ToString(MKBlockTypes type);

class MKBlock;
class MKDocument;
class MKRenderer;
class MKLinkReferenceDefinition;
using MKBlockPtr = std::shared_ptr<MKBlock>;
// A node's children; the storage comes from the arena the node is made in (growing
// lists of inline nodes would otherwise cost a heap allocation each time).
using MKBlockList = std::vector<MKBlockPtr, MKArenaAllocator<MKBlockPtr>>;

class MKBlock : public std::enable_shared_from_this<MKBlock> {
public:
    MKBlock(MKBlockTypes type, MKBlock* parent, qint64 start);
    virtual ~MKBlock();
    MKBlock(const MKBlock&) = delete;
    MKBlock& operator=(const MKBlock&) = delete;

    MKCharacterArray Characters;
    MKBlockList Children;
    qint64 EndPosition = -1;
    qint64 LineNumber = 1;
    qint64 Start = 0;
    // (The flags and the kind share one word: there is a node per few characters.)
    bool IsChildOfListItem = false;
    bool IsChildOfTightList = false;
    bool IsLastLineBlank = false;
    bool IsOpen = true;
    MKBlockTypes Type = MKBlockTypes::Block;

    // Weak links; empty when unset or when the node no longer exists.
    MKBlockPtr Parent() const { return mParent.lock(); }
    // Sets the weak parent link only; Children arrays are the caller's business.
    void SetParent(MKBlock* parent);
    std::shared_ptr<MKDocument> Document() const;
    MKBlockPtr FirstChild() const { return Children.empty() ? nullptr : Children.front(); }
    MKBlockPtr LastChild() const { return Children.empty() ? nullptr : Children.back(); }
    bool IsFirstChild() const;
    bool IsLastChild() const;
    // Index of child (by identity) in Children, or -1.
    qsizetype IndexOfChild(const MKBlock* child) const;

    virtual QVariant Accept(MKRenderer& renderer);
    virtual void AddLine(const TextLine& line, qint64 startPos, qint64 phantomSpaces);
    virtual bool EndsWithBlankLine() const;
    // line may be null (the inline parser finalises without a line).
    virtual void Finalise(const TextLine* line);
    virtual bool IsInlineContainer() const;
    virtual MKBlockPtr NextSibling() const;
    virtual void ParseLinkReferenceDefinitions();
    virtual MKBlockPtr PreviousSibling() const;
    virtual void RemoveChild(const MKBlock* child);

    static qint64 MatchWhitespaceCharactersInArray(const MKCharacterArray& chars, qint64 start);
    void AdvanceToNextLineStart(qint64& position) const;

protected:
    std::weak_ptr<MKBlock> mParent;
};

// Root node. Keeps the link reference definitions and the source lines that every
// character of the tree points into.
class MKDocument : public MKBlock {
public:
    MKDocument();
    // Keys are normalised labels (see MKReferenceKey in MKLinkReferenceDefinition.h).
    QHash<QString, std::shared_ptr<MKLinkReferenceDefinition>> References;
    qint64 TestNumber = 0;
    // The parsed source lines; kept alive as long as the document.
    std::shared_ptr<const std::vector<TextLine>> Lines;

    // Definition for a label as written (normalised here), or null.
    std::shared_ptr<MKLinkReferenceDefinition> FindReference(const QString& label) const;
    // When set, FindReference adds the key of every label it does not find here (so a
    // caller can tell whether a definition made later would have changed the result).
    QSet<QString>* MissedReferences = nullptr;

    // The arena the parser made the document in (null for one made otherwise). The
    // document keeps it alive.
    MKArena* Arena() const { return mArena; }

private:
    friend class MKParser;
    MKArena* mArena = nullptr;
};

} // namespace DozevazaDed
