#pragma once
// What a line keeps once highlighted (its context, block state and a few
// flags) in a form the line table can hold without the line object. Equal
// states share one entry of a LineStateTable; a line needs only the number.
#include "editor/text/Highlighting.h"
#include <QHash>
#include <QString>
#include <vector>

namespace SyntaxArea {

struct LineState {
    enum Flag : quint16 {
        Highlighted = 1,
        RunsDropped = 2,
        ChangedIndentState = 4,
        BlockStart = 8,
        BlockEnd = 16,
        HasBlockInfo = 32, // the block fields below were stored
        EmptySymbols = 64, // the definition scanned symbols and found none
    };

    HighlightContextPtr Context;
    QString StateIn;
    QString StateOut;
    RegExPtr StartRule;
    RegExPtr EndRule;
    qint64 BlockIndent = 0;
    qint32 Indent = 0;
    quint16 Flags = ChangedIndentState; // a new line's flags

    bool Has(Flag f) const { return (Flags & f) != 0; }
    // Same answers as TextLine::IsBlockStart / IsBlockEnd.
    bool IsBlockStart(const RegExPtr& rule = nullptr) const
    {
        return Has(BlockStart) && BlockIndent != 0 && (!rule || rule == StartRule);
    }
    bool IsBlockEnd(const RegExPtr& rule = nullptr) const { return Has(BlockEnd) && (!rule || rule == EndRule); }
    // The state of a line just made: nothing worth an entry.
    bool IsNew() const;
    // Exact: state names compare case-sensitively, contexts and rules by identity.
    bool operator==(const LineState& other) const;
};

size_t qHash(const LineState& state, size_t seed = 0);

// Interned line states, numbered from 1 (0 = a new line's state, no entry).
class LineStateTable {
public:
    static constexpr quint32 kNone = 0;
    static constexpr quint32 kMaxEntries = (1u << 24) - 1;

    // The number of an entry equal to state, added when new; kNone when the
    // state is a new line's or the table is full.
    quint32 Intern(const LineState& state);
    // index in [1, Count()].
    const LineState& At(quint32 index) const { return mEntries[index - 1]; }
    quint32 Count() const { return quint32(mEntries.size()); }
    void Clear();
    // Keeps the entries whose number `used` marks (used[0] is ignored) and
    // numbers them anew; returns old number -> new number (0 if dropped).
    std::vector<quint32> Compact(const std::vector<bool>& used);

private:
    std::vector<LineState> mEntries;
    QHash<LineState, quint32> mNumbers;
};

} // namespace SyntaxArea
