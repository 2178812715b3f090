#pragma once
// The pieces of a link: destination, label (link text) and title. Shared (shared_ptr)
// between link and image nodes and link reference definitions.
#include "markdown/MKText.h"
#include <vector>

namespace DozevazaDed {

// Nested "(" a bare destination may hold, in links and in definitions alike; deeper
// nesting makes no destination, so a run of "(" fails early.
inline constexpr int kMaxDestinationParens = 32;

class MKLinkDestination {
public:
    MKLinkDestination() = default;
    MKLinkDestination(const MKCharacter& startCharacter, const QString& value, qint64 length,
                      const MKCharacter& endCharacter)
        : EndCharacter(endCharacter), Length(length), StartCharacter(startCharacter), Value(value) {}
    MKCharacter EndCharacter;     // IsNull() when none
    qint64 Length = 0;
    MKCharacter StartCharacter;
    QString Value;
};

class MKLinkLabel {
public:
    MKLinkLabel() = default;
    MKLinkLabel(qint64 length, const QString& value, const MKCharacterArray& characters)
        : Characters(characters), Length(length), Value(value) {}
    MKCharacterArray Characters;  // shared with the link node
    qint64 Length = 0;
    QString Value;
};

class MKLinkTitleBlock {
public:
    MKLinkTitleBlock(qint64 absoluteStart, qint64 localStart, qint64 length, qint64 lineNumber)
        : AbsoluteStart(absoluteStart), Length(length), LineNumber(lineNumber), LocalStart(localStart) {}
    qint64 AbsoluteStart = 0;
    qint64 Length = 0;
    qint64 LineNumber = -1;
    qint64 LocalStart = -1;
};

class MKLinkTitle {
public:
    MKLinkTitle() = default;
    explicit MKLinkTitle(const MKCharacter& openingDelimiter) : OpeningDelimiter(openingDelimiter) {}
    MKCharacterArray Characters;
    MKCharacter ClosingDelimiter;
    qint64 Length = 0;
    MKCharacter OpeningDelimiter;
    QString Value;
    std::vector<MKLinkTitleBlock> ValueBlocks;
};

// Cuts the title characters strictly between the delimiters at chars[open] and
// chars[close] into one block per line piece.
std::vector<MKLinkTitleBlock> MakeTitleBlocks(const MKCharacterArray& chars, qint64 open, qint64 close);

} // namespace DozevazaDed
