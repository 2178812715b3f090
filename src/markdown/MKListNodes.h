/*
 * Models lists and pipe tables as block nodes. A list and its items point at marker data; the
 * parser compares that data to choose between going on with a list and starting a new one, and
 * measures later lines against it. Tables nest as head and body, then rows, then cells, and of
 * these the cells are the ones that hold inline text.
 */
#pragma once
// List and pipe-table nodes.
#include "markdown/MKBlock.h"

namespace DozevazaDed {

enum class MKListTypes : qint64 { Bullet = 0, Ordered = 1 };
enum class MKListDelimiters : qint64 { Period = 0, Parenthesis = 1 };

// Marker data of a list item; a new list shares the object of its first item.
class MKListData {
public:
    virtual ~MKListData() = default;
    QString BulletCharacter;
    // Set when the list closes; since the first item shares this object, it shows there too, but
    // not on later items.
    bool IsTight = false;
    qint64 Length = 0;
    MKListDelimiters ListDelimiter = MKListDelimiters::Period;
    qint64 ListMarkerAbsolutionPosition = 0;
    qint64 ListMarkerLocalPosition = 0;
    MKListTypes ListType = MKListTypes::Bullet;
    // A later line belongs to the item when it is indented by at least MarkerOffset + MarkerWidth
    // columns: "  - x" has 2 + 2 = 4.
    qint64 MarkerOffset = 0;
    qint64 MarkerWidth = 0;
    qint64 StartNumber = 0;
    // 0 when both markers belong to one list, -1 otherwise.
    virtual qint64 Operator_Compare(const MKListData& other) const;
    bool operator==(const MKListData& other) const { return Operator_Compare(other) == 0; }
};

class MKAbstractList : public MKBlock {
public:
    std::shared_ptr<MKListData> ListData;
protected:
    MKAbstractList(MKBlockTypes type, MKBlock* parent, qint64 start) : MKBlock(type, parent, start) {}
};

class MKListBlock : public MKAbstractList {
public:
    MKListBlock(MKBlock* parent, qint64 start) : MKAbstractList(MKBlockTypes::List, parent, start) {}
    // Decides tightness.
    void Finalise(const TextLine* line) override;
};

class MKListItemBlock : public MKAbstractList {
public:
    MKListItemBlock(MKBlock* parent, qint64 start) : MKAbstractList(MKBlockTypes::ListItem, parent, start) {}
};

enum class MKTableColumnAlignments : qint64 { None = 0, Left = 1, Center = 2, Right = 3 };

class MKTableBlock : public MKBlock {
public:
    MKTableBlock(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::Table, parent, start) {}
    std::vector<MKTableColumnAlignments> ColumnAlignments;
    qint64 ColumnCount = 0;
    // Lets the parser tell the delimiter row, which is not a data row, from the lines after it.
    qint64 DelimiterLineNumber = -1;
};

class MKTableHeadBlock : public MKBlock {
public:
    MKTableHeadBlock(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::TableHead, parent, start) {}
};

class MKTableBodyBlock : public MKBlock {
public:
    MKTableBodyBlock(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::TableBody, parent, start) {}
};

class MKTableRowBlock : public MKBlock {
public:
    MKTableRowBlock(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::TableRow, parent, start) {}
};

class MKTableCellBlock : public MKBlock {
public:
    MKTableCellBlock(MKBlock* parent, qint64 start) : MKBlock(MKBlockTypes::TableCell, parent, start) {}
    MKTableColumnAlignments Alignment = MKTableColumnAlignments::None;
    qint64 ColumnIndex = 0;
    bool IsHeader = false;
    bool IsInlineContainer() const override { return true; }
};

} // namespace DozevazaDed
