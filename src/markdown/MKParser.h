#pragma once
// The two-phase block parser: lines -> block tree (with link reference definitions and
// pipe tables) -> inline phase for every inline container.
#include "markdown/MKBlockNodes.h"
#include "markdown/MKListNodes.h"
#include <functional>

namespace DozevazaDed {

class MKParser {
public:
    MKParser() = default;
    virtual ~MKParser() = default;

    // Normalises line endings (CR LF, CR, LF), turns U+0000 into U+FFFD, cuts the
    // source into lines and parses them.
    virtual std::shared_ptr<MKDocument> ParseSource(const QString& markdown);
    virtual std::shared_ptr<MKDocument> ParseLines(std::shared_ptr<const std::vector<TextLine>> lines);
    // The lines ParseSource parses.
    static std::shared_ptr<const std::vector<TextLine>> SplitLines(const QString& markdown);
    // As SplitLines; release(n) then gives back the buffers that hold characters of the
    // first n lines only (the Characters of those lines must not be read after that).
    static std::shared_ptr<const std::vector<TextLine>> SplitLines(const QString& markdown,
                                                                   std::function<void(qint64)>& release);
    // While a parse runs (in TopLevelBlockDone, say): how many of its lines, from the
    // first, nothing the parser still holds reads again.
    qint64 LinesDone() const;

    // When set, ParseLines streams the block phase: every top-level block goes to this
    // function (in document order) as soon as nothing can change it any more, and the
    // document keeps none of them. The nodes of each top-level block get an arena of
    // their own, which goes with the block.
    std::function<void(MKBlockPtr)> TopLevelBlockDone;
    // Definitions the document starts with (say, from an earlier parse of the same
    // lines); one met again keeps the first.
    QHash<QString, std::shared_ptr<MKLinkReferenceDefinition>> InitialReferences;
    // When false, code and HTML blocks get no text blocks (their lines are still read
    // for the block structure): for a parse that only gathers the definitions.
    bool CodeAndHTMLText = true;

    // ParseLines reads only the lines [FirstLine, FirstLine + LineCount) of what it is
    // given (-1: to the end), and the first non-blank line after them, whose blocks it
    // drops. Starting at the first line of a top-level block and ending before the next
    // one, this parses that block again, as it was (given the filler budget was not
    // used up): the next block's first line closes it as in a parse of the whole.
    qint64 FirstLine = 0;
    qint64 LineCount = -1;
    // True when the last parse ran out of filler cells for short table rows.
    bool TableFillerExhausted() const { return mTableFillerLeft <= 0; }

    // When false, ParseLines stops after the block phase (for tests of the block tree).
    bool RunInlinePhase = true;
    // The inline phase for the inline containers in root's subtree (document order), in
    // arena (by default the arena of document, root's document). Parsing every top-level
    // block of a document parsed with RunInlinePhase false, in order, equals the full
    // inline phase.
    static void ParseInlinesOf(MKBlock& root, MKDocument& document, MKArena* arena = nullptr);

    // Line recognisers; they read the current line and cursor. Public for tests.
    // What a recogniser found (only the fields of the recogniser that returned true).
    struct Result {
        qint64 Level = 0;                 // ATX: number of "#"; setext: 1 "=", 2 "-"
        qint64 Length = 0;                // ATX: "#" run plus following spaces/tabs
        qint64 ClosingSequenceCount = 0;  // ATX
        qint64 ClosingSequenceStart = -1; // ATX: index in the line, -1 for none
        qint64 FenceLength = 0;
        char32_t FenceChar = 0;
        qint64 Type = 0;                  // HTML block kind 1..7, 0 for none
    };
    bool IsATXHeader(Result& result) const;
    bool IsSetextHeadingLine(Result& result) const;
    bool IsCodeFenceOpening(char32_t fenceChar, Result& result) const;
    bool IsClosingCodeFence(qint64 fenceLength) const;
    static bool IsThematicBreak(std::u32string_view chars, qint64 start);
    bool ParseListMarker(bool indented, const TextLine& line, qint64 position, bool interruptsParagraph,
                         std::shared_ptr<MKListData>& data) const;
    bool IsHtmlBlockStart(qint64 position, Result& result) const;
    bool IsHtmlBlockType7Start(qint64 position, Result& result) const;
    static bool IsCorrectHtmlBlockEnd(MKHTMLBlockTypes type, const TextLine& line, qint64 start);
    // Delimiter row of a pipe table, read from the characters [from, end) of a line.
    static bool IsTableDelimiterRow(std::u32string_view chars, qint64 from,
                                    std::vector<MKTableColumnAlignments>& alignments);
    // Cell texts of a row as character ranges: each cell is a list of indexes into chars.
    static std::vector<std::vector<qint64>> ParseTableRowCells(std::u32string_view chars, qint64 from);
    static std::vector<std::vector<qint64>> ParseTableRowCells(const MKCharacterArray& chars);
    static qint64 MatchWhitespaceCharacters(const TextLine& line, qint64 start);

