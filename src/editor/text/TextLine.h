#pragma once
// One document line: its range (document offsets, line end included), its
// segments, highlight context, fold flags and indentation state. A line has
// no text of its own; it reads its characters from the GapBuffer.
#include "editor/text/GapBuffer.h"
#include "editor/text/Highlighting.h"
#include "editor/text/LineStates.h"
#include "editor/text/Ranges.h"
#include <QMetaType>
#include <memory>
#include <vector>

namespace SyntaxArea {

// Attributes that survive the replacement of a line object (shared by the
// old and the new line after AdoptLine). Icon holds the editor's picture
// for the line (a QImage/QPixmap in a QVariant; the model never reads it).
class TextLineAttributes {
public:
    QVariant Icon;
};
using TextLineAttributesPtr = std::shared_ptr<TextLineAttributes>;
using TextLineAttributesList = std::vector<TextLineAttributesPtr>;

class TextLine;
using TextLinePtr = std::shared_ptr<TextLine>;
using TextLineList = std::vector<TextLinePtr>;

class TextLine : public TextSegment {
public:
    // Throws UnsupportedOperationException for a negative indent.
    TextLine(qint64 offset, qint64 length, qint64 delimiterLength, qint64 tabWidth, qint64 indent,
             qint64 isContinuedFromLine = -1);

    // Characters of the line end at the end of Length (0 for a last line).
    qint32 DelimiterLength = 0;
    // Set whenever Length changes; cleared by LineManager::ClearDirtyLines.
    bool IsDirty = false;
    // False while inside a folded block.
    bool Visible = true;
    // True while the block this line starts is folded.
    bool Folded = false;
    // Set when the line must be indented again; every SetIndent clears it.
    bool NeedsIndentation = false;

private:
    // Small private fields sit here so the line packs tightly.
    qint32 mIndent = 0;
    qint16 mTabWidth = 0;
    bool mHighlighted = false;
    bool mRunsDropped = false;
    bool mChangedIndentState = true;
    bool mIsBlkStart = false;
    bool mIsBlkEnd = false;

public:
    // Index of the line this one continues, -1 for none.
    qint64 IsContinuedFromLine = -1;
    // Context open at the end of the line after Highlight with a definition.
    HighlightContextPtr Context;
    // Symbols found by the definition; null until highlighted.
    SymbolDictionaryPtr LineSymbols;

    // Segments in text order, offsets from the line start.
    const SegmentList& Words() const { return mWords; }
    // Placeholders in text order; each is also in Words().
    const PlaceholderList& Placeholders() const;
    bool HasPlaceholders() const;
    bool IsHighlighted() const { return mHighlighted; }
    // True once DropRuns let the runs of a highlighted line go: the line keeps
    // its Context, LineSymbols and block state, and RecreateRuns builds the
    // same runs again from the Context of the line above.
    bool RunsDropped() const { return mRunsDropped; }

    qint64 Indent() const { return mIndent; }
    // Throws UnsupportedOperationException("Cannot set a line's indent to < 0.").
    void SetIndent(qint64 indent);
    qint64 VisualIndent(bool indentVisually) const { return indentVisually ? mIndent : 0; }

    qint64 TabWidth() const { return mTabWidth; }
    // Stores the width and marks every segment unmeasured.
    void SetTabWidth(qint64 n);
    // What one tab stands for when drawn: TabWidth spaces.
    QString TabChar() const;

    // Width with the fraction cut off.
    qint64 TotalWidth() const { return static_cast<qint64>(Width); }
    qint64 ScreenWidth() const { return TotalWidth(); }

