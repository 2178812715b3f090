/*
 * Turns Markdown text into a document tree in two passes: lines are read into nested blocks, then
 * the blocks that hold text are scanned for inline nodes. A line first walks down the open blocks
 * it continues, then opens new ones, and the deepest block takes what is left. These steps share
 * one cursor, kept both as a character offset and as a column, because a tab can be used up in
 * part. Blocks a line fails to continue stay open until it is known not to be lazy paragraph text.
 * When TopLevelBlockDone is set, finished top-level blocks leave the document between lines.
 */
#include "markdown/MKParser.h"
#include "markdown/MKHooks.h"
#include "markdown/MKSpanNodes.h"
#include <algorithm>

namespace DozevazaDed {

namespace {
bool IsSpaceOrTab(char32_t c) { return c == U' ' || c == U'\t'; }
} // namespace

// ---------------------------------------------------------------- driver

std::shared_ptr<MKDocument> MKParser::ParseSource(const QString& markdown)
{
    return ParseLines(SplitLines(markdown));
}

namespace {
// The lines of a source and the buffers that hold their characters, many lines to a
// buffer (not an allocation per line). The buffers are blocks of the arenas' pool, kept
// for the next source (large buffers of their own would be mapped and page-faulted in
// afresh every time); a line longer than a block gets a buffer of its own.
struct SourceLines {
    static constexpr size_t kChunk = MKArena::kBlockBytes / sizeof(char32_t);   // characters
    std::vector<TextLine> Lines;
    std::vector<char*> Blocks;
    std::vector<qint64> BlockEnds;   // per block: one past the index of the last line in it
    size_t Released = 0;             // Blocks[0, Released) are given back
    std::vector<std::unique_ptr<char32_t[]>> LongLines;
    // Start of the unused tail of the newest block, with FreeLeft characters left in it. Lines are
    // laid back to back there.
    char32_t* Free = nullptr;
    size_t FreeLeft = 0;
    SourceLines() = default;
    SourceLines(const SourceLines&) = delete;
    SourceLines& operator=(const SourceLines&) = delete;
    ~SourceLines() {
        for (size_t k = Released; k < Blocks.size(); ++k) MKArena::GiveBack(Blocks[k]);
    }
    // Gives back the blocks holding characters of the first lines lines only.
    void Release(qint64 lines) {
        while (Released < Blocks.size() && BlockEnds[Released] <= lines) {
            MKArena::GiveBack(Blocks[Released]);
            Blocks[Released++] = nullptr;
        }
    }
    // Room for up to count characters of one line.
    char32_t* Room(size_t count) {
        // Free is not moved here; Used does that once the real count is known, because surrogate
        // pairs can make a line shorter than asked for. An empty line before the first block gets
        // a null Free and writes nothing to it.
        if (count <= FreeLeft) return Free;
        if (count > kChunk) {
            LongLines.emplace_back(new char32_t[count]);
            return LongLines.back().get();
        }
        // What is left of the former block stays unused, since a line's characters must lie in one
        // piece for its string view.
        Blocks.push_back(MKArena::TakeBlock());
        BlockEnds.push_back(0);
        Free = reinterpret_cast<char32_t*>(Blocks.back());
        FreeLeft = kChunk;
        return Free;
    }
    // count characters of the room just given were used.
    void Used(const char32_t* room, size_t count, qint64 lineIndex) {
        if (room != Free) return;   // a long line's own buffer
        // The last block's end rises with each line put into it, empty ones included; before the
        // first block there is no end to raise.
        if (!BlockEnds.empty()) BlockEnds.back() = lineIndex + 1;
        Free += count;
        FreeLeft -= count;
    }
};
} // namespace

std::shared_ptr<const std::vector<TextLine>> MKParser::SplitLines(const QString& markdown)
{
    std::function<void(qint64)> release;
    return SplitLines(markdown, release);
}

std::shared_ptr<const std::vector<TextLine>> MKParser::SplitLines(const QString& markdown,
                                                                  std::function<void(qint64)>& release)
{
    auto source = std::make_shared<SourceLines>();
    std::vector<TextLine>& lines = source->Lines;
    const char16_t* u = reinterpret_cast<const char16_t*>(markdown.utf16());
    const qsizetype n = markdown.size();
    qint64 lineCount = 1;
    bool hasCR = false;
    // The first pass counts the lines, so that the vector is sized once. A "\r" followed by "\n"
    // is left to the "\n" to count: "a\r\nb\n" gives 3 lines, the last one empty.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c == u'\n') ++lineCount;
        else if (c == u'\r') {
            hasCR = true;
            if (!(i + 1 < n && u[i + 1] == u'\n')) ++lineCount;
        }
    }
    lines.reserve(static_cast<size_t>(lineCount));
    qint64 start = 0;
    qsizetype from = 0;
    auto emitLine = [&](qsizetype to) {
        // At most one character per UTF-16 unit.
        char32_t* const first = source->Room(static_cast<size_t>(to - from));
        char32_t* out = first;
        for (qsizetype i = from; i < to; ++i) {
            char32_t c = u[i];
            if (QChar::isHighSurrogate(c) && i + 1 < to && QChar::isLowSurrogate(u[i + 1])) {
                // A pair becomes one character, so indexes into a line count code points and not
                // UTF-16 units.
                c = QChar::surrogateToUcs4(char16_t(c), u[i + 1]);
                ++i;
            } else if (QChar::isSurrogate(c) || c == 0) {
                // Keeping 0 out of the text lets CharAt use it for the end of the line.
                c = U'\uFFFD';   // NUL and lone surrogates
            }
            *out++ = c;
        }
        source->Used(first, size_t(out - first), static_cast<qint64>(lines.size()));
        const TextLine& line =
            lines.emplace_back(static_cast<qint64>(lines.size()) + 1, start, std::u32string_view(first, size_t(out - first)));
        // The line is not told how its ending was written, so "\r\n" moves later positions on by
        // as much as a lone "\n".
        start = line.Finish() + 1;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c == u'\n') {
            emitLine(i);
            from = i + 1;
        } else if (hasCR && c == u'\r') {
            emitLine(i);
            if (i + 1 < n && u[i + 1] == u'\n') ++i;
            from = i + 1;
        }
    }
    // Whatever follows the last line ending is a line as well, even when empty; an empty source
    // gives one empty line.
    emitLine(n);
    // Holding the source weakly, the function neither prolongs its life nor touches it once the
    // lines are gone.
    release = [keep = std::weak_ptr<SourceLines>(source)](qint64 done) {
        if (const std::shared_ptr<SourceLines> s = keep.lock()) s->Release(done);
    };
    // The pointer leads to the vector but owns the whole SourceLines, so the buffers that the
    // lines view into live as long as any copy of it.
    return std::shared_ptr<const std::vector<TextLine>>(source, &source->Lines);
}

std::shared_ptr<MKDocument> MKParser::ParseLines(std::shared_ptr<const std::vector<TextLine>> lines)
{
    // Every node of this document goes into one arena.
    MKArena::Scope arena(MKArena::Create());
    // Streaming: the arena of the top-level block being parsed (see HandOverTopLevelBlocks).
    struct BlockArena {
        MKArena*& arena;
        // Runs on an exception too, and through the reference it meets whichever arena the member
        // holds by then, not the one from the start.
        ~BlockArena()
        {
            if (arena) arena->Release();
            arena = nullptr;
        }
    } blockArena{mBlockArena};
    // Needs the scope above: Reset makes the document and stores the current arena in it.
    Reset(std::move(lines));
    ParseBlockStructure();
    if (RunInlinePhase) ParseInlines();
    mKeepAlive.clear();
    std::shared_ptr<MKDocument> doc = std::move(mDoc);
    mContainer = mLastMatchedContainer = mCurrentBlock = nullptr;
    return doc;
}

qint64 MKParser::TableFillerBudget(qint64 sourceLength)
{
    // Example: a source of 500 characters may get 10500 empty filler cells in all its tables
    // together.
    return 10000 + std::max<qint64>(sourceLength, 0);
}