    // Cursor (exposed for tests).
    void ResetLine(const TextLine* line);
    void AdvanceOffset(qint64 count, bool columns);
    bool AdvanceOptionalSpace();
    void FindNextNonWhitespace();
    qint64 CurrentOffset() const { return mCurrentOffset; }
    qint64 CurrentColumn() const { return mCurrentColumn; }
    qint64 RemainingSpaces() const { return mRemainingSpaces; }
    qint64 NextNWS() const { return mNextNWS; }
    qint64 NextNWSColumn() const { return mNextNWSColumn; }
    qint64 CurrentIndent() const { return mCurrentIndent; }

    qint64 FirstNonBlankIndex() const;
    qint64 LastNonBlankIndex(qint64 firstNonBlank) const;

    // Upper bound on filler cells (added for short table rows) per parse; see .cpp.
    static qint64 TableFillerBudget(qint64 sourceLength);

private:
    void Reset(std::shared_ptr<const std::vector<TextLine>> lines);
    void ParseBlockStructure();
    void ProcessLine(const TextLine& line);
    // Streaming: hands the finished top-level blocks over (all of them when all).
    void HandOverTopLevelBlocks(bool all);
    void ParseInlines();
    void TryOpenBlocks();
    void TryNewBlocks();
    void ProcessRemainderOfLine();
    static bool AcceptsLines(const MKBlock* block);
    static bool CanContain(MKBlockTypes parent, MKBlockTypes child);
    MKBlock* CreateChildBlock(MKBlock* container, const TextLine& line, MKBlockTypes type, qint64 offset);
    MKBlock* ConvertParagraphBlockToSetextHeading(MKBlock*& paragraph, const TextLine& underline);
    bool TryConvertParagraphToTable();
    MKTableBlock* ConvertParagraphToTable(MKParagraphBlock* paragraph, const TextLine& delimiterLine,
                                          const std::vector<MKTableColumnAlignments>& alignments);
    void AddTableDataRow(MKTableBlock* table, const TextLine& line, qint64 from);
    void AddCells(MKTableBlock* table, MKBlock* row, const std::vector<MKCharacterArray>& cells, bool header,
                  const TextLine& line);
    bool RestContainsPipe() const;
    bool IsThematicBreakAt(const TextLine& line, qint64 start) const;
    // Finalises a block and keeps it alive until the next line (it may leave the tree).
    void Close(MKBlock* block, const TextLine* line);
    char32_t CharAt(qint64 index) const;

    std::shared_ptr<const std::vector<TextLine>> mLines;
    std::shared_ptr<MKDocument> mDoc;
    qint64 mLinesRead = 0;   // lines [0, mLinesRead) are processed
    const TextLine* mCurrentLine = nullptr;
    qint64 mCharsLastIndex = -1;
    qint64 mCurrentOffset = 0;
    qint64 mCurrentColumn = 0;
    qint64 mRemainingSpaces = 0;
    char32_t mCurrentChar = 0;     // 0 stands for the empty string
    qint64 mNextNWS = 0;
    qint64 mNextNWSColumn = 0;
    qint64 mCurrentIndent = 0;
    MKBlock* mContainer = nullptr;
    MKBlock* mLastMatchedContainer = nullptr;
    MKBlock* mCurrentBlock = nullptr;
    bool mAllMatched = true;
    bool mMaybeLazy = false;
    bool mLineConsumedByStart = false;   // a block start took the whole rest of the line
    qint64 mFenceLineIndent = 0;         // indentation of a fenced code line before its fence offset
    qint64 mTableFillerLeft = 0;
    std::vector<MKBlockPtr> mKeepAlive;
    MKArena* mBlockArena = nullptr;      // streaming: arena of the current top-level block
    mutable qint64 mBreakKillPos = -1;   // no thematic break starts before this index
};

// Block-level HTML tag names (upper case); lookups ignore letter case.
bool IsHTMLBlockTagName(const QString& name);

namespace MKHTMLBlockScanner {
bool IsHtmlBlockType1End(const TextLine& line, qint64 start);
bool IsHtmlBlockType2End(const TextLine& line, qint64 start);
bool IsHtmlBlockType3End(const TextLine& line, qint64 start);
bool IsHtmlBlockType4End(const TextLine& line, qint64 start);
bool IsHtmlBlockType5End(const TextLine& line, qint64 start);
// Position just after the ">" of a complete open/closing tag starting after "<" / "</",
// or 0.
qint64 FindOpenTag(const TextLine& line, qint64 p, QString& name, bool excludeRawTextNames);
qint64 FindClosingTag(const TextLine& line, qint64 p, QString& name);
} // namespace MKHTMLBlockScanner

} // namespace DozevazaDed
