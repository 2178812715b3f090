#pragma once
// Link reference definitions: the record, the label/destination/title scanners, and the
// label normalisation shared with the inline parser's reference lookups.
#include "markdown/MKLinkParts.h"
#include <memory>

namespace DozevazaDed {

class MKLinkReferenceDefinition {
public:
    // Resolves character references and backslash escapes in the destination's and the
    // title's Value (the objects are shared and changed in place).
    MKLinkReferenceDefinition(qint64 start, const MKCharacter& linkLabelOpener, const MKCharacter& linkLabelCloser,
                              const QString& linkLabel, const MKCharacter& linkLabelStartChar, qint64 linkLabelStart,
                              qint64 linkLabelLength, const MKCharacter& colon,
                              std::shared_ptr<MKLinkDestination> linkDestination,
                              std::shared_ptr<MKLinkTitle> linkTitle, qint64 endPosition);
    MKCharacter Colon;
    qint64 EndPosition = 0;
    std::shared_ptr<MKLinkDestination> LinkDestination;
    QString LinkLabel;
    MKCharacter LinkLabelCloser;
    qint64 LinkLabelLength = 0;
    MKCharacter LinkLabelOpener;
    qint64 LinkLabelStart = 0;
    MKCharacter LinkLabelStartChar;
    std::shared_ptr<MKLinkTitle> LinkTitle;
    qint64 Start = 0;
    bool HasDestination() const { return LinkDestination && LinkDestination->Length > 0; }
    bool HasTitle() const { return LinkTitle && !LinkTitle->Value.isEmpty(); }
};

// The key under which a label is stored and looked up: trimmed, inner whitespace runs
// (including line feeds) collapsed to one space, case folded.
QString MKReferenceKey(const QString& label);

// Runs of space, tab and line feed become one space.
QString CollapseInternalWhitespace(const QString& s);

// Scanners over a node's characters; pos is moved on success. See the .cpp for the rules.
namespace MKLinkScanner {
struct LabelResult {
    QString Label;            // trimmed, inner whitespace collapsed, case kept
    qint64 LabelStart = 0;    // index of "["
    qint64 LabelLength = 0;   // trimmed text length + 2
    MKCharacter LabelStartChar;
};
struct DestinationResult {
    QString Destination;
    qint64 DestinationLength = 0;
};
struct TitleResult {
    bool Valid = false;
    QString Title;
    qint64 TitleLength = 0;
};
bool ParseLinkLabel(const MKCharacterArray& chars, qint64& pos, LabelResult& result, qint64 scanLimit = 1000);
bool ParseLinkDestination(const MKCharacterArray& chars, qint64& pos, DestinationResult& result);
bool ParseLinkTitle(const MKCharacterArray& chars, qint64& pos, TitleResult& result);
} // namespace MKLinkScanner

} // namespace DozevazaDed