void MKParser::Reset(std::shared_ptr<const std::vector<TextLine>> lines)
{
    mLines = std::move(lines);
    if (!mLines) mLines = std::make_shared<const std::vector<TextLine>>();
    mDoc = MKMakeShared<MKDocument>();
    mDoc->mArena = MKArena::Current();
    mDoc->Lines = mLines;
    // The first definition of a key wins, so these take precedence over definitions of the same
    // label in the text.
    mDoc->References = InitialReferences;
    mContainer = mDoc.get();
    mLastMatchedContainer = nullptr;
    mCurrentBlock = nullptr;
    mKeepAlive.clear();
    mLinesRead = 0;
    mTableFillerLeft = TableFillerBudget(mLines->empty() ? 0 : mLines->back().Finish());
    ResetLine(nullptr);
}

void MKParser::ResetLine(const TextLine* line)
{
    mCurrentLine = line;
    mCurrentChar = 0;
    // mRemainingSpaces holds the columns of a tab already passed that are still to be used;
    // mCurrentColumn stands behind the whole tab.
    mCurrentIndent = mCurrentColumn = mCurrentOffset = mNextNWS = mNextNWSColumn = mRemainingSpaces = 0;
    mAllMatched = true;
    mMaybeLazy = false;
    mLineConsumedByStart = false;
    // An empty line gives -1, so the cursor at 0 is already past its end.
    if (line) mCharsLastIndex = line->Length() - 1;
    mBreakKillPos = -1;
}

qint64 MKParser::FirstNonBlankIndex() const
{
    if (!mLines) return -1;
    for (size_t i = 0; i < mLines->size(); ++i)
        if (!(*mLines)[i].IsBlank()) return static_cast<qint64>(i);
    return -1;
}

qint64 MKParser::LastNonBlankIndex(qint64 firstNonBlank) const
{
    const qint64 lastIndex = mLines ? static_cast<qint64>(mLines->size()) - 1 : -1;
    if (firstNonBlank == lastIndex) return firstNonBlank;
    if (firstNonBlank > lastIndex)
        throw Gearloft::OutOfBoundsException(QStringLiteral("`firstNonBlank` cannot be greater than `mLines.LastIndex`."));
    for (qint64 i = lastIndex; i >= firstNonBlank && i >= 0; --i)
        if (!(*mLines)[static_cast<size_t>(i)].IsBlank()) return i;
    return -1;
}

void MKParser::Close(MKBlock* block, const TextLine* line)
{
    // Held until the next line begins, so that the caller can still ask a closed block for its
    // parent even if finalising it took it out of the tree.
    mKeepAlive.push_back(block->shared_from_this());
    block->Finalise(line);
}

void MKParser::ParseBlockStructure()
{
    const qint64 lineTotal = static_cast<qint64>(mLines->size());
    // A negative LineCount means up to the end; FirstLine 10 with LineCount 5 covers the indexes
    // 10 to 14.
    const qint64 rangeEnd = LineCount < 0 ? lineTotal : std::min(lineTotal, FirstLine + LineCount);
    auto blank = [this](qint64 i) { return (*mLines)[static_cast<size_t>(i)].IsBlank(); };
    qint64 first = 0;
    qint64 last = -1;
    const TextLine* lastLine = nullptr;
    qint64 dropFrom = -1;   // number of the first line whose blocks are not kept
    if (FirstLine > 0 || rangeEnd < lineTotal) {
        // A range: from its first non-blank line; its blank lines at the end count
        // when the text goes on after them, as in a parse of the whole. (The searches
        // start at the range, so parsing many ranges of one text stays linear.)
        first = std::max<qint64>(FirstLine, 0);
        while (first < rangeEnd && blank(first)) ++first;
        qint64 next = rangeEnd;   // the first non-blank line after the range
        while (next < lineTotal && blank(next)) ++next;
        const bool goesOn = next < lineTotal;
        last = rangeEnd - 1;
        if (!goesOn)
            while (last >= first && blank(last)) --last;
        if (first > last) return;
        lastLine = &mLines->back();
        if (goesOn) {
            // The line after the range is read too, and what starts on it dropped: the
            // blocks of the range are then closed by it, in the order (and with the
            // blank-line marks) of a parse of the whole, which list tightness depends on.
            last = next;
            lastLine = &(*mLines)[static_cast<size_t>(next)];
            // Line numbers start at 1, so the -1 from above cannot be taken for one and the later
            // test for > 0 is enough.
            dropFrom = lastLine->Number;
        }
    } else {
        first = FirstNonBlankIndex();
        if (first == -1) return;
        last = LastNonBlankIndex(first);
        lastLine = &mLines->back();
    }
    mCurrentBlock = mDoc.get();
    for (qint64 i = first; i <= last; ++i) {
        // The lines before i are done and line i is not, which is what LinesDone builds on when it
        // is asked in the middle of a parse.
        mLinesRead = i;
        ProcessLine((*mLines)[static_cast<size_t>(i)]);
    }
    mLinesRead = last + 1;
    // Closes from the deepest open block outward to the document, so that an inner block is
    // finalised before the one around it.
    while (mCurrentBlock) {
        Close(mCurrentBlock, lastLine);
        MKBlockPtr parent = mCurrentBlock->Parent();
        mCurrentBlock = parent.get();
    }
    if (dropFrom > 0) {
        // Only blocks begun on the extra line go, and they are at the end; a block of the range
        // that the extra line went on with stays.
        auto& blocks = mDoc->Children;
        while (!blocks.empty() && blocks.back()->LineNumber >= dropFrom) blocks.pop_back();
    }
    if (TopLevelBlockDone) {
        mKeepAlive.clear();
        HandOverTopLevelBlocks(true);
    }
}

qint64 MKParser::LinesDone() const
{
    qint64 done = mLinesRead;
    // The block still open began on line LineNumber (its lines may not be read in yet).
    if (mDoc && !mDoc->Children.empty()) done = std::min(done, mDoc->Children.front()->LineNumber - 1);
    return std::max<qint64>(done, 0);
}

void MKParser::HandOverTopLevelBlocks(bool all)
{
    // Only the last top-level block can still change: while it is open, or while the
    // parser still stands in it (a setext heading is closed on its underline); a block
    // that follows it is created only once it is closed.
    auto& blocks = mDoc->Children;
    size_t done = blocks.size();
    if (!all && done > 0 && (blocks.back()->IsOpen || (mCurrentBlock && mCurrentBlock != mDoc.get()))) --done;
    if (done > 0) {
        // The blocks leave Children before the first call, so LinesDone asked from within
        // TopLevelBlockDone no longer counts them as held.
        std::vector<MKBlockPtr> finished(std::make_move_iterator(blocks.begin()),
                                         std::make_move_iterator(blocks.begin() + static_cast<std::ptrdiff_t>(done)));
        blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(done));
        for (MKBlockPtr& block : finished) TopLevelBlockDone(std::move(block));
    }
    // The next top-level block gets a fresh arena, so that its memory goes back when it
    // goes (those written so far hold the arenas they were made in).
    if (blocks.empty() && (done > 0 || !mBlockArena) && !all) {
        // Nothing made in the last one left: it is used again from its start.
        if (mBlockArena && mBlockArena->Rewind()) return;
        // The fresh arena becomes current before the old one is released, so no node is made in an
        // arena already given up.
        MKArena* fresh = MKArena::Create();
        MKArena::Current() = fresh;
        if (mBlockArena) mBlockArena->Release();
        mBlockArena = fresh;
    }
}

void MKParser::ProcessLine(const TextLine& line)
{
    // Comes before the hand-over, as a block still held here would keep its arena from being used
    // again.
    mKeepAlive.clear();
    if (TopLevelBlockDone) HandOverTopLevelBlocks(false);
    ResetLine(&line);
    mContainer = mDoc.get();
    TryOpenBlocks();
    // If mCurrentBlock lies deeper than this, blocks below it were not continued, and
    // ProcessRemainderOfLine either closes them or adds the line to a lazy paragraph.
    mLastMatchedContainer = mContainer;
    // mCurrentBlock is still the deepest block of the line before. While the line may continue
    // such a paragraph, indented code and HTML blocks of a complete tag are ruled out.
    mMaybeLazy = mCurrentBlock && mCurrentBlock->Type == MKBlockTypes::Paragraph;
    TryNewBlocks();
    ProcessRemainderOfLine();
}

void MKParser::ParseInlines()
{
    ParseInlinesOf(*mDoc, *mDoc);
}

