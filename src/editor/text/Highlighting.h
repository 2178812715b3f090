#pragma once
// What the text model expects of syntax highlighting. The highlighting
// library implements IHighlightDefinition and defines HighlightContext.
#include "editor/text/Ranges.h"
#include <QHash>
#include <QVariant>
#include <memory>
#include <vector>

class QRegularExpression;

namespace SyntaxArea {

// Opaque to the text model: defined by the highlighting library. Lines only
// store it and hand it to the next line; contexts compare by identity.
class HighlightContext;
using HighlightContextPtr = std::shared_ptr<HighlightContext>;

// A block rule; start and end lines pair by identity of this object.
using RegExPtr = std::shared_ptr<const QRegularExpression>;

// Symbols that a definition finds in a line.
using SymbolDictionary = QHash<QString, QVariant>;
using SymbolDictionaryPtr = std::shared_ptr<SymbolDictionary>;

using SegmentList = std::vector<TextSegmentPtr>;
using PlaceholderList = std::vector<TextPlaceholderPtr>;

class IHighlightDefinition {
public:
    virtual ~IHighlightDefinition() = default;

    // Segments one line. `text` is the line's text followed by one CR that
    // the caller appended. Starting in previousContext (null = top level),
    // appends the line's segments (offsets from the start of text, kinds of
    // SegmentType, every space/tab/line end a segment of its own, so the
    // last segment is the type-3 segment for the final CR) to `segments`,
    // and each placeholder to both lists. Neither list is emptied first.
    // Returns the context still open at the end, or null.
    virtual HighlightContextPtr Highlight(TextView text, SegmentList& segments, PlaceholderList& placeholders,
                                          const HighlightContextPtr& previousContext) = 0;

    // Symbols of one line (no added CR). Null when the definition has no
    // symbol rules, else a new (possibly empty) dictionary.
    virtual SymbolDictionaryPtr ScanSymbols(TextView text) = 0;

    // Sets stateOut = stateIn, then tries the block-start rules for stateIn;
    // on the first match sets stateOut to the block's start state (when it
    // names one), hands back the rule and returns the block's indent value.
    // Returns 0 (rule untouched) when nothing matches.
    virtual qint64 IsBlockStart(TextView text, const QString& stateIn, QString& stateOut, RegExPtr& rule) = 0;

    // Same for the block-end rules; on a match hands back the rule object of
    // that block's START rule and returns true.
    virtual bool IsBlockEnd(TextView text, const QString& stateIn, QString& stateOut, RegExPtr& rule) = 0;

    // Longest line the definition highlights (0 = no limit). TextLine hands
    // a longer line over cut to this length (plus the CR), as if it ended
    // there, and shows the rest as one plain run in PlainTextColor().
    virtual qint64 HighlightLimit() const { return 0; }
    virtual Color PlainTextColor() const { return 0; }
};

using HighlightDefinitionPtr = std::shared_ptr<IHighlightDefinition>;

} // namespace SyntaxArea
