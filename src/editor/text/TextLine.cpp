/*
 * Keeps one line's styled runs, symbols, indentation state and rarely used extras. Highlight fills
 * the runs through BuildRuns, or through ParseLine when there is no definition; DropRuns frees
 * them and RecreateRuns builds them again while Context and symbols stay. Runs and placeholders
 * count from the start of the line, document offsets are made by adding Offset(). The part past a
 * length limit is one tail run, which AbsorbTailEdit can adjust in place. SaveState packs a line
 * without special features into a LineState, from which RestoreState fills a newly built line.
 */
#include "editor/text/TextLine.h"
#include <algorithm>
#include <limits>

namespace SyntaxArea {

namespace {
// Returned by reference for lines without extras, so reading placeholders allocates nothing.
const PlaceholderList kNoPlaceholders;

// Lines scanned without finding a symbol share one empty table.
const SymbolDictionaryPtr& NoSymbols()
{
    static const SymbolDictionaryPtr empty = std::make_shared<SymbolDictionary>();
    return empty;
}
} // namespace

TextLine::TextLine(qint64 offset, qint64 length, qint64 delimiterLength, qint64 tabWidth, qint64 indent,
                   qint64 isContinuedFromLine)
    : TextSegment(NoInit{})
{
    Width = 0;
    Visible = true;
    Folded = false;
    // Sets the range without calling LengthChanged.
    SetRangeDirect(offset, length);
    DelimiterLength = static_cast<qint32>(delimiterLength);
    SetTabWidth(tabWidth);
    SetIndent(indent);
    IsContinuedFromLine = isContinuedFromLine;
}

// Creates the block on first use. Code that only reads checks mExtras instead, so that plain lines
// stay small.
TextLine::Extras& TextLine::Extra()
{
    if (!mExtras)
        mExtras = std::make_unique<Extras>();
    return *mExtras;
}

const PlaceholderList& TextLine::Placeholders() const
{
    return mExtras ? mExtras->Placeholders : kNoPlaceholders;
}

bool TextLine::HasPlaceholders() const
{
    return mExtras && !mExtras->Placeholders.empty();
}

// Negative values throw, values too large for the 32-bit field are capped. Setting an indent also
// settles a pending NeedsIndentation.
void TextLine::SetIndent(qint64 indent)
{
    if (indent < 0)
        throw UnsupportedOperationException(QStringLiteral("Cannot set a line's indent to < 0."));
    mIndent = static_cast<qint32>(std::min<qint64>(indent, std::numeric_limits<qint32>::max()));
    NeedsIndentation = false;
}

void TextLine::SetTabWidth(qint64 n)
{
    // The limit of 1000 keeps the value within the 16-bit field. SaveState clamps its argument in
    // the same way before comparing.
    mTabWidth = static_cast<qint16>(std::clamp<qint64>(n, 0, 1000));
    // Measured widths may depend on the tab width, so all of them are discarded.
    for (const auto& w : mWords)
        w->Width = -1;
}

QString TextLine::TabChar() const
{
    return mTabWidth > 0 ? QString(mTabWidth, QLatin1Char(' ')) : QString();
}

void TextLine::AddWord(qint64 offset, qint64 length, qint64 type, Color color)
{
    // Lets ParseLine add the text before a separator without checking whether there is any, as
    // between two spaces.
    if (length == 0)
        return;
    mWords.push_back(std::make_shared<TextSegment>(offset, length, type, color, 0, false, false, false, false));
}

// From is the offset from which the line was not split or highlighted; RunStart is where the run
// holding that part begins, which may be earlier. Previous is the context the highlighting started
// from.
void TextLine::SetTail(qint64 from, qint64 runStart, bool highlighted, const HighlightContextPtr& previous)
{
    auto tail = std::make_unique<Tail>();
    tail->From = from;
    tail->RunStart = runStart;
    tail->Highlighted = highlighted;
    tail->Previous = previous;
    Extra().TailRun = std::move(tail);
}

// Takes over the insertion or removal of one character at a line-relative offset without a new
// parse. Text [100,900[ with a line end at 900 and an insertion at 500 becomes [100,901[ with the
// line end at 901. On false nothing has changed and the runs do not reflect the edit.
bool TextLine::AbsorbTailEdit(qint64 at, qint64 delta)
{
    const Tail* tail = mExtras ? mExtras->TailRun.get() : nullptr;
    if (!tail || (delta != 1 && delta != -1) || at < tail->From || mWords.empty())
        return false;
    // The tail run is the last text run; only a line-end run may follow it.
    size_t k = mWords.size() - 1;
    if (mWords[k]->Type == SegmentLineEnd && k > 0)
        --k;
    TextSegment& run = *mWords[k];
    // An insertion may sit right at the run's end, but a removal needs a character of the run at
    // that offset.
    if (run.Type != SegmentText || run.Offset() != tail->RunStart || at > run.EndOffset() ||
        (delta < 0 && at >= run.EndOffset()))
        return false;
    run.SetLength(run.Length() + delta);
    run.Width = -1;
    for (size_t i = k + 1; i < mWords.size(); ++i)
        mWords[i]->SetOffset(mWords[i]->Offset() + delta);
    // The line's total no longer holds once a run has changed.
    Width = 0;
    return true;
}

// Every space and tab becomes a run of its own, and CR LF becomes one. "ab  c" with CR LF gives
// text [0,2[, spaces at 2 and 3, text [4,5[ and a line end [5,7[.
void TextLine::ParseLine(const GapBuffer& buffer, Color textColor)
{
    ClearRuns();
    // A huge line is split only up to kMaxParsedLength; the rest up to the
    // line end is one text run (measured and drawn in pieces).
    const qint64 textLength = Length() - DelimiterLength;
    const bool cut = textLength > kMaxParsedLength;
    const Text s = buffer.GetText(Offset(), cut ? kMaxParsedLength : Length());
    const qint64 n = static_cast<qint64>(s.size());
    qint64 pos = 0;
    for (qint64 i = 0; i < n; ++i) {
        const char32_t c = s[static_cast<size_t>(i)];
        qint64 type;
        qint64 len = 1;
        if (c == U' ')
            type = SegmentSpace;
        else if (c == U'\t')
            type = SegmentTab;
        else if (c == LF)
            type = SegmentLineEnd;
        else if (c == CR) {
            type = SegmentLineEnd;
            if (i + 1 < n && s[static_cast<size_t>(i + 1)] == LF)
                len = 2;
        } else
            continue;
        AddWord(pos, i - pos, SegmentText, textColor);
        AddWord(i, len, type, textColor);
        // Steps over the LF of a CR LF pair, which would otherwise become a second line end.
        i += len - 1;
        pos = i + 1;
    }
    if (!cut) {
        if (pos < n)
            AddWord(pos, n - pos, SegmentText, textColor);
        return;
    }
    // Starts at the last separator read, so the run joins the end of the parsed part with the
    // unread rest. Spaces and tabs in that rest stay inside it.
    AddWord(pos, textLength - pos, SegmentText, textColor);
    AddWord(textLength, DelimiterLength, SegmentLineEnd, textColor);
    // From is n and RunStart is pos: edits before n still need a new parse, although the run may
    // begin earlier.
    SetTail(n, pos, false, nullptr);
}

HighlightContextPtr TextLine::Highlight(IHighlightDefinition* definition, const GapBuffer& buffer,
                                        const HighlightContextPtr& previousContext, Color textColor)
{
    // Only the plain tail of a huge line changed since it was highlighted
    // from the same context: runs, Context and symbols still hold.
    if (const Tail* tail = mExtras ? mExtras->TailRun.get() : nullptr;
        tail && tail->Highlighted && mHighlighted && definition && tail->Previous == previousContext &&
        tail->From == definition->HighlightLimit() && Length() > tail->From && !mWords.empty() &&
        mWords.back()->Offset() == tail->RunStart && mWords.back()->EndOffset() == Length())
        return Context;
    ClearRuns();
    if (mExtras)
        mExtras->Placeholders.clear();
    LineSymbols.reset();
    // Stays false for empty and plainly parsed lines, so DropRuns leaves those alone.
    mHighlighted = false;
    mRunsDropped = false;
    if (Length() == 0)
        return nullptr;
    if (!definition) {
        ParseLine(buffer, textColor);
        return nullptr;
    }
    // The context is also stored, so that the shortcut above can return it without any work.
    Context = BuildRuns(definition, buffer, previousContext, true);
    mHighlighted = true;
    return Context;
}

// Fills mWords from the definition. Old runs and placeholders must be gone before the call:
// Highlight clears both, and RecreateRuns only handles lines that had no placeholders when
// dropped.
HighlightContextPtr TextLine::BuildRuns(IHighlightDefinition* definition, const GapBuffer& buffer,
                                        const HighlightContextPtr& previousContext, bool scanSymbols)
{
    // A line past the definition's limit is read only up to the limit.
    const qint64 limit = definition->HighlightLimit();
    const bool cut = limit > 0 && Length() > limit;
    Text s;
    s.reserve(static_cast<size_t>(cut ? limit : Length()) + 1); // room for the CR: no second copy
    buffer.GetTextInto(Offset(), cut ? limit : Length(), s);
    const qint64 len = static_cast<qint64>(s.size());
    // The definition sees the text with one CR added at index len, and the CR is taken off again
    // before the symbol scan.
    s.push_back(CR);
    PlaceholderList placeholders;
    HighlightContextPtr context = definition->Highlight(s, mWords, placeholders, previousContext);
    s.pop_back();
    // Drop the segment made for the added CR; never keep anything past the line.
    while (!mWords.empty() && (!mWords.back() || mWords.back()->Offset() >= len))
        mWords.pop_back();
    // For a text of 2 units a run [0,3[ that includes the added CR is cut back to [0,2[.
    if (!mWords.empty() && mWords.back()->EndOffset() > len)
        mWords.back()->SetLength(len - mWords.back()->Offset());
    while (!placeholders.empty() && (!placeholders.back() || placeholders.back()->Offset() >= len))
        placeholders.pop_back();
    // Extras are created only when there is something to store.
    if (!placeholders.empty())
        Extra().Placeholders = std::move(placeholders);
    if (cut && Length() > len) {
        // With a limit of 1000 and a length of 1500 this is the run [1000,1500[, line end
        // included. It is therefore the last run, as the shortcut in Highlight expects.
        mWords.push_back(std::make_shared<TextSegment>(len, Length() - len, SegmentText, definition->PlainTextColor(),
                                                       Color(0xFF000000), false, false, false, false));
        SetTail(len, len, true, previousContext);
    }
    // RecreateRuns passes false, because the symbols survive DropRuns.
    if (scanSymbols) {
        LineSymbols = definition->ScanSymbols(s);
        if (LineSymbols && LineSymbols->isEmpty())
            LineSymbols = NoSymbols();
    }
    return context;
}

// Frees the runs of a highlighted line. Lines with placeholders are refused, since these come from
// the same pass as the runs and are still needed while the line is not drawn from them.
bool TextLine::DropRuns()
{
    if (!mHighlighted || mRunsDropped || mWords.empty() || HasPlaceholders())
        return false;
    SegmentList().swap(mWords); // the capacity goes too
    // The tail describes a run that no longer exists.
    if (mExtras)
        mExtras->TailRun.reset();
    mRunsDropped = true;
    return true;
}

// previousContext has to be the one Highlight was given, or the new runs may not match the Context
// and symbols kept from then. Without a definition, or for an empty line, the runs stay empty and
// the result is still true.
bool TextLine::RecreateRuns(IHighlightDefinition* definition, const GapBuffer& buffer,
                            const HighlightContextPtr& previousContext)
{
    if (!mRunsDropped)
        return false;
    mRunsDropped = false;
    ClearRuns(); // plain runs a measuring pass may have made meanwhile
    if (definition && Length() > 0)
        BuildRuns(definition, buffer, previousContext, false);
    return true;
}

TextLine::IndentInfo& TextLine::Info()
{
    Extras& e = Extra();
    if (!e.Indent)
        e.Indent = std::make_unique<IndentInfo>();
    return *e.Indent;
}

// Works out the state after the line from the state before it: first the block-start test, then
// the block-end test on its result. Each difference, ignoring case, raises mChangedIndentState,
// which stays set until ChangedIndentStateAndReset.
void TextLine::UpdateIndentationState(IHighlightDefinition* definition, const QString& stateIn, TextView lineText)
{
    // Most lines have no state and no block: they get no IndentInfo.
    IndentInfo scratch;
    IndentInfo* stored = mExtras ? mExtras->Indent.get() : nullptr;
    IndentInfo& info = stored ? *stored : scratch;
    // Must run before each return, as results in scratch are lost otherwise. A scratch with
    // nothing but default values is not stored, because the getters return the same defaults
    // without it.
    auto keep = [&] {
        if (!stored && (!info.StateIn.isEmpty() || !info.StateOut.isEmpty() || info.BlockIndent != 0 || info.StartRule
                        || info.EndRule))
            Info() = std::move(scratch);
    };
    if (info.StateIn.compare(stateIn, Qt::CaseInsensitive) != 0) {
        info.StateIn = stateIn;
        info.StateOut = stateIn;
        mChangedIndentState = true;
    }
    if (Length() == 0 || !definition) {
        info.BlockIndent = 0;
        mIsBlkStart = false;
        mIsBlkEnd = false;
        info.StartRule.reset();
        info.EndRule.reset();
        keep();
        return;
    }
    // Only the highlighted part of a very long line can open or close a block.
    const qint64 limit = definition->HighlightLimit();
    if (limit > 0 && qint64(lineText.size()) > limit)
        lineText = lineText.substr(0, size_t(limit));
    QString out;
    info.BlockIndent = definition->IsBlockStart(lineText, info.StateIn, out, info.StartRule);
    if (out.compare(info.StateOut, Qt::CaseInsensitive) != 0) {
        info.StateOut = out;
        mChangedIndentState = true;
    }
    // A copy, because the next call writes its result into out while reading the state passed in.
    const QString in = out;
    mIsBlkEnd = definition->IsBlockEnd(lineText, in, out, info.EndRule);
    if (out.compare(info.StateOut, Qt::CaseInsensitive) != 0) {
        info.StateOut = out;
        mChangedIndentState = true;
    }
    mIsBlkStart = info.BlockIndent != 0;
    keep();
}

// Hands out the change once: a second call returns false until the state changes again.
bool TextLine::ChangedIndentStateAndReset()
{
    const bool changed = mChangedIndentState;
    mChangedIndentState = false;
    return changed;
}

// These getters answer for a line without IndentInfo as an untouched one would: empty states, no
// indent, no rules.
QString TextLine::IndentationStateIn() const { return InfoIfAny() ? InfoIfAny()->StateIn : QString(); }
QString TextLine::IndentationStateOut() const { return InfoIfAny() ? InfoIfAny()->StateOut : QString(); }
qint64 TextLine::BlockIndentation() const { return InfoIfAny() ? InfoIfAny()->BlockIndent : 0; }
RegExPtr TextLine::BlockStartRule() const { return InfoIfAny() ? InfoIfAny()->StartRule : nullptr; }
RegExPtr TextLine::BlockEndRule() const { return InfoIfAny() ? InfoIfAny()->EndRule : nullptr; }

// A null rule accepts any block start; otherwise it must be the rule that matched this line.
bool TextLine::IsBlockStart(const RegExPtr& rule) const
{
    return mIsBlkStart && BlockIndentation() != 0 && (!rule || rule == BlockStartRule());
}

bool TextLine::IsBlockEnd(const RegExPtr& rule) const
{
    return mIsBlkEnd && (!rule || rule == BlockEndRule());
}

// Creates the object on demand and shares it, so the caller may hold it longer than the line does.
// SaveState looks at this through the use count.
TextLineAttributesPtr TextLine::GetAttributes()
{
    Extras& e = Extra();
    if (!e.Attributes)
        e.Attributes = std::make_shared<TextLineAttributes>();
    return e.Attributes;
}

void TextLine::SetAttributes(TextLineAttributesPtr attributes)
{
    Extra().Attributes = std::move(attributes);
}

QVariant TextLine::Icon()
{
    // Reads without creating attributes, unlike SetIcon.
    return mExtras && mExtras->Attributes ? mExtras->Attributes->Icon : QVariant();
}

void TextLine::SetIcon(const QVariant& icon)
{
    GetAttributes()->Icon = icon;
}

// Both lines share one attributes object afterwards, while the indentation data is copied. Runs,
// symbols and Context are not taken over.
void TextLine::AdoptLine(TextLine& other)
{
    Extra().Attributes = other.GetAttributes();
    if (const IndentInfo* info = other.InfoIfAny())
        Info() = *info;
    else
        mExtras->Indent.reset();
    mChangedIndentState = other.mChangedIndentState;
    mIsBlkStart = other.mIsBlkStart;
    mIsBlkEnd = other.mIsBlkEnd;
    IsContinuedFromLine = other.IsContinuedFromLine;
    InvalidateWords();
}

// Succeeds only when LineState can hold everything that matters; on false state is left untouched.
// Range, delimiter length and tab width are not stored, so whoever restores the line has to supply
// them.
bool TextLine::SaveState(LineState& state, qint64 tabWidth) const
{
    if (!mWords.empty() || !Visible || Folded || NeedsIndentation || IsContinuedFromLine >= 0 ||
        mTabWidth != std::clamp<qint64>(tabWidth, 0, 1000) || (LineSymbols && !LineSymbols->isEmpty()))
        return false;
    const IndentInfo* info = nullptr;
    if (mExtras) {
        // An attributes object nobody else holds and without an icon is as good as none.
        const TextLineAttributesPtr& a = mExtras->Attributes;
        // Attributes held elsewhere must keep their link to this line, so such a line cannot be
        // packed.
        if (!mExtras->Placeholders.empty() || mExtras->TailRun || (a && (a.use_count() > 1 || a->Icon.isValid())))
            return false;
        info = mExtras->Indent.get();
    }
    state = LineState();
    state.Flags = 0;
    auto flag = [&state](bool on, LineState::Flag f) {
        if (on)
            state.Flags |= f;
    };
    flag(mHighlighted, LineState::Highlighted);
    flag(mRunsDropped, LineState::RunsDropped);
    flag(mChangedIndentState, LineState::ChangedIndentState);
    flag(mIsBlkStart, LineState::BlockStart);
    flag(mIsBlkEnd, LineState::BlockEnd);
    // Tells an empty table from none at all; tables with entries were refused above.
    flag(LineSymbols != nullptr, LineState::EmptySymbols);
    flag(info != nullptr, LineState::HasBlockInfo);
    state.Context = Context;
    state.Indent = mIndent;
    if (info) {
        state.StateIn = info->StateIn;
        state.StateOut = info->StateOut;
        state.BlockIndent = info->BlockIndent;
        state.StartRule = info->StartRule;
        state.EndRule = info->EndRule;
    }
    return true;
}

// Expects a line as the constructor leaves it: visible, unfolded and without runs. If RunsDropped
// was set, RecreateRuns can build the runs afterwards.
void TextLine::RestoreState(const LineState& state)
{
    mHighlighted = state.Has(LineState::Highlighted);
    mRunsDropped = state.Has(LineState::RunsDropped);
    mChangedIndentState = state.Has(LineState::ChangedIndentState);
    mIsBlkStart = state.Has(LineState::BlockStart);
    mIsBlkEnd = state.Has(LineState::BlockEnd);
    LineSymbols = state.Has(LineState::EmptySymbols) ? NoSymbols() : nullptr;
    Context = state.Context;
    // Assigned directly, since the value already went through the checks of SetIndent.
    mIndent = state.Indent;
    if (state.Has(LineState::HasBlockInfo)) {
        IndentInfo& info = Info();
        info.StateIn = state.StateIn;
        info.StateOut = state.StateOut;
        info.BlockIndent = state.BlockIndent;
        info.StartRule = state.StartRule;
        info.EndRule = state.EndRule;
    } else if (mExtras) {
        mExtras->Indent.reset();
    }
}

// Run offsets become document offsets: a run at 4 in a line at 100 gives a selection at 104. A
// line whose runs are dropped adds nothing.
void TextLine::AppendHighlightedWords(std::vector<CharSelectionPtr>& selections, qint64 lineIndex) const
{
    for (const auto& w : mWords) {
        if (w->HasBackgroundColor)
            selections.push_back(std::make_shared<CharSelection>(Offset() + w->Offset(), w->Length(), lineIndex,
                                                                 lineIndex, w->BackgroundColor));
    }
}

// The offset counts from the start of the document. For a placeholder at 4 with length 5 in a line
// at 100, offsets 105 to 108 match, while 104 and 109 do not.
TextPlaceholderPtr TextLine::PlaceholderForOffset(qint64 offset) const
{
    for (const auto& p : Placeholders())
        if (p->InRange(offset - Offset()))
            return p;
    return nullptr;
}

// Relies on the list being in ascending order. A placeholder that starts exactly at the offset is
// passed over.
TextPlaceholderPtr TextLine::NextPlaceholderFromOffset(qint64 offset) const
{
    for (const auto& p : Placeholders())
        if (offset < Offset() + p->Offset())
            return p;
    return nullptr;
}

} // namespace SyntaxArea