void MKParser::ParseInlinesOf(MKBlock& root, MKDocument& document, MKArena* arena)
{
    auto isContainer = [](const MKBlock* node) {
        const MKBlockTypes t = node->Type;
        return t == MKBlockTypes::ATXHeading || t == MKBlockTypes::Paragraph || t == MKBlockTypes::SetextHeading ||
               t == MKBlockTypes::TableCell;
    };
    if (!isContainer(&root) && root.Children.empty()) return;   // a code block, a break, ...
    // New inline nodes go into the given arena, or the document's like the block nodes.
    MKArena::Scope scope(MKArena::Share(arena ? arena : document.Arena()));
    // Document order, explicit stack of (node, next child index).
    std::vector<std::pair<MKBlock*, size_t>> stack;
    // An explicit stack instead of recursion, so that deeply nested quotes and lists do not use up
    // the call stack.
    auto visit = [&](MKBlock* node) {
        if (isContainer(node)) {
            ParseContainerInlines(*node);
            return;   // the inline nodes just made hold no inline container
        }
        if (!node->Children.empty()) stack.emplace_back(node, 0);
    };
    visit(&root);
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->Children.size()) {
            stack.pop_back();
            continue;
        }
        // next is raised and the child read before visit, which may push and so move the stack's
        // storage, leaving node and next dangling.
        MKBlock* child = node->Children[next++].get();
        visit(child);
    }
}

// ---------------------------------------------------------------- cursor

char32_t MKParser::CharAt(qint64 index) const
{
    if (!mCurrentLine || index < 0 || index > mCharsLastIndex) return 0;
    return mCurrentLine->Characters[static_cast<size_t>(index)];
}

// Moves the cursor by characters, or by columns when a tab may be used in part. At column 2 a tab
// is 2 wide: taking 1 column passes the tab, sets the column to 4 and leaves 1 in mRemainingSpaces
// for the next call.
void MKParser::AdvanceOffset(qint64 count, bool columns)
{
    if (columns) {
        if (count < mRemainingSpaces) {
            mRemainingSpaces -= count;
            return;
        }
        count -= mRemainingSpaces;
        mRemainingSpaces = 0;
    } else {
        mRemainingSpaces = 0;
    }
    while (count > 0) {
        if (mCurrentOffset > mCharsLastIndex) {
            mCurrentChar = 0;
            return;
        }
        // Leaves mCurrentChar on the character just passed, not on the next one, so
        // FindNextNonWhitespace has to run before mCurrentChar is tested again.
        mCurrentChar = CharAt(mCurrentOffset);
        if (mCurrentChar == U'\t') {
            const qint64 width = 4 - (mCurrentColumn % 4);
            mCurrentColumn += width;
            mCurrentOffset += 1;
            count -= columns ? width : 1;
            if (count < 0) mRemainingSpaces = -count;
        } else {
            mCurrentOffset += 1;
            mCurrentColumn += 1;
            count -= 1;
        }
    }
}

bool MKParser::AdvanceOptionalSpace()
{
    if (mRemainingSpaces > 0) {
        mRemainingSpaces -= 1;
        return true;
    }
    if (mCurrentOffset > mCharsLastIndex) return false;
    const char32_t c = CharAt(mCurrentOffset);
    if (c == U' ') {
        mCurrentOffset += 1;
        mCurrentColumn += 1;
        mCurrentChar = CharAt(mCurrentOffset);
        return true;
    }
    if (c == U'\t') {
        const qint64 width = 4 - (mCurrentColumn % 4);
        mCurrentOffset += 1;
        mCurrentColumn += width;
        // One column of the tab is the optional space, and the rest still counts as indentation:
        // in "-\tx" the tab goes from column 1 to 4, so 2 columns remain.
        mRemainingSpaces = width - 1;
        mCurrentChar = CharAt(mCurrentOffset);
        return true;
    }
    return false;
}

void MKParser::FindNextNonWhitespace()
{
    // Only spaces and tabs lie between the cursor and an earlier lookahead that is still
    // ahead of it, so that lookahead stands (deep indentation is scanned once per line).
    if (mNextNWS > mCurrentOffset) {
        mCurrentChar = CharAt(mNextNWS);
        mCurrentIndent = mNextNWSColumn + mRemainingSpaces - mCurrentColumn;
        return;
    }
    mNextNWS = mCurrentOffset;
    mNextNWSColumn = mCurrentColumn;
    // Columns to the next tab stop, counted along instead of worked out per character: from column
    // 2 it is 2, after one space 1, after another 4 again.
    qint64 toStop = 4 - (mCurrentColumn % 4);
    while (true) {
        if (mNextNWS > mCharsLastIndex) {
            mCurrentChar = 0;
            break;
        }
        mCurrentChar = CharAt(mNextNWS);
        if (mCurrentChar == U' ') {
            mNextNWS += 1;
            mNextNWSColumn += 1;
            toStop = toStop == 1 ? 4 : toStop - 1;
        } else if (mCurrentChar == U'\t') {
            mNextNWS += 1;
            mNextNWSColumn += toStop;
            toStop = 4;
        } else {
            break;
        }
    }
    // mCurrentColumn is behind a partly used tab, so its unused columns are added back: with the
    // cursor at column 4, the text there too and 2 columns left, the indent is 2.
    mCurrentIndent = mNextNWSColumn + mRemainingSpaces - mCurrentColumn;
}

