#pragma once
// Scanners for autolinks and raw inline HTML over an inline container's
// characters. Every scanner returns an end position (the index just past the
// closing ">") or 0 when nothing matches; none reads outside the array.
#include "markdown/MKText.h"

#include <QString>

namespace DozevazaDed {

// What a scan learnt about the text ahead, shared by the scans of one
// container so that unterminated constructs are not rescanned from every
// start: each field is the lowest start from which that search is known to
// fail (-1 when unknown).
struct MKInlineHTMLScanMemo {
    qint64 NoCommentEndFrom = -1;      // no "--" from here on
    qint64 NoCDataEndFrom = -1;        // no "]]>"
    qint64 NoDeclarationEndFrom = -1;  // no ">"
    qint64 NoQuoteFrom[2] = {-1, -1};  // no '"' / "'" (quoted attribute values)
    qint64 NoPIEndFrom = -1;           // no "?>"
};

namespace MKInlineHTMLScanner {

// Autolinks. start is the position after "<"; the text between the angle
// brackets goes to uri / address (set to "" on entry).
qint64 ScanAutoLink(const MKCharacterArray& chars, qint64 start, QString& uri);
qint64 ScanLinkScheme(const MKCharacterArray& chars, qint64 start);
qint64 ScanEmailLink(const MKCharacterArray& chars, qint64 start, QString& address);
qint64 MatchASCIILetterOrDigitOrHyphen(const MKCharacterArray& chars, qint64 start, qint64 max);
// Characters allowed in the local part of an e-mail autolink (letters of
// either case, digits and .!#$%&'*+/=?^_`{|}~-).
bool IsEmailPartOneCharacter(char32_t c);

// Tags. start is the position after "<" (open tag) or after "</" (closing tag).
qint64 FindOpenTag(const MKCharacterArray& chars, qint64 start, QString& tagName,
                   MKInlineHTMLScanMemo* memo = nullptr);
qint64 FindClosingTag(const MKCharacterArray& chars, qint64 start, QString& tagName);
QString GetHtmlTagName(const MKCharacterArray& chars, qint64& position);

// Cursor helpers of the tag scanner. They advance only while the position is
// below the last index, so they never consume the last character.
bool SkipWhitespace(const MKCharacterArray& chars, qint64& position, char32_t& current);
bool MatchAnythingExcept(const MKCharacterArray& chars, qint64& position, char32_t& current, char32_t stop);
bool MatchAnythingExceptInvalidAndWhitespace(const MKCharacterArray& chars, qint64& position, char32_t& current,
                                             std::initializer_list<char32_t> invalid);
bool MatchASCIILetterOrDigit(const MKCharacterArray& chars, qint64& position, char32_t& current,
                             std::initializer_list<char32_t> extra);
bool MatchASCIILetterOrValidCharacter(const MKCharacterArray& chars, qint64& position, char32_t& current,
                                      std::initializer_list<char32_t> extra);

// "<!" and "<?" forms. pos is the position after "<!" or "<?".
qint64 ScanDeclarationCommentOrCData(const MKCharacterArray& chars, qint64 pos,
                                     MKInlineHTMLScanMemo* memo = nullptr);
qint64 ScanProcessingInstruction(const MKCharacterArray& chars, qint64 pos, MKInlineHTMLScanMemo* memo = nullptr);

} // namespace MKInlineHTMLScanner

} // namespace DozevazaDed
