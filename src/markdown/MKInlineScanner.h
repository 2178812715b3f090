#pragma once
// The inline parser: turns the characters of an inline container (ATX
// heading, paragraph, setext heading, table cell) into inline nodes.
#include "markdown/MKHooks.h"
#include "markdown/MKInlineHTMLScanner.h"
#include "markdown/MKSpanNodes.h"

#include <memory>

namespace DozevazaDed {

// One entry of the delimiter stack: a run of "*" or "_", or a link ("[") or
// image ("![") opener.
class MKDelimiterStackNode {
public:
    MKDelimiterStackNode() = default;
    MKDelimiterStackNode(const std::shared_ptr<MKInlineText>& textNode, const QString& delimiter);

    bool Active = true;
    bool CanClose = false;
    bool CanOpen = false;
    QString Delimiter;          // "*", "_", "[" or "!["
    bool Ignore = false;
    qint64 OriginalLength = 0;  // run length when scanned; 1 for "[", 2 for "!["
    qint64 PoppedCharacters = 0;

    std::shared_ptr<MKInlineText> TextNode() const { return mTextNodeRef.lock(); }
    void SetTextNode(const std::shared_ptr<MKInlineText>& node) { mTextNodeRef = node; }
    // Delimiter characters still present in the text node (0 without one).
    qint64 CurrentLength() const;
    bool CanOpenLinkOrImage() const;

private:
    std::weak_ptr<MKInlineText> mTextNodeRef;
};

namespace MKInlineScanner {

// Limits that keep hostile input linear.
inline constexpr int kMaxLinkNesting = 32;          // links/images inside link text
using DozevazaDed::kMaxDestinationParens;           // nested "(" in a bare destination
inline constexpr qint64 kMaxLinkLabelLength = 999;  // characters of a reference label

// Parses the inline content of container (its Characters) and appends the
// nodes to its Children.
void ParseInlines(MKBlock& container);

// Measures the run of delimiter (U'*' or U'_') at start and decides whether
// it can open and/or close emphasis. TextNode is left unset.
MKDelimiterStackNode ScanDelimiterRun(const MKCharacterArray& chars, qint64 start, char32_t delimiter);

// A finished code span starting with the backtick at start, or null.
std::shared_ptr<MKCodeSpan> HandleBackticks(MKBlock& container, const MKCharacterArray& chars, qint64 start);

// A finished autolink or raw HTML node starting with the "<" at start, or null.
std::shared_ptr<MKInlineHTML> HandleLeftAngleBracket(MKBlock& container, const MKCharacterArray& chars,
                                                     qint64 start, MKInlineHTMLScanMemo* memo = nullptr);

// The key a reference label is looked up under (as the stored keys are made).
QString ReferenceLookupKey(const QString& label);

} // namespace MKInlineScanner

} // namespace DozevazaDed