    void InvalidateWords()
    {
        ClearRuns();
        mRunsDropped = false;
    }
    // A one-character edit (delta +1 or -1) at line offset `at` in the plain
    // tail of a huge line (past the part that was split or highlighted) is
    // taken by the tail run: the other runs, their widths, the Context and
    // the symbols stay valid. False (nothing changed) when the runs must be
    // rebuilt instead.
    bool AbsorbTailEdit(qint64 at, qint64 delta);
    // Frees the runs of a highlighted line (not of one with placeholders:
    // those stay in reach of the caret code). False when nothing was dropped.
    bool DropRuns();
    // Rebuilds dropped runs with the definition that highlighted the line,
    // starting from the context open at the end of the line above. Context,
    // LineSymbols and the block state stay as they are. False when the runs
    // were not dropped.
    bool RecreateRuns(IHighlightDefinition* definition, const GapBuffer& buffer,
                      const HighlightContextPtr& previousContext);
    // ParseLine splits at most this many characters of a line.
    static constexpr qint64 kMaxParsedLength = 32768;
    // Plain segmentation: words, single spaces, single tabs, line ends.
    void ParseLine(const GapBuffer& buffer, Color textColor);
    // Rebuilds the segments with the definition (or ParseLine without one).
    HighlightContextPtr Highlight(IHighlightDefinition* definition, const GapBuffer& buffer,
                                  const HighlightContextPtr& previousContext, Color textColor);

    // Indentation state and block flags from the definition's block rules.
    void UpdateIndentationState(IHighlightDefinition* definition, const QString& stateIn, TextView lineText);
    bool ChangedIndentStateAndReset();
    QString IndentationStateIn() const;
    QString IndentationStateOut() const;
    qint64 BlockIndentation() const;
    // A null rule accepts any block; otherwise the line's rule must be it.
    bool IsBlockStart(const RegExPtr& rule = nullptr) const;
    bool IsBlockEnd(const RegExPtr& rule = nullptr) const;
    RegExPtr BlockStartRule() const;
    RegExPtr BlockEndRule() const;

    // The attributes object itself (created on first use).
    TextLineAttributesPtr GetAttributes();
    void SetAttributes(TextLineAttributesPtr attributes);
    QVariant Icon();
    void SetIcon(const QVariant& icon);

    // Takes over the lasting state of the line it replaces.
    void AdoptLine(TextLine& other);

    // The line's whole state in a LineState, so a line table may let the
    // object go and make an equal one later (RestoreState). False when the
    // line holds more than that: runs, placeholders, symbols, an icon,
    // folding, a continuation, a tab width other than tabWidth.
    bool SaveState(LineState& state, qint64 tabWidth) const;
    // Gives a line just made (same range) the state SaveState took.
    void RestoreState(const LineState& state);
    // One selection per segment with a background colour.
    void AppendHighlightedWords(std::vector<CharSelectionPtr>& selections, qint64 lineIndex) const;

    // Placeholder strictly containing the document offset, or null.
    TextPlaceholderPtr PlaceholderForOffset(qint64 offset) const;
    // First placeholder starting after the document offset, or null.
    TextPlaceholderPtr NextPlaceholderFromOffset(qint64 offset) const;

protected:
    void LengthChanged() override { IsDirty = true; }

private:
    struct IndentInfo {
        QString StateIn;
        QString StateOut;
        qint64 BlockIndent = 0;
        RegExPtr StartRule;
        RegExPtr EndRule;
    };
    // State most lines never need, allocated on first use (keeps lines small).
    // A huge line's runs end in one plain tail run past `From` (the split or
    // highlight limit), which starts at `RunStart`.
    struct Tail {
        qint64 From = 0;
        qint64 RunStart = 0;
        bool Highlighted = false;
        HighlightContextPtr Previous; // context the line was highlighted from
    };
    struct Extras {
        PlaceholderList Placeholders;
        std::unique_ptr<IndentInfo> Indent;
        TextLineAttributesPtr Attributes;
        std::unique_ptr<Tail> TailRun;
    };
    void ClearRuns()
    {
        mWords.clear();
        if (mExtras)
            mExtras->TailRun.reset();
    }
    void SetTail(qint64 from, qint64 runStart, bool highlighted, const HighlightContextPtr& previous);
    Extras& Extra();
    IndentInfo& Info();
    const IndentInfo* InfoIfAny() const { return mExtras ? mExtras->Indent.get() : nullptr; }
    void AddWord(qint64 offset, qint64 length, qint64 type, Color color);
    // The runs and placeholders from the definition; returns the context open
    // at the line end. scanSymbols also sets LineSymbols.
    HighlightContextPtr BuildRuns(IHighlightDefinition* definition, const GapBuffer& buffer,
                                  const HighlightContextPtr& previousContext, bool scanSymbols);

    SegmentList mWords;
    std::unique_ptr<Extras> mExtras;
};

} // namespace SyntaxArea

Q_DECLARE_METATYPE(SyntaxArea::TextLineList)