qint64 MKParser::MatchWhitespaceCharacters(const TextLine& line, qint64 start)
{
    // Counts characters and not columns, so a tab is 1; a start past the end gives 0.
    qint64 n = 0;
    for (qint64 i = std::max<qint64>(start, 0); i < line.Length(); ++i) {
        if (!IsSpaceOrTab(line.Characters[static_cast<size_t>(i)])) break;
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------- continuation

bool MKParser::AcceptsLines(const MKBlock* block)
{
    const MKBlockTypes t = block->Type;
    return t == MKBlockTypes::ATXHeading || t == MKBlockTypes::FencedCode || t == MKBlockTypes::IndentedCode ||
           t == MKBlockTypes::Paragraph;
}

bool MKParser::RestContainsPipe() const
{
    // An escaped pipe counts as well, so "a \| b" goes on a table, where it becomes one cell.
    for (qint64 i = mCurrentOffset; i <= mCharsLastIndex; ++i)
        if (CharAt(i) == U'|') return true;
    return false;
}

void MKParser::TryOpenBlocks()
{
    mAllMatched = true;
    while (true) {
        MKBlock* child = mContainer->Children.empty() ? nullptr : mContainer->Children.back().get();
        if (!child || !child->IsOpen) break;
        const MKBlockTypes t = child->Type;
        // The walk ends at the table: its rows and cells are made whole by AddTableDataRow and
        // take no lines themselves.
        if (t == MKBlockTypes::TableBody || t == MKBlockTypes::TableCell || t == MKBlockTypes::TableHead ||
            t == MKBlockTypes::TableRow)
            break;
        mContainer = child;
        FindNextNonWhitespace();
        const bool blank = mCurrentChar == 0;
        switch (t) {
        case MKBlockTypes::BlockQuote:
            if (mCurrentIndent <= 3 && mCurrentChar == U'>') {
                static_cast<MKBlockQuote*>(child)->OpeningDelimiters.push_back(MKCharacter(U'>', mCurrentLine, mNextNWS));
                // Counted in columns, because the indentation before the ">" may be what is left
                // of a tab.
                AdvanceOffset(mCurrentIndent + 1, true);
                AdvanceOptionalSpace();
            } else {
                mAllMatched = false;
            }
            break;
        case MKBlockTypes::ListItem: {
            const auto& data = static_cast<MKListItemBlock*>(child)->ListData;
            const qint64 need = data ? data->MarkerOffset + data->MarkerWidth : 0;
            if (mCurrentIndent >= need) {
                AdvanceOffset(need, true);
            } else if (blank && !child->Children.empty()) {
                // A blank line with less indentation keeps the item open only if it already has a
                // child; an item that began empty is ended by it.
                AdvanceOffset(mNextNWS - mCurrentOffset, false);
            } else {
                mAllMatched = false;
            }
            break;
        }
        case MKBlockTypes::IndentedCode:
            if (mCurrentIndent >= 4)
                AdvanceOffset(4, true);
            else if (blank)
                AdvanceOffset(mNextNWS - mCurrentOffset, false);
            else
                mAllMatched = false;
            break;
        case MKBlockTypes::ATXHeading:
        case MKBlockTypes::SetextHeading:
            if (blank) child->IsLastLineBlank = true;
            mAllMatched = false;
            break;
        case MKBlockTypes::FencedCode: {
            auto* fenced = static_cast<MKFencedCodeBlock*>(child);
            // The closing fence sets ShouldClose and leaves the block open; it is the next line
            // that ends it, by failing to match here.
            if (!fenced->ShouldClose) {
                // A closing fence is indented less than 4 columns from here, whatever
                // the opening fence's indentation.
                mFenceLineIndent = mCurrentIndent;
                qint64 allowance = fenced->FenceOffset;
                // Content loses at most as many spaces as stood before the opening fence: with 2
                // there, a line indented by 3 keeps 1. Tabs are left alone.
                while (allowance > 0 && mCurrentOffset <= mCharsLastIndex && CharAt(mCurrentOffset) == U' ') {
                    mCurrentOffset += 1;
                    mCurrentColumn += 1;
                    allowance -= 1;
                }
            } else {
                if (blank) child->IsLastLineBlank = true;
                mAllMatched = false;
            }
            break;
        }
        case MKBlockTypes::HTMLBlock:
            // Blocks of these two types end at a blank line; the others run on over blank lines
            // until ProcessRemainderOfLine finds their end.
            if (blank && static_cast<MKHTMLBlock*>(child)->IsType6Or7()) {
                child->IsLastLineBlank = true;
                mAllMatched = false;
            }
            break;
        case MKBlockTypes::Paragraph:
            if (blank) {
                child->IsLastLineBlank = true;
                mAllMatched = false;
            }
            break;
        case MKBlockTypes::Table:
            // A line without a pipe ends the table, so text directly below it starts a paragraph
            // or another block.
            if (blank || !RestContainsPipe()) {
                if (blank) child->IsLastLineBlank = true;
                mAllMatched = false;
            }
            break;
        default:
            // A list matches unconditionally here; whether it goes on is decided by the item below
            // it, or by the next marker in TryNewBlocks.
            break;
        }
        if (!mAllMatched) {
            // The block that failed is not closed yet, because the line may turn out to be lazy
            // text of a paragraph inside it.
            mContainer = child->Parent().get();
            break;
        }
    }
}

void MKParser::ProcessRemainderOfLine()
{
    FindNextNonWhitespace();
    const bool blank = mCurrentChar == 0;
    // A line that a block start consumed whole (thematic break, setext underline, table
    // delimiter row) is not a blank line for list tightness, and neither is an empty ATX
    // heading.
    const bool markBlank = blank && !mLineConsumedByStart;
    // The mark goes on the last child too, since that is where MKListBlock::Finalise looks for a
    // blank line between two items or two blocks of an item.
    if (markBlank && !mContainer->Children.empty()) mContainer->Children.back()->IsLastLineBlank = true;
    const MKBlockTypes ct = mContainer->Type;
    // An item without children is excepted: its marker line has an empty rest without being a
    // blank line.
    mContainer->IsLastLineBlank =
        markBlank && ct != MKBlockTypes::BlockQuote && ct != MKBlockTypes::SetextHeading &&
        ct != MKBlockTypes::FencedCode && ct != MKBlockTypes::ATXHeading &&
        !(ct == MKBlockTypes::ListItem && mContainer->Children.empty());
    // The blank is noted no higher than the container; marks left on its ancestors by earlier
    // blank lines are out of date now.
    for (MKBlockPtr a = mContainer->Parent(); a; a = a->Parent()) a->IsLastLineBlank = false;

    // A lazy line: blocks were left unmatched, nothing new was started and the open block is a
    // paragraph. After "> a" the line "b" goes into the paragraph in the quote, and nothing is
    // closed.
    if (mCurrentBlock != mLastMatchedContainer && mContainer == mLastMatchedContainer && !blank &&
        mCurrentBlock->Type == MKBlockTypes::Paragraph) {
        static_cast<MKParagraphBlock*>(mCurrentBlock)->AddPendingLine(*mCurrentLine, mCurrentOffset);
        return;
    }

    // The blocks that did not match are closed from the inside out; running out of parents would
    // mean that mLastMatchedContainer is not above mCurrentBlock.
    while (mCurrentBlock != mLastMatchedContainer) {
        Close(mCurrentBlock, mCurrentLine);
        MKBlockPtr parent = mCurrentBlock->Parent();
        if (!parent)
            throw MKException(QStringLiteral("Cannot finalise container block. Last matched container type = %1.")
                                  .arg(ToString(mLastMatchedContainer->Type)));
        mCurrentBlock = parent.get();
    }

    switch (mContainer->Type) {
    case MKBlockTypes::IndentedCode:
        // With CodeAndHTMLText off, code and HTML blocks are still built and closed, but get no
        // text here.
        if (CodeAndHTMLText) mContainer->AddLine(*mCurrentLine, mCurrentOffset, mRemainingSpaces);
        break;
    case MKBlockTypes::FencedCode: {
        auto* fenced = static_cast<MKFencedCodeBlock*>(mContainer);
        // The opening line's rest is the info string, never a closing fence.
        const bool openingLine = fenced->Children.empty() && fenced->LineNumber == mCurrentLine->Number;
        if (!openingLine && mFenceLineIndent <= 3 && fenced->FenceChar.size() == 1 &&
            mCurrentChar == fenced->FenceChar.at(0).unicode() && IsClosingCodeFence(fenced->FenceLength)) {
            fenced->ShouldClose = true;
            fenced->ClosingFenceStart = mCurrentLine->Start + mNextNWS;
            fenced->ClosingFenceLocalStart = mNextNWS;
            fenced->ClosingFenceLineNumber = mCurrentLine->Number;
        } else if (CodeAndHTMLText) {
            mContainer->AddLine(*mCurrentLine, mCurrentOffset, mRemainingSpaces);
        }
        break;
    }
    case MKBlockTypes::HTMLBlock: {
        auto* html = static_cast<MKHTMLBlock*>(mContainer);
        if (CodeAndHTMLText) mContainer->AddLine(*mCurrentLine, mCurrentOffset, mRemainingSpaces);
        // Tested on the opening line too, so such a block may begin and end on one line.
        if (IsCorrectHtmlBlockEnd(html->HTMLBlockType, *mCurrentLine, mNextNWS)) {
            Close(mContainer, mCurrentLine);
            mContainer = mContainer->Parent().get();
        }
        break;
    }
    case MKBlockTypes::ATXHeading:
        Close(mContainer, mCurrentLine);
        mContainer = mContainer->Parent().get();
        break;
    case MKBlockTypes::Table: {
        auto* table = static_cast<MKTableBlock*>(mContainer);
        // The delimiter row that has just made the table comes through here on the same line and
        // is no data.
        if (mCurrentLine->Number != table->DelimiterLineNumber) AddTableDataRow(table, *mCurrentLine, mCurrentOffset);
        break;
    }
    case MKBlockTypes::Paragraph:
        static_cast<MKParagraphBlock*>(mContainer)->AddPendingLine(*mCurrentLine, mNextNWS);
        break;
    case MKBlockTypes::ThematicBreak:
    case MKBlockTypes::SetextHeading:
        break;
    default:
        // What is left belongs to a container such as a quote or an item; text needs a paragraph
        // inside it, and a blank rest adds nothing.
        if (!blank) {
            mContainer = CreateChildBlock(mContainer, *mCurrentLine, MKBlockTypes::Paragraph, 0);
            static_cast<MKParagraphBlock*>(mContainer)->AddPendingLine(*mCurrentLine, mNextNWS);
        }
        break;
    }
    // The next line starts from this: it is the block tested for laziness and the one closing
    // begins at.
    mCurrentBlock = mContainer;
}

// ---------------------------------------------------------------- block starts

void MKParser::TryNewBlocks()
{
    Result result;
    const TextLine& line = *mCurrentLine;
    const qint64 S = line.Start;
    const qint64 N = line.Length();
    while (true) {
        const MKBlockTypes ct = mContainer->Type;
        if (ct == MKBlockTypes::FencedCode || ct == MKBlockTypes::IndentedCode || ct == MKBlockTypes::HTMLBlock) return;
        FindNextNonWhitespace();
        const bool indented = mCurrentIndent >= 4;
        const bool blank = mCurrentChar == 0;
        const char32_t ch = mCurrentChar;
        const qint64 P = mNextNWS;
        const bool inParagraph = ct == MKBlockTypes::Paragraph;

        if (!indented && ch == U'>') {
            MKCharacter marker(U'>', mCurrentLine, P);
            AdvanceOffset(P + 1 - mCurrentOffset, false);
            const bool spaced = AdvanceOptionalSpace();
            // The cursor is past the ">" by now, so the negative offset leads Start back to it: in
            // "> a" the cursor is at 2 and -2 gives 0.
            mContainer = CreateChildBlock(mContainer, line, MKBlockTypes::BlockQuote, spaced ? -2 : -1);
            auto* quote = static_cast<MKBlockQuote*>(mContainer);
            quote->AbsoluteOpenerStart = S + P;
            quote->LocalOpenerStart = P;
            quote->OpeningDelimiters.push_back(marker);
        } else if (!indented && ch == U'#' && IsATXHeader(result)) {
            const qint64 L = result.Length;
            AdvanceOffset(L + P - mCurrentOffset, false);
            mContainer = CreateChildBlock(mContainer, line, MKBlockTypes::ATXHeading, -L);
            auto* h = static_cast<MKATXHeadingBlock*>(mContainer);
            h->OpeningSequenceLocalStart = P;
            h->OpeningSequenceAbsoluteStart = S + P;
            h->Level = result.Level;
            h->OpeningSequenceLength = L;
            h->ClosingSequenceCount = result.ClosingSequenceCount;
            const qint64 cs = result.ClosingSequenceStart;
            h->ClosingSequenceAbsoluteStart = cs > -1 ? S + cs : -1;
            h->ClosingSequenceLocalStart = cs > -1 ? cs : -1;
        } else if (!indented && (ch == U'`' || ch == U'~') && IsCodeFenceOpening(ch, result)) {
            const qint64 fenceLength = result.FenceLength;
            const qint64 O = mCurrentOffset;
            mContainer = CreateChildBlock(mContainer, line, MKBlockTypes::FencedCode, 0);
            auto* f = static_cast<MKFencedCodeBlock*>(mContainer);
            f->OpeningFenceLocalStart = P;
            f->FenceChar = StringExtensions::FromCodePoint(result.FenceChar);
            f->FenceLength = fenceLength;
            f->FenceOffset = P - O;
            // Only the fence is passed; what follows on this line is the info string, which
            // ProcessRemainderOfLine adds as the block's first line when text is kept.
            AdvanceOffset(fenceLength + P - O, false);
        } else if (!indented && ch == U'<' &&
                   (IsHtmlBlockStart(P, result) ||
                    // A complete tag cannot interrupt a paragraph, so a line that may
                    // continue one lazily continues it.
                    (!inParagraph && !mMaybeLazy && IsHtmlBlockType7Start(P, result)))) {
            const qint64 type = result.Type;
            // The cursor is not moved, so the indentation and the tag itself are part of the
            // block's text.
            mContainer = CreateChildBlock(mContainer, line, MKBlockTypes::HTMLBlock, 0);
            static_cast<MKHTMLBlock*>(mContainer)->HTMLBlockType = static_cast<MKHTMLBlockTypes>(type);
        } else if (!indented && inParagraph && (ch == U'=' || ch == U'-') && IsSetextHeadingLine(result)) {
            // Tried before the thematic break, so "---" under paragraph text makes a heading.
            // Where the paragraph was not matched, as with "> a" before it, the same line is a
            // break.
            const qint64 O = mCurrentOffset;
            try {
                MKBlock* heading = ConvertParagraphBlockToSetextHeading(mContainer, line);
                mContainer = heading;
                auto* h = static_cast<MKSetextHeadingBlock*>(heading);
                h->Level = result.Level;
                h->UnderlineStart = S + O;
                h->UnderlineLength = N - O;
                h->UnderlineLocalStart = P;
                h->UnderlineLineNumber = line.Number;
            } catch (const MKEdgeCase&) {
                // the paragraph stays the container and has taken the underline as text
            }
            // Used up in both cases: as the underline, or as text the conversion added to the
            // paragraph.
            AdvanceOffset(N - mCurrentOffset, false);
            mLineConsumedByStart = true;
        } else if (!indented && inParagraph && (ch == U'|' || ch == U'-' || ch == U':') &&
                   mContainer->Children.empty() && static_cast<MKParagraphBlock*>(mContainer)->HasText() &&
                   TryConvertParagraphToTable()) {
            AdvanceOffset(N - mCurrentOffset, false);
            mLineConsumedByStart = true;
        } else if (!indented && !(inParagraph && !mAllMatched) && IsThematicBreakAt(line, P)) {
            // Tried before the list marker, so "- - -" is a break and not three nested items.
            mContainer = CreateChildBlock(mContainer, line, MKBlockTypes::ThematicBreak, 0);
            auto* tb = static_cast<MKThematicBreak*>(mContainer);
            tb->LocalStart = P;
            Close(tb, mCurrentLine);
            AdvanceOffset(N - mCurrentOffset, false);
            tb->Length = mCurrentOffset - tb->LocalStart;
            mLineConsumedByStart = true;
            mContainer = tb->Parent().get();
        } else if (std::shared_ptr<MKListData> data;
                   (!indented || ct == MKBlockTypes::List) &&
                   ParseListMarker(indented, line, P, inParagraph, data)) {
            AdvanceOffset(data->Length + P - mCurrentOffset, false);
            const qint64 savedOffset = mCurrentOffset;
            const qint64 savedColumn = mCurrentColumn;
            const qint64 savedRemaining = mRemainingSpaces;
            const qint64 c0 = savedColumn;
            // Measures the spacing after the marker and stops once more than four columns are
            // passed; the cursor may then have gone too far, hence the saved position.
            while (mCurrentColumn - c0 <= 4 && AdvanceOptionalSpace()) {
            }
            const qint64 w = mCurrentColumn - c0;
            // after the loop the cursor is on the first character after the spacing
            // the spacing loop stops on the first other character, so the rest is blank
            // exactly when the cursor has reached the end of the line
            const bool restBlank = mCurrentOffset > mCharsLastIndex;
            if (w == 0) {
                // No spacing means the marker ends the line; content on later lines counts as if
                // one space followed.
                data->MarkerWidth = data->Length + 1;
            } else if (w >= 5 || restBlank) {
                // One column of spacing belongs to the marker and the rest to the content: with
                // six spaces after "-" the item is 2 wide and the five left over make indented
                // code.
                data->MarkerWidth = data->Length + 1;
                mCurrentOffset = savedOffset;
                mCurrentColumn = savedColumn;
                mRemainingSpaces = savedRemaining;
                AdvanceOptionalSpace();
            } else {
                // "-   x" has a width of 1 + 3 = 4, so the item's later lines need four columns.
                data->MarkerWidth = data->Length + w;
            }
            // mCurrentIndent was measured at the top of this round, before the marker was passed,
            // and the advances do not change it.
            data->MarkerOffset = mCurrentIndent;
            auto* list = ct == MKBlockTypes::List ? static_cast<MKListBlock*>(mContainer) : nullptr;
            if (!list || !list->ListData || list->ListData->Operator_Compare(*data) != 0) {
                // A list cannot hold a list, so CreateChildBlock closes one of another kind first
                // and puts the new list beside it.
                mContainer = CreateChildBlock(mContainer, line, MKBlockTypes::List, 0);
                static_cast<MKListBlock*>(mContainer)->ListData = data;
            }
            mContainer = CreateChildBlock(mContainer, line, MKBlockTypes::ListItem, -data->MarkerWidth);
            static_cast<MKListItemBlock*>(mContainer)->ListData = data;
        } else if (indented && !mMaybeLazy && !blank) {
            AdvanceOffset(4, true);
            mContainer = CreateChildBlock(mContainer, line, MKBlockTypes::IndentedCode, 0);
        } else {
            return;
        }
        if (AcceptsLines(mContainer)) return;
        // What follows a container opened on this line stands in a new block, so it cannot be lazy
        // text of the old paragraph.
        mMaybeLazy = false;
    }
}

// ---------------------------------------------------------------- child blocks

bool MKParser::CanContain(MKBlockTypes parent, MKBlockTypes child)
{
    switch (parent) {
    case MKBlockTypes::Document:
    case MKBlockTypes::BlockQuote:
    case MKBlockTypes::ListItem: return true;
    case MKBlockTypes::List: return child == MKBlockTypes::ListItem;
    case MKBlockTypes::Table: return child == MKBlockTypes::TableHead || child == MKBlockTypes::TableBody;
    case MKBlockTypes::TableHead:
    case MKBlockTypes::TableBody: return child == MKBlockTypes::TableRow;
    case MKBlockTypes::TableRow: return child == MKBlockTypes::TableCell;
    // Leaves hold no blocks; putting one after them closes them in CreateChildBlock.
    default: return false;
    }
}

namespace {
MKBlockPtr MakeNode(MKBlockTypes type, MKBlock* parent)
{
    switch (type) {
    case MKBlockTypes::ATXHeading: return MKMakeShared<MKATXHeadingBlock>(parent, 0);
    case MKBlockTypes::BlockQuote: return MKMakeShared<MKBlockQuote>(parent, 0);
    case MKBlockTypes::FencedCode: return MKMakeShared<MKFencedCodeBlock>(parent, 0);
    case MKBlockTypes::HTMLBlock: return MKMakeShared<MKHTMLBlock>(parent, 0);
    case MKBlockTypes::IndentedCode: return MKMakeShared<MKIndentedCodeBlock>(parent, 0);
    case MKBlockTypes::List: return MKMakeShared<MKListBlock>(parent, 0);
    case MKBlockTypes::ListItem: return MKMakeShared<MKListItemBlock>(parent, 0);
    case MKBlockTypes::Paragraph: return MKMakeShared<MKParagraphBlock>(parent, 0);
    case MKBlockTypes::SetextHeading: return MKMakeShared<MKSetextHeadingBlock>(parent, 0);
    case MKBlockTypes::Table: return MKMakeShared<MKTableBlock>(parent, 0);
    case MKBlockTypes::TableBody: return MKMakeShared<MKTableBodyBlock>(parent, 0);
    case MKBlockTypes::TableCell: return MKMakeShared<MKTableCellBlock>(parent, 0);
    case MKBlockTypes::TableHead: return MKMakeShared<MKTableHeadBlock>(parent, 0);
    case MKBlockTypes::TableRow: return MKMakeShared<MKTableRowBlock>(parent, 0);
    case MKBlockTypes::ThematicBreak: return MKMakeShared<MKThematicBreak>(parent, 0);
    default: return MKMakeShared<MKBlock>(type, parent, 0);
    }
}
} // namespace

MKBlock* MKParser::CreateChildBlock(MKBlock* container, const TextLine& line, MKBlockTypes type, qint64 offset)
{
    MKBlock* b = container;
    // Climbs to the first block that may hold the new one and closes those passed; a ">" met in a
    // paragraph closes it and goes to its parent. The climb ends at the document at the latest, as
    // it takes every type.
    while (!CanContain(b->Type, type)) {
        Close(b, &line);
        b = b->Parent().get();
        if (!b) throw MKException(QStringLiteral("Cannot find a container for %1.").arg(ToString(type)));
    }
    MKBlockPtr node = MakeNode(type, b);
    node->LineNumber = line.Number;
    node->Start = line.Start + mCurrentOffset + offset;
    b->Children.push_back(node);
    return node.get();
}

// ---------------------------------------------------------------- headings, fences, breaks

bool MKParser::IsATXHeader(Result& result) const
{
    result = Result();
    std::u32string_view C = mCurrentLine->Characters;
    const qint64 L = mCharsLastIndex;
    const qint64 n = mNextNWS;
    qint64 k = 0;
    while (n + k <= L && C[static_cast<size_t>(n + k)] == U'#') {
        ++k;
        // Seven "#" in a row are plain text.
        if (k > 6) return false;
    }
    if (k == 0) return false;
    qint64 length = k;
    // A "#" run that ends the line is an empty heading; otherwise a space or tab must follow, so
    // "#a" is text.
    if (n + k <= L) {
        if (!IsSpaceOrTab(C[static_cast<size_t>(n + k)])) return false;
        length = k + MatchWhitespaceCharacters(*mCurrentLine, n + k);
    }
    // The closing sequence: the last run of "#" (only spaces and tabs after it), after
    // a space or tab, or making up the whole heading text.
    qint64 s = -1;
    qint64 count = 0;
    qint64 e = L;
    while (e >= n + length && IsSpaceOrTab(C[static_cast<size_t>(e)])) --e;
    qint64 p = e;
    while (p >= n + length && C[static_cast<size_t>(p)] == U'#') --p;
    // In "## a ##  " e stops at 6 and p at 4, so the sequence starts at 5 and is 2 long. In "# a#"
    // p stops on the "a", and the "#" stays text.
    if (p < e && (p < n + length || IsSpaceOrTab(C[static_cast<size_t>(p)]))) {
        s = p + 1;
        count = e - p;
    }
    result.Level = k;
    result.Length = length;
    result.ClosingSequenceCount = count;
    result.ClosingSequenceStart = s;
    return true;
}

bool MKParser::IsSetextHeadingLine(Result& result) const
{
    result = Result();
    std::u32string_view C = mCurrentLine->Characters;
    const qint64 L = mCharsLastIndex;
    const qint64 n = mNextNWS;
    if (L < n) return false;
    const char32_t u = C[static_cast<size_t>(n)];
    if (u != U'=' && u != U'-') return false;
    bool gap = false;
    for (qint64 i = n + 1; i <= L; ++i) {
        const char32_t c = C[static_cast<size_t>(i)];
        if (c == u) {
            // Only spaces and tabs may follow the first gap: "== =" is no underline, while a
            // single "=" is one.
            if (gap) return false;
        } else if (IsSpaceOrTab(c)) {
            gap = true;
        } else {
            return false;
        }
    }
    result.Level = u == U'=' ? 1 : 2;
    return true;
}

MKBlock* MKParser::ConvertParagraphBlockToSetextHeading(MKBlock*& paragraph, const TextLine& underline)
{
    if (paragraph->Type == MKBlockTypes::Paragraph) static_cast<MKParagraphBlock*>(paragraph)->FlushLines();
    MKBlockPtr parent = paragraph->Parent();
    const qsizetype i = parent ? parent->IndexOfChild(paragraph) : -1;
    if (i < 0) throw MKException(QStringLiteral("Unable to convert paragraph block to setext heading."));
    auto heading = MKMakeShared<MKSetextHeadingBlock>(parent.get(), 0);
    heading->Characters = paragraph->Characters;   // shared
    heading->Start = paragraph->Start;
    heading->LineNumber = paragraph->LineNumber;
    heading->Finalise(&underline);
    // Finalising left no text for a heading, so the paragraph stays in the tree and the exception
    // tells the caller so.
    if (heading->Characters.empty()) {
        // The underline's text, after the container markers of its line, goes on the
        // paragraph.
        paragraph->Start = underline.Start;
        paragraph->AddLine(underline, &underline == mCurrentLine ? mCurrentOffset : 0, 0);
        throw MKEdgeCase();
    }
    // mCurrentBlock and mLastMatchedContainer still point to the paragraph until the line ends, so
    // it must outlive its place in the tree.
    mKeepAlive.push_back(parent->Children[static_cast<size_t>(i)]);
    parent->Children[static_cast<size_t>(i)] = heading;
    heading->SetParent(parent.get());
    paragraph = nullptr;
    return heading.get();
}

bool MKParser::IsCodeFenceOpening(char32_t fenceChar, Result& result) const
{
    result = Result();
    std::u32string_view C = mCurrentLine->Characters;
    const qint64 L = mCharsLastIndex;
    const qint64 n = mNextNWS;
    if (L < n + 2) return false;
    qint64 run = 1;
    qint64 i = n + 1;
    while (i <= L && C[static_cast<size_t>(i)] == fenceChar) {
        ++run;
        ++i;
    }
    if (run < 3) return false;
    // A backtick later on the line makes this inline code, as in "```a```"; fences of "~" have no
    // such rule.
    if (fenceChar == U'`') {
        for (qint64 j = i; j <= L; ++j)
            if (C[static_cast<size_t>(j)] == U'`') return false;
    }
    result.FenceLength = run;
    result.FenceChar = fenceChar;
    return true;
}

bool MKParser::IsClosingCodeFence(qint64 fenceLength) const
{
    std::u32string_view C = mCurrentLine->Characters;
    const qint64 L = mCharsLastIndex;
    const qint64 n = mNextNWS;
    if (L < n + fenceLength - 1 || n > L) return false;
    const char32_t c = C[static_cast<size_t>(n)];
    if (c != U'`' && c != U'~') return false;
    qint64 run = 1;
    qint64 i = n + 1;
    while (i <= L && C[static_cast<size_t>(i)] == c) {
        ++run;
        ++i;
    }
    // The closing run may be longer than the opening one but not shorter, and just spaces and tabs
    // may follow.
    if (run < fenceLength) return false;
    for (; i <= L; ++i)
        if (!IsSpaceOrTab(C[static_cast<size_t>(i)])) return false;
    return true;
}

bool MKParser::IsThematicBreak(std::u32string_view chars, qint64 start)
{
    qint64 count = 0;
    char32_t marker = 0;
    for (qint64 i = std::max<qint64>(start, 0); i < static_cast<qint64>(chars.size()); ++i) {
        const char32_t c = chars[static_cast<size_t>(i)];
        if (IsSpaceOrTab(c)) continue;
        if (marker == 0) {
            if (c != U'-' && c != U'_' && c != U'*') return false;
            marker = c;
        } else if (c != marker) {
            return false;
        }
        ++count;
    }
    // The spacing does not count, so "* * *" has 3 markers and passes, and "--" fails.
    return count >= 3;
}

bool MKParser::IsThematicBreakAt(const TextLine& line, qint64 start) const
{
    // Several markers on one line ("- - - - x") ask again from later positions; a failed
    // scan fails for every later start up to where it failed, so remember that place.
    const bool cacheable = &line == mCurrentLine;
    if (cacheable && start < mBreakKillPos) return false;
    std::u32string_view chars = line.Characters;
    const qint64 n = static_cast<qint64>(chars.size());
    qint64 count = 0;
    char32_t marker = 0;
    for (qint64 i = std::max<qint64>(start, 0); i < n; ++i) {
        const char32_t c = chars[static_cast<size_t>(i)];
        if (IsSpaceOrTab(c)) continue;
        if (marker == 0) {
            if (c != U'-' && c != U'_' && c != U'*') return false;
            marker = c;
        } else if (c != marker) {
            // In "- - - x" the scan from 0 stops at 6, so the tries from 2 and 4 fail without a
            // scan: they would see the same markers and meet the same "x".
            if (cacheable) mBreakKillPos = i;
            return false;
        }
        ++count;
    }
    if (count >= 3) return true;
    // Too few markers up to the end: a later start would find fewer still.
    if (cacheable) mBreakKillPos = n;
    return false;
}

// ---------------------------------------------------------------- list markers

bool MKParser::ParseListMarker(bool indented, const TextLine& line, qint64 position, bool interruptsParagraph,
                               std::shared_ptr<MKListData>& data) const
{
    data.reset();
    std::u32string_view C = line.Characters;
    const qint64 L = line.Length() - 1;
    const qint64 s = position;
    if (position > L || position < 0 || indented) return false;
    auto restBlank = [&](qint64 q) { return MatchWhitespaceCharacters(line, q) == L - q + 1 || q > L; };
    const char32_t c = C[static_cast<size_t>(position)];
    if (c == U'+' || c == U'\u2022' || ((c == U'*' || c == U'-') && !IsThematicBreakAt(line, position))) {
        const qint64 q = position + 1;
        // A marker needs a space, a tab or the line end behind it, so "-x" is text.
        if (q <= L && !IsSpaceOrTab(C[static_cast<size_t>(q)])) return false;
        // An empty item cannot break into a paragraph; a lone "*" there stays text.
        if (interruptsParagraph && restBlank(q)) return false;
        data = MKMakeShared<MKListData>();
        data->BulletCharacter = StringExtensions::FromCodePoint(c);
        data->StartNumber = 1;
        data->ListMarkerLocalPosition = s;
        data->ListMarkerAbsolutionPosition = line.Start + s;
        data->Length = 1;
        return true;
    }
    if (StringExtensions::IsDigit(c)) {
        qint64 d = s;
        qint64 number = 0;
        // Reads nine digits at most, so the number stays far below the limit of its type; a tenth
        // digit is then taken as the delimiter and refused.
        while (d <= std::min(L, s + 8) && StringExtensions::IsDigit(C[static_cast<size_t>(d)])) {
            number = number * 10 + (C[static_cast<size_t>(d)] - U'0');
            ++d;
        }
        if (d > L) return false;
        const char32_t delimiter = C[static_cast<size_t>(d)];
        if (delimiter != U'.' && delimiter != U')') return false;
        const qint64 q = d + 1;
        if (q <= L && !IsSpaceOrTab(C[static_cast<size_t>(q)])) return false;
        // Inside a paragraph just 1 may start an ordered list, so a line of prose beginning with
        // "1986." stays text.
        if (interruptsParagraph && (number != 1 || restBlank(q))) return false;
        data = MKMakeShared<MKListData>();
        data->ListType = MKListTypes::Ordered;
        data->StartNumber = number;
        data->ListMarkerLocalPosition = s;
        data->ListMarkerAbsolutionPosition = line.Start + s;
        data->ListDelimiter = delimiter == U'.' ? MKListDelimiters::Period : MKListDelimiters::Parenthesis;
        // The delimiter is counted, so "12." is 3 long.
        data->Length = d - s + 1;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- tables

bool MKParser::IsTableDelimiterRow(std::u32string_view chars, qint64 from,
                                   std::vector<MKTableColumnAlignments>& alignments)
{
    const qint64 n = static_cast<qint64>(chars.size());
    from = std::max<qint64>(from, 0);
    if (from >= n) return false;
    bool hyphen = false;
    for (qint64 i = from; i < n; ++i)
        if (chars[static_cast<size_t>(i)] == U'-') {
            hyphen = true;
            break;
        }
    if (!hyphen) return false;
    // parts as trimmed [begin, end) ranges
    std::vector<std::pair<qint64, qint64>> parts;
    qint64 partStart = from;
    auto addPart = [&](qint64 b, qint64 e) {
        while (b < e && IsSpaceOrTab(chars[static_cast<size_t>(b)])) ++b;
        while (e > b && IsSpaceOrTab(chars[static_cast<size_t>(e - 1)])) --e;
        parts.emplace_back(b, e);
    };
    for (qint64 i = from; i < n; ++i) {
        if (chars[static_cast<size_t>(i)] == U'|') {
            addPart(partStart, i);
            partStart = i + 1;
        }
    }
    addPart(partStart, n);
    size_t first = 0;
    size_t last = parts.size();
    // Outer pipes are optional: "| :-- | --: |" splits into four parts, of which the empty first
    // and last go, leaving Left and Right.
    if (last > first && parts[first].first == parts[first].second) ++first;
    if (last > first && parts[last - 1].first == parts[last - 1].second) --last;
    if (first >= last) return false;
    std::vector<MKTableColumnAlignments> out;
    out.reserve(last - first);
    for (size_t k = first; k < last; ++k) {
        qint64 b = parts[k].first;
        qint64 e = parts[k].second;
        // An empty part between two pipes spoils the row, as in "|--||--|".
        if (b == e) return false;
        const bool left = chars[static_cast<size_t>(b)] == U':';
        const bool right = chars[static_cast<size_t>(e - 1)] == U':';
        if (left) ++b;
        if (right && b < e) --e;
        for (qint64 i = b; i < e; ++i)
            if (chars[static_cast<size_t>(i)] != U'-') return false;
        out.push_back(left && right ? MKTableColumnAlignments::Center
                      : left        ? MKTableColumnAlignments::Left
                      : right       ? MKTableColumnAlignments::Right
                                    : MKTableColumnAlignments::None);
    }
    alignments = std::move(out);
    return true;
}

namespace {
// Splits a row into cells of character indexes: "\|" is a literal pipe (its backslash
// dropped), other pipes split, cells are trimmed of spaces and tabs, an empty first and
// last cell are dropped. at(i) gives the value of element i; the row ends at n or at a
// line ending (value 0). The indexes of all cells go into flat, each cell's
// [begin, end) range within it into cells.
struct RowCells {
    std::vector<qint64> Flat;
    std::vector<std::pair<size_t, size_t>> Cells;
};

template <typename At>
void SplitRow(qint64 from, qint64 n, At at, RowCells& row)
{
    row.Flat.clear();
    row.Cells.clear();
    if (n > from) row.Flat.reserve(static_cast<size_t>(n - from));
    size_t cellStart = 0;
    // Ends a cell at the current end of Flat, trimmed by narrowing its range; the spaces stay in
    // Flat unused.
    auto push = [&]() {
        size_t b = cellStart;
        size_t e = row.Flat.size();
        while (b < e && IsSpaceOrTab(at(row.Flat[b]))) ++b;
        while (e > b && IsSpaceOrTab(at(row.Flat[e - 1]))) --e;
        row.Cells.emplace_back(b, e);
        cellStart = row.Flat.size();
    };
    for (qint64 i = from; i < n; ++i) {
        const char32_t c = at(i);
        if (c == 0) break;
        // The backslash right before the pipe decides, whatever stands before it. In "a \| b | c"
        // the cells are "a | b" and "c".
        if (c == U'\\' && i + 1 < n && at(i + 1) == U'|') {
            row.Flat.push_back(i + 1);
            ++i;
        } else if (c == U'|') {
            push();
        } else {
            row.Flat.push_back(i);
        }
    }
    push();
    // Drops what the outer pipes produce: "| a |" gives an empty cell, "a" and an empty cell.
    // Empty cells further in stay, so the columns keep their places.
    if (!row.Cells.empty() && row.Cells.front().first == row.Cells.front().second) row.Cells.erase(row.Cells.begin());
    if (!row.Cells.empty() && row.Cells.back().first == row.Cells.back().second) row.Cells.pop_back();
}

std::vector<std::vector<qint64>> CellIndexes(const RowCells& row)
{
    std::vector<std::vector<qint64>> cells;
    cells.reserve(row.Cells.size());
    for (const auto& [b, e] : row.Cells)
        cells.emplace_back(row.Flat.begin() + static_cast<std::ptrdiff_t>(b),
                           row.Flat.begin() + static_cast<std::ptrdiff_t>(e));
    return cells;
}
} // namespace

std::vector<std::vector<qint64>> MKParser::ParseTableRowCells(std::u32string_view chars, qint64 from)
{
    RowCells row;
    SplitRow(std::max<qint64>(from, 0), static_cast<qint64>(chars.size()),
             [&](qint64 i) { return chars[static_cast<size_t>(i)]; }, row);
    return CellIndexes(row);
}

std::vector<std::vector<qint64>> MKParser::ParseTableRowCells(const MKCharacterArray& chars)
{
    RowCells row;
    SplitRow(0, chars.size(), [&](qint64 i) { return chars[i].Value; }, row);
    return CellIndexes(row);
}

bool MKParser::TryConvertParagraphToTable()
{
    auto* paragraph = static_cast<MKParagraphBlock*>(mContainer);
    // The header text has to be in Characters before it is split. If the conversion fails the
    // paragraph goes on with its lines flushed.
    paragraph->FlushLines();
    std::vector<MKTableColumnAlignments> alignments;
    if (!IsTableDelimiterRow(mCurrentLine->Characters, mCurrentOffset, alignments)) return false;
    qint64 lineEndings = 0;
    for (const MKCharacter& c : paragraph->Characters)
        if (c.IsLineEnding()) ++lineEndings;
    if (lineEndings > 1) return false;
    {
        const MKCharacterArray& chars = paragraph->Characters;
        RowCells row;
        SplitRow(0, chars.size(), [&](qint64 i) { return chars[i].Value; }, row);
        // A header with fewer cells than the delimiter row makes no table; one with more does, and
        // ConvertParagraphToTable leaves the extra cells out.
        if (row.Cells.size() < alignments.size()) return false;
    }
    MKTableBlock* table = ConvertParagraphToTable(paragraph, *mCurrentLine, alignments);
    if (!table) return false;
    // The paragraph has left the tree, so all three pointers move to the table. With the last two
    // equal, ProcessRemainderOfLine closes nothing.
    mContainer = mCurrentBlock = mLastMatchedContainer = table;
    return true;
}

void MKParser::AddCells(MKTableBlock* table, MKBlock* row, const std::vector<MKCharacterArray>& cells, bool header,
                        const TextLine& line)
{
    // Cells are made per column, missing ones empty: a row of 1 cell in a table of 3 columns takes
    // 2 from mTableFillerLeft. Once that is used up, rows may be shorter than ColumnCount.
    for (qint64 k = 0; k < table->ColumnCount; ++k) {
        const bool present = k < static_cast<qint64>(cells.size());
        if (!present) {
            // Filling short rows is bounded so that a very wide delimiter row cannot
            // multiply into rows x columns nodes.
            if (mTableFillerLeft <= 0) break;
            --mTableFillerLeft;
        }
        auto cell = MKMakeShared<MKTableCellBlock>(row, 0);
        cell->LineNumber = line.Number;
        cell->Start = line.Start;
        cell->IsHeader = header;
        cell->ColumnIndex = k;
        cell->Alignment = table->ColumnAlignments[static_cast<size_t>(k)];
        if (present) cell->Characters = cells[static_cast<size_t>(k)];
        row->Children.push_back(std::move(cell));
    }
}

MKTableBlock* MKParser::ConvertParagraphToTable(MKParagraphBlock* paragraph, const TextLine& delimiterLine,
                                                const std::vector<MKTableColumnAlignments>& alignments)
{
    MKBlockPtr parent = paragraph->Parent();
    const qsizetype i = parent ? parent->IndexOfChild(paragraph) : -1;
    if (i < 0) return nullptr;
    auto table = MKMakeShared<MKTableBlock>(parent.get(), 0);
    table->LineNumber = paragraph->LineNumber;
    table->Start = paragraph->Start;
    table->ColumnCount = static_cast<qint64>(alignments.size());
    table->ColumnAlignments = alignments;
    table->DelimiterLineNumber = delimiterLine.Number;

    auto head = MKMakeShared<MKTableHeadBlock>(table.get(), 0);
    head->LineNumber = paragraph->LineNumber;
    head->Start = paragraph->Start;
    table->Children.push_back(head);

    const MKCharacterArray& chars = paragraph->Characters;
    // A character knows its line, so the header row takes its number and start from its own text
    // and not from the delimiter line.
    const TextLine* headerLine = chars.empty() ? &delimiterLine : chars[0].Line;
    auto row = MKMakeShared<MKTableRowBlock>(head.get(), 0);
    row->LineNumber = headerLine->Number;
    row->Start = headerLine->Start;
    head->Children.push_back(row);
    std::vector<MKCharacterArray> cells;
    RowCells split;
    SplitRow(0, chars.size(), [&](qint64 k) { return chars[k].Value; }, split);
    for (const auto& [b, e] : split.Cells) {
        if (static_cast<qint64>(cells.size()) >= table->ColumnCount) break;
        MKCharacterArray::Vector v;
        v.reserve(e - b);
        // Copies the characters themselves, so they keep their source positions, and a dropped
        // backslash leaves a gap in them.
        for (size_t j = b; j < e; ++j) v.push_back(chars[split.Flat[j]]);
        cells.emplace_back(std::move(v));
    }
    AddCells(table.get(), row.get(), cells, true, *headerLine);

    auto body = MKMakeShared<MKTableBodyBlock>(table.get(), 0);
    body->LineNumber = delimiterLine.Number;
    body->Start = delimiterLine.Start;
    // The body is Children[1] behind the head, where AddTableDataRow looks for it; it is made even
    // when no rows follow.
    table->Children.push_back(body);

    mKeepAlive.push_back(parent->Children[static_cast<size_t>(i)]);
    parent->Children[static_cast<size_t>(i)] = table;
    table->SetParent(parent.get());
    return table.get();
}

void MKParser::AddTableDataRow(MKTableBlock* table, const TextLine& line, qint64 from)
{
    if (table->Children.size() < 2) return;
    MKBlock* body = table->Children[1].get();
    auto row = MKMakeShared<MKTableRowBlock>(body, 0);
    row->LineNumber = line.Number;
    row->Start = line.Start;
    body->Children.push_back(row);
    std::vector<MKCharacterArray> cells;
    RowCells split;
    std::u32string_view text = line.Characters;
    SplitRow(std::max<qint64>(from, 0), static_cast<qint64>(text.size()),
             [&](qint64 k) { return text[static_cast<size_t>(k)]; }, split);
    cells.reserve(split.Cells.size());
    for (const auto& [b, e] : split.Cells) {
        if (static_cast<qint64>(cells.size()) >= table->ColumnCount) break;
        MKCharacterArray::Vector v;
        v.reserve(e - b);
        for (size_t j = b; j < e; ++j) {
            const qint64 k = split.Flat[j];
            // k is the place in the line, so an escaped pipe points at the pipe itself and not at
            // its backslash.
            v.push_back(MKCharacter(text[static_cast<size_t>(k)], &line, k));
        }
        cells.emplace_back(std::move(v));
    }
    AddCells(table, row.get(), cells, false, line);
}

} // namespace DozevazaDed
