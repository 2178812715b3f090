/*
 * Turns the characters of one inline container into a tree of inline nodes. A single pass from
 * left to right collects plain text, makes code spans, raw HTML and soft breaks as they are met,
 * and pushes "[", "![", "*" and "_" runs on a delimiter stack. A "]" tries to complete a link or
 * image, settles the emphasis inside it and takes the nodes since its opener as children; the
 * remaining emphasis is settled after the pass. Until then the nodes hang in linked lists, which
 * are finally written to the Children arrays. The working storage is kept per thread and must be
 * empty when a container starts.
 */
#include "markdown/MKInlineScanner.h"
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include "markdown/CharacterReferences.h"
#include "markdown/MKLinkReferenceDefinition.h"

#include <optional>
#include <unordered_map>

namespace DozevazaDed {

MKDelimiterStackNode::MKDelimiterStackNode(const std::shared_ptr<MKInlineText>& textNode, const QString& delimiter)
    : Delimiter(delimiter), OriginalLength(delimiter.size()), mTextNodeRef(textNode) {}

// The entry holds only a weak reference, so it does not keep the text node alive; once the node is
// gone the length is 0. Unlike OriginalLength, this shrinks as characters are taken from the node.
qint64 MKDelimiterStackNode::CurrentLength() const {
    auto node = mTextNodeRef.lock();
    return node ? static_cast<qint64>(node->Characters.size()) : 0;
}

bool MKDelimiterStackNode::CanOpenLinkOrImage() const {
    return Delimiter == QLatin1String("[") || Delimiter == QLatin1String("![");
}

namespace MKInlineScanner {

namespace {

using namespace StringExtensions;

// While a container is parsed its inline nodes sit in doubly linked lists, so
// that emphasis and links can take a range of nodes in constant time; the
// Children arrays are filled once at the end.
struct Item {
    // Null for the parser's root item, which stands for the container itself. ProcessEmphasis uses
    // that to choose the parent of a new node.
    MKBlockPtr Node;
    MKBlock* MadeUnder = nullptr; // the parent the node was constructed with
    Item* Parent = nullptr;
    Item* Prev = nullptr;
    Item* Next = nullptr;
    Item* First = nullptr;
    Item* Last = nullptr;
};

// The item must not be in a list at this point: its sibling links are overwritten and its former
// neighbours are not told. Its own children are left as they are.
void AppendChild(Item* parent, Item* it) {
    it->Parent = parent;
    it->Prev = parent->Last;
    it->Next = nullptr;
    if (parent->Last)
        parent->Last->Next = it;
    else
        parent->First = it;
    parent->Last = it;
}

// The anchor must already be in a list, because its parent supplies the new item's parent and,
// when the anchor was last, gets a new Last.
void InsertAfter(Item* anchor, Item* it) {
    it->Parent = anchor->Parent;
    it->Prev = anchor;
    it->Next = anchor->Next;
    if (anchor->Next)
        anchor->Next->Prev = it;
    else
        anchor->Parent->Last = it;
    anchor->Next = it;
}

// Takes the item out of its siblings but leaves its own children attached. The parent must be set,
// as its First or Last changes when the item stood at an end.
void Unlink(Item* it) {
    Item* parent = it->Parent;
    if (it->Prev)
        it->Prev->Next = it->Next;
    else
        parent->First = it->Next;
    if (it->Next)
        it->Next->Prev = it->Prev;
    else
        parent->Last = it->Prev;
    it->Prev = it->Next = nullptr;
    it->Parent = nullptr;
}

// Moves the siblings from first to last (inclusive, first may be null for
// none) under holder, which must have no children yet.
void MoveRange(Item* first, Item* last, Item* holder) {
    if (!first)
        return;
    Item* parent = first->Parent;
    // The neighbours outside the range are joined to each other first, while first->Prev and
    // last->Next still lead to them; the cuts below lose those links.
    if (first->Prev)
        first->Prev->Next = last->Next;
    else
        parent->First = last->Next;
    if (last->Next)
        last->Next->Prev = first->Prev;
    else
        parent->Last = first->Prev;
    first->Prev = nullptr;
    last->Next = nullptr;
    holder->First = first;
    holder->Last = last;
    // Unlink and InsertAfter read Parent to repair First and Last, so a moved item that still
    // named its old parent would corrupt that parent's list later.
    for (Item* x = first; x; x = x->Next)
        x->Parent = holder;
}

// The parser's own form of a delimiter stack entry (MKDelimiterStackNode
// without the strings and weak references), linked so that entries leave the
// stack in constant time.
struct Entry {   // 48 bytes: there may be one per two characters
    Item* Text = nullptr;     // the item of the text node holding the delimiter
    qint64 OriginalLength = 0;
    // How many characters emphasis has taken from this run as a closer. They are removed from the
    // back of the text node although the front ones are meant, so this offset is needed to find
    // the true source position.
    qint64 PoppedCharacters = 0;
    // Neighbours in the stack as indices into the entry array, -1 at either end. An index is used
    // and not a pointer because the order of indices is also the order in the text.
    qint64 PrevEntry = -1;
    qint64 NextEntry = -1;
    qint16 MaxLinkDepthAbove = 0; // bracket entries: deepest link nesting after them (at most kMaxLinkNesting + 1)
    char16_t Kind = 0;        // '*', '_', '[' or '!' (for "![")
    bool CanOpen = false;
    bool CanClose = false;
    bool Ignore = false;
    // The characters still left in the run. OriginalLength keeps the length as scanned, which the
    // rule of 3 needs.
    qint64 Length() const { return static_cast<qint64>(Text->Node->Characters.size()); }
};
// On 64-bit platforms a pointer, four 64-bit integers, two 16-bit fields and three flags take 47
// bytes, padded to 48. Another field would enlarge every entry.
static_assert(sizeof(void*) != 8 || sizeof(Entry) == 48);

struct RunInfo {
    qint64 Length = 1;
    bool CanOpen = false;
    bool CanClose = false;
};

// Measures the run that begins at start, which the caller has checked to be a delimiter, and
// decides from the characters on both sides whether it can open or close emphasis. start must be
// the run's first character, otherwise the character before it is the delimiter itself.
RunInfo MeasureRun(const MKCharacterArray& chars, qint64 start, char32_t delimiter) {
    RunInfo run;
    const qint64 last = chars.LastIndex();
    qint64 i = start + 1;
    while (i <= last && chars[i].Value == delimiter) {
        ++run.Length;
        ++i;
    }
    // The start and the end of the container count as whitespace, so a run at the very beginning
    // can open and one at the very end can close.
    const bool beforeWhite = start == 0 || IsMarkdownWhitespace(chars[start - 1], true);
    const bool beforePunct = start != 0 && IsPunctuation(chars[start - 1]);
    const bool afterWhite = i > last || IsMarkdownWhitespace(chars[i], true);
    const bool afterPunct = i <= last && IsPunctuation(chars[i]);
    const bool left = !afterWhite && (!afterPunct || beforeWhite || beforePunct);
    const bool right = !beforeWhite && (!beforePunct || afterWhite || afterPunct);
    if (delimiter == U'*') {
        run.CanOpen = left;
        run.CanClose = right;
    } else {
        // An underscore inside a word neither opens nor closes: in "a_b" the run touches text on
        // both sides and no punctuation, so both results are false, while "a*b" gives true for
        // both.
        run.CanOpen = left && (!right || beforePunct);
        run.CanClose = right && (!left || afterPunct);
    }
    return run;
}

// A growing array in fixed-size chunks: elements never move, and growing it
// never holds the old and the new storage at once (a paragraph of a million
// delimiter runs would otherwise need twice their memory while the vector grows).
template <typename T>
class ChunkedArray {
public:
    // A chunk holds 4096 elements; the high bits of an index pick the chunk and the low 12 bits
    // the slot. Element 5000 is slot 904 of chunk 1.
    static constexpr size_t kShift = 12;
    static constexpr size_t kChunk = size_t(1) << kShift;
    T& operator[](size_t i) { return mChunks[i >> kShift][i & (kChunk - 1)]; }
    const T& operator[](size_t i) const { return mChunks[i >> kShift][i & (kChunk - 1)]; }
    size_t size() const { return mSize; }
    void push_back(T value) {
        // After clear() the old chunks are filled again before a new one is allocated, since the
        // test compares with the room already there.
        if (mSize == mChunks.size() * kChunk)
            mChunks.push_back(std::make_unique<T[]>(kChunk));
        (*this)[mSize++] = std::move(value);
    }
    // Old values stay in their slots until push_back overwrites them, so slots at or beyond size()
    // must not be read.
    void clear() { mSize = 0; }
    // Keeps the storage of at most chunks chunks.
    void Trim(size_t chunks) {
        // The size is not adjusted here, so the array has to be cleared before it is trimmed, as
        // Scratch::Reset does.
        if (mChunks.size() > chunks)
            mChunks.resize(chunks);
    }

private:
    std::vector<std::unique_ptr<T[]>> mChunks;
    size_t mSize = 0;
};

// Storage kept between containers so that each one does not allocate it
// anew. Items are handed out from fixed-size chunks, so they never move.
struct Scratch {
    static constexpr size_t kChunk = 256;
    std::vector<std::unique_ptr<Item[]>> Chunks;
    size_t Used = 0;
    ChunkedArray<Entry> Entries;
    std::vector<qint64> Brackets;
    std::vector<qint64> BacktickRuns; // run length -> start of the last such run, -1 for none
    bool Busy = false;

    // The item comes back with all links null, which the list functions rely on; Reset restores
    // that state for the items that were used. The pointer stays valid until Reset even when more
    // chunks are added.
    Item* NewItem() {
        if (Used == Chunks.size() * kChunk)
            Chunks.push_back(std::make_unique<Item[]>(kChunk));
        Item* it = &Chunks[Used / kChunk][Used % kChunk];
        ++Used;
        return it;
    }
    // Must run between two containers. Items left over would keep their nodes alive and carry
    // stale links into the next tree, and the entry, bracket and backtick arrays are indexed from
    // zero by each parser.
    void Reset() {
        for (size_t i = 0; i < Used; ++i) {
            Item& it = Chunks[i / kChunk][i % kChunk];
            it = Item();
        }
        Used = 0;
        Entries.clear();
        Brackets.clear();
        BacktickRuns.clear();
        // Do not hold on to the storage of an exceptionally large container.
        const bool huge = Chunks.size() > 1024;
        // Sixteen chunks are 4096 items, enough to serve ordinary containers without allocating.
        // The test for a huge container is made before this line because it looks at the number of
        // chunks, 1024 of them being 262144 items.
        if (Chunks.size() > 16)
            Chunks.resize(16);
        Entries.Trim(1);
#if defined(__GLIBC__)
        // The pages of a huge container's items go back to the system (the heap
        // would keep them, and the container is written next). A trim walks the
        // whole heap, so only containers whose own work dwarfs it pay for one.
        if (huge)
            malloc_trim(0);
#endif
        // clear() keeps a vector's capacity, and one very long backtick run can make this one
        // large, as it is indexed by run length. Swapping with an empty vector releases the
        // storage.
        if (BacktickRuns.capacity() > 4096)
            std::vector<qint64>().swap(BacktickRuns);
    }
};

// Being per thread, it needs no lock when containers are parsed on several threads.
thread_local Scratch tScratch;

// Parses one container in one call of Run. The scratch must be empty at the start and outlive the
// parser, which holds references to its arrays; the positions, memos and cached document below are
// valid for this container alone.
class Parser {
public:
    explicit Parser(MKBlock& container, Scratch& scratch)
        : mContainer(container), mChars(container.Characters), mLast(mChars.LastIndex()),
          mScratch(scratch), mEntries(scratch.Entries), mBrackets(scratch.Brackets),
          mLastBacktickRun(scratch.BacktickRuns) {}
    void Run();

private:
    // Text runs.
    void TakeAsText(qint64 p);
    Item* FinaliseBuffer();
    Item* NewItem(MKBlockPtr node, MKBlock* madeUnder) {
        Item* it = mScratch.NewItem();
        it->Node = std::move(node);
        it->MadeUnder = madeUnder;
        return it;
    }
    // Delimiter stack.
    qint64 PushEntry(Entry e);
    void UnlinkEntry(qint64 index);
    void ProcessEmphasis(Item* container, qint64 stackBottom);
    // Links.
    bool LookForLinkOrImage(qint64& position);
    void RemoveTopBracket(int depthBelow);
    std::optional<MKInlineLinkData> ScanForLink(qint64 openerPos, qint64 closerPos, bool isImage);
    MKCharacterArray LinkText(qint64 from, qint64 to) const;
    QString LinkTextLabel(qint64 from, qint64 to) const;
    std::optional<MKInlineLinkData> InlineLinkData(const MKCharacter& opener, const MKCharacter& closer,
                                                   qint64 textFrom, qint64 textTo, qint64 start, bool isImage);
    QString ScanInlineLinkDestination(qint64& position) const;
    QString ScanInlineLinkTitle(qint64& position);
    // A full reference; isLabel tells whether a link label follows at all (without one
    // the link text may still be a shortcut reference).
    std::optional<MKInlineLinkData> FullReferenceLinkData(qint64 textFrom, qint64 textTo, qint64 labelOpener,
                                                          bool isImage, const MKCharacter& opener,
                                                          const MKCharacter& closer, bool& isLabel);
    MKInlineLinkData CreateReferenceLinkData(const std::shared_ptr<MKLinkReferenceDefinition>& def,
                                             const MKCharacterArray& linkText, qint64 endPosition, bool isImage,
                                             const MKCharacter& opener, const MKCharacter& closer,
                                             MKLinkTypes linkType) const;
    std::shared_ptr<MKLinkReferenceDefinition> FindReference(const QString& label);
    // Code spans.
    std::shared_ptr<MKCodeSpan> Backticks(qint64 start);
    void Materialise();

    MKBlock& mContainer;
    MKCharacterArray mChars;
    qint64 mLast;
    Scratch& mScratch;
    // The text node being collected, or null when no text is open. It joins the tree only in
    // FinaliseBuffer, so any other node must be appended after that call to keep the order of the
    // text.
    std::shared_ptr<MKInlineText> mPending;
    Item mRoot;
    ChunkedArray<Entry>& mEntries;
    // First and last entry still on the stack, -1 when it is empty. Entries that have left it stay
    // in the array, so mTail need not be the last index.
    qint64 mHead = -1;
    qint64 mTail = -1;
    std::vector<qint64>& mBrackets; // bracket entries, the innermost last
    qint64 mLastLinkOpener = -1;    // "[" entries below this one are inactive
    MKInlineHTMLScanMemo mHtmlMemo;
    // The first unescaped title delimiter at or after From (-1: none), per kind.
    struct TitleScan {
        qint64 From = -1;
        qint64 At = -1;
    };
    // Indexed by the kind chosen in ScanInlineLinkTitle: 0 for the double quote, 1 for the single
    // quote, 2 for the closing parenthesis.
    TitleScan mTitleScans[3];
    // Differs from -1, which is a finished search that found no delimiter at all.
    static constexpr qint64 kNotLooked = -2;
    qint64 mLastTitleCloser[3] = {kNotLooked, kNotLooked, kNotLooked};
    bool mBackticksScanned = false;
    std::vector<qint64>& mLastBacktickRun; // run length -> start of the last such run, -1 for none
    std::shared_ptr<MKDocument> mDocument;
    // Kept apart from mDocument so that a container without a document is asked once and not at
    // every bracket.
    bool mDocumentLooked = false;
};

// Adds position p to the open text node, or opens one there. Only the end position moves, so the
// positions must be handed over in order and without gaps. End positions are inclusive.
void Parser::TakeAsText(qint64 p) {
    if (mPending) {
        mPending->EndPosition = mContainer.Start + p;
        return;
    }
    const MKCharacter& c = mChars[p];
    mPending = MKMakeShared<MKInlineText>(&mContainer);
    mPending->LineNumber = c.Line ? c.Line->Number : 1;
    mPending->Start = c.AbsolutePosition();
    // The index in mChars. For a bracket this is how LookForLinkOrImage finds the opener again
    // when its "]" arrives.
    mPending->ParentStart = p;
    mPending->LocalStart = c.LocalPosition;
    mPending->EndPosition = mContainer.Start + p;
}

// Requires an open text node. The returned item is what a delimiter entry points to, so a
// delimiter always gets a text node of its own: if it never finds a partner, it is already plain
// text in the right place.
Item* Parser::FinaliseBuffer() {
    mPending->Finalise(nullptr);
    Item* it = NewItem(std::move(mPending), &mContainer);
    mPending.reset();
    AppendChild(&mRoot, it);
    return it;
}

// The index is never reused within a container, so a greater index means later in the text.
// ProcessEmphasis and the check for inactive brackets compare indices on that basis, even with
// entries that have since left the stack.
qint64 Parser::PushEntry(Entry e) {
    const qint64 index = static_cast<qint64>(mEntries.size());
    e.PrevEntry = mTail;
    e.NextEntry = -1;
    mEntries.push_back(std::move(e));
    if (mTail >= 0)
        mEntries[static_cast<size_t>(mTail)].NextEntry = index;
    else
        mHead = index;
    mTail = index;
    return index;
}

// Joins the neighbours and leaves the entry's own links untouched. Its slot stays in place, so the
// indices of other entries do not shift.
void Parser::UnlinkEntry(qint64 index) {
    Entry& e = mEntries[static_cast<size_t>(index)];
    if (e.PrevEntry >= 0)
        mEntries[static_cast<size_t>(e.PrevEntry)].NextEntry = e.NextEntry;
    else
        mHead = e.NextEntry;
    if (e.NextEntry >= 0)
        mEntries[static_cast<size_t>(e.NextEntry)].PrevEntry = e.PrevEntry;
    else
        mTail = e.PrevEntry;
    e.Ignore = true;
}

// Pairs the "*" and "_" runs above stackBottom. Closers go left to right;
// each looks down for the nearest opener of its kind. The lowest entry a
// search may reach is remembered per kind of closer (delimiter, whether it
// can open, length mod 3), so unmatched closers never rescan the stack.
void Parser::ProcessEmphasis(Item* container, qint64 stackBottom) {
    // Until a search fails, the limit for every kind of closer is the stack bottom. Limits last
    // for one call, because each call works on its own part of the stack.
    qint64 openersBottom[2][2][3];
    for (auto& a : openersBottom)
        for (auto& b : a)
            for (qint64& c : b)
                c = stackBottom;

    qint64 closerIndex = stackBottom < 0 ? mHead : mEntries[static_cast<size_t>(stackBottom)].NextEntry;
    while (closerIndex >= 0) {
        Entry& closer = mEntries[static_cast<size_t>(closerIndex)];
        // Brackets share the stack with the emphasis runs and are stepped over here, as are runs
        // that can only open.
        if ((closer.Kind != U'*' && closer.Kind != U'_') || !closer.CanClose) {
            closerIndex = closer.NextEntry;
            continue;
        }
        const int di = closer.Kind == U'*' ? 0 : 1;
        const int oi = closer.CanOpen ? 1 : 0;
        const int li = static_cast<int>(closer.OriginalLength % 3);
        const qint64 floor = std::max(stackBottom, openersBottom[di][oi][li]);

        qint64 openerIndex = -1;
        // The limit itself is excluded. Since it is never below -1, the end of the list stops the
        // loop too.
        for (qint64 k = closer.PrevEntry; k > floor; k = mEntries[static_cast<size_t>(k)].PrevEntry) {
            const Entry& o = mEntries[static_cast<size_t>(k)];
            if (!o.CanOpen || o.Kind != closer.Kind)
                continue;
            // If either run can both open and close, their original lengths may not add up to a
            // multiple of 3 unless both are multiples of 3. In "*a**b*" the "**" cannot close the
            // first "*", as 1 + 2 is 3, so the last "*" pairs with the first and "**" stays text.
            const bool both = (o.CanOpen && o.CanClose) || (closer.CanOpen && closer.CanClose);
            if (both && (o.OriginalLength + closer.OriginalLength) % 3 == 0 &&
                !(o.OriginalLength % 3 == 0 && closer.OriginalLength % 3 == 0))
                continue; // rule of 3
            openerIndex = k;
            break;
        }

        if (openerIndex < 0) {
            // Nothing at or below the closer's predecessor suits this kind of closer, so later
            // closers of the same kind look only at entries added after it.
            openersBottom[di][oi][li] = std::max<qint64>(closer.PrevEntry, stackBottom);
            const qint64 next = closer.NextEntry;
            // A run that cannot open either has no further use. One that can open stays, since a
            // later closer may still pair with it.
            if (!closer.CanOpen)
                UnlinkEntry(closerIndex);
            closerIndex = next;
            continue;
        }

        Entry& opener = mEntries[static_cast<size_t>(openerIndex)];
        // Uses the lengths that are left. "***a***" first gives a strong node from two characters
        // on each side, then the loop returns to the same closer and wraps that node in an
        // emphasis node with the remaining one.
        const bool strong = closer.Length() >= 2 && opener.Length() >= 2;
        MKBlock* parentNode = container->Node ? container->Node.get() : &mContainer;
        const qint64 start = opener.Text->Node->Start;
        std::shared_ptr<MKAbstractEmphasis> node;
        if (strong)
            node = MKMakeShared<MKStrongEmphasis>(parentNode, start);
        else
            node = MKMakeShared<MKEmphasis>(parentNode, start);
        node->Delimiter = StringExtensions::FromCodePoint(opener.Kind);
        node->DelimiterLength = opener.Length();

        Item* e = NewItem(node, parentNode);
        // When the two delimiter texts are neighbours there is nothing between them, and the range
        // would run backwards from the closer to the opener. The new node then has no children.
        if (opener.Text->Next != closer.Text)
            MoveRange(opener.Text->Next, closer.Text->Prev, e);
        InsertAfter(opener.Text, e);

        // Entries between the pair can no longer take part.
        if (opener.NextEntry != closerIndex) {
            for (qint64 k = opener.NextEntry; k != closerIndex; k = mEntries[static_cast<size_t>(k)].NextEntry)
                mEntries[static_cast<size_t>(k)].Ignore = true;
            // Closing the gap drops the runs between the pair from the stack in one step, so
            // emphasis cannot cross the new node. Their text nodes have moved into it and stay as
            // plain text.
            opener.NextEntry = closerIndex;
            closer.PrevEntry = openerIndex;
        }

        const int used = strong ? 2 : 1;
        MKCharacterArray& oc = opener.Text->Node->Characters;
        MKCharacter openChar;
        // The opener gives up its characters nearest to the content, so they come off the back.
        // After the loop openChar is the leftmost one taken: for a strong node from "***" it is
        // the second asterisk.
        for (int i = 0; i < used; ++i) {
            openChar = oc.back();
            oc.pop_back();
        }
        node->OpeningDelimiterLineNumber = openChar.Line ? openChar.Line->Number : 1;
        node->OpeningDelimiterAbsoluteStart = openChar.AbsolutePosition();
        node->OpeningDelimiterLocalStart = openChar.LocalPosition;

        MKCharacterArray& cc = closer.Text->Node->Characters;
        const MKCharacter closeChar = cc.front();
        for (int i = 0; i < used; ++i)
            cc.pop_back();
        node->ClosingDelimiterLineNumber = closeChar.Line ? closeChar.Line->Number : 1;
        // Characters leave the closer's node from the back, so its front always shows the run's
        // first position. For a run starting at 1, two characters go to the first pair at offset 0
        // and the next pair starts at 1 + 2 = 3.
        node->ClosingDelimiterAbsoluteStart = closeChar.AbsolutePosition() + closer.PoppedCharacters;
        node->ClosingDelimiterLocalStart = closeChar.LocalPosition + closer.PoppedCharacters;
        closer.PoppedCharacters += used;

        // A run that is used up leaves both the tree and the stack. One with characters left keeps
        // them as text after this node's opening side and can still pair with a later closer.
        if (oc.empty()) {
            Unlink(opener.Text);
            UnlinkEntry(openerIndex);
        }
        // While characters remain, closerIndex is not advanced, and the next turn looks for
        // another opener for the same run.
        if (cc.empty()) {
            Unlink(closer.Text);
            const qint64 next = closer.NextEntry;
            UnlinkEntry(closerIndex);
            closerIndex = next;
        }
    }

    // Every entry above the stack bottom leaves the stack.
    for (qint64 k = stackBottom < 0 ? mHead : mEntries[static_cast<size_t>(stackBottom)].NextEntry; k >= 0;
         k = mEntries[static_cast<size_t>(k)].NextEntry)
        mEntries[static_cast<size_t>(k)].Ignore = true;
    // The bottom entry itself survives: it is the bracket of the link being made, and the caller
    // removes it afterwards.
    if (stackBottom < 0) {
        mHead = mTail = -1;
    } else {
        mEntries[static_cast<size_t>(stackBottom)].NextEntry = -1;
        mTail = stackBottom;
    }
}

// Returns null both when the container has no document and when the document knows no such label,
// so callers need one test.
std::shared_ptr<MKLinkReferenceDefinition> Parser::FindReference(const QString& label) {
    if (!mDocumentLooked) {
        mDocument = mContainer.Document();
        mDocumentLooked = true;
    }
    return mDocument ? mDocument->FindReference(label) : nullptr;
}

// The link text: the characters between the brackets except unescaped "["
// and "]".
MKCharacterArray Parser::LinkText(qint64 from, qint64 to) const {
    MKCharacterArray text;
    if (to >= from)
        text.reserve(to - from + 1);
    // An odd number of backslashes directly before a bracket escapes it; after two, the bracket
    // counts as unescaped, since the backslashes escape each other. Counting on the way forward
    // saves looking back at each bracket.
    qint64 backslashes = 0;
    for (qint64 i = from; i <= to; ++i) {
        const MKCharacter& c = mChars[i];
        const bool escaped = backslashes % 2 == 1;
        backslashes = c.Value == U'\\' ? backslashes + 1 : 0;
        if ((c.Value == U'[' || c.Value == U']') && !escaped)
            continue;
        text.push_back(c);
    }
    return text;
}

// The link text as a link label, or an empty string when it is none: a label
// holds no unescaped "[" or "]".
QString Parser::LinkTextLabel(qint64 from, qint64 to) const {
    std::u32string s;
    qint64 backslashes = 0;
    for (qint64 i = from; i <= to; ++i) {
        const MKCharacter& c = mChars[i];
        const bool escaped = backslashes % 2 == 1;
        backslashes = c.Value == U'\\' ? backslashes + 1 : 0;
        if ((c.Value == U'[' || c.Value == U']') && !escaped)
            return QString();
        // A line ending has the value 0 and becomes a line feed here, so that words on two lines
        // stay apart in the label.
        s.push_back(c.IsLineEnding() ? U'\n' : c.Value);
    }
    return FromCodePoints(s);
}

// Combines the definition's destination and title with the text of this use. def must not be null.
// The label holds the link text for all three reference types, also for a full reference that was
// looked up under another label.
MKInlineLinkData Parser::CreateReferenceLinkData(const std::shared_ptr<MKLinkReferenceDefinition>& def,
                                                 const MKCharacterArray& linkText, qint64 endPosition, bool isImage,
                                                 const MKCharacter& opener, const MKCharacter& closer,
                                                 MKLinkTypes linkType) const {
    MKInlineLinkData data(isImage, linkType);
    data.EndPosition = endPosition;
    auto label = MKMakeShared<MKLinkLabel>();
    label->Length = linkText.size();
    label->Value = ToString(linkText);
    label->Characters = linkText;
    data.Destination = def->LinkDestination;
    data.Label = label;
    data.Title = def->LinkTitle;
    data.Characters = linkText;
    data.OpenerCharacter = opener;
    data.CloserCharacter = closer;
    return data;
}

// Decides what the brackets at openerPos and closerPos form, judging by the character after the
// "]": an inline link, a full, collapsed or shortcut reference, or nothing. In the result
// EndPosition is the last character that belongs to the link, so a shortcut ends on its "]".
std::optional<MKInlineLinkData> Parser::ScanForLink(qint64 openerPos, qint64 closerPos, bool isImage) {
    const qint64 textFrom = openerPos + (isImage ? 2 : 1);
    if (mLast < textFrom)
        return std::nullopt;
    const MKCharacter& opener = mChars[openerPos];
    const MKCharacter& closer = mChars[closerPos];
    const qint64 textTo = closerPos - 1;
    const qint64 p = closerPos + 1;

    // Only a text short enough to be a label is looked up; building longer
    // ones for nothing would make nested brackets quadratic. The lookup is made
    // only where its result counts (an inline link that parses needs none).
    std::shared_ptr<MKLinkReferenceDefinition> def;
    bool looked = false;
    auto lookup = [&]() -> bool {
        // The outcome is kept, including a failed one, because several of the branches below may
        // ask for it.
        if (!looked) {
            looked = true;
            if (textTo >= textFrom && textTo - textFrom < kMaxLinkLabelLength) {
                const QString label = LinkTextLabel(textFrom, textTo);
                if (!label.isEmpty())
                    def = FindReference(label);
            }
        }
        return def != nullptr;
    };
    auto reference = [&](qint64 end, MKLinkTypes type) {
        return CreateReferenceLinkData(def, LinkText(textFrom, textTo), end, isImage, opener, closer, type);
    };

    const bool parenNext = p <= mLast && mChars[p].Value == U'(';
    // With no "(" or "[" after it, the text can only be a shortcut. A "[" on the last index counts
    // as nothing following, and testing mLast <= p first also keeps the read inside the array.
    if (!parenNext && (mLast <= p || mChars[p].Value != U'[') && lookup())
        return reference(closerPos, MKLinkTypes::ShortcutReference);
    // In "[a][]" the closer is at 2 and the link ends at 4. If the text has no definition, the
    // empty label goes on to FullReferenceLinkData, which finds it blank and makes no link.
    if (p + 1 <= mLast && mChars[p].Value == U'[' && mChars[p + 1].Value == U']' && lookup())
        return reference(closerPos + 2, MKLinkTypes::CollapsedReference);
    if (mLast < p)
        return std::nullopt;
    if (parenNext) {
        auto data = InlineLinkData(opener, closer, textFrom, textTo, p, isImage);
        // A "(" that does not lead to a valid inline link is ordinary text, so "[a](b c)" can
        // still be a shortcut reference to "a", followed by that text.
        if (!data && lookup())
            return reference(closerPos, MKLinkTypes::ShortcutReference);
        return data;
    }
    if (mChars[p].Value == U'[') {
        bool isLabel = true;
        auto data = FullReferenceLinkData(textFrom, textTo, p, isImage, opener, closer, isLabel);
        // The shortcut is tried only if what follows is not a label at all. In "[a][b]" with no
        // definition for "b", "[a]" is left as text, and "[b]" gets its own turn at its "]".
        if (!data && !isLabel && lookup())
            return reference(closerPos, MKLinkTypes::ShortcutReference);
        return data;
    }
    return std::nullopt;
}

// start is the index of the "(". In `[a](b "c")` it is 3: the destination ends at 5, the title
// runs from 6 to 8, and the ")" at 9 becomes EndPosition. Every return without data leaves the
// parser unchanged except for the title memos.
std::optional<MKInlineLinkData> Parser::InlineLinkData(const MKCharacter& opener, const MKCharacter& closer,
                                                       qint64 textFrom, qint64 textTo, qint64 start, bool isImage) {
    qint64 p = start + 1;
    if (p > mLast)
        return std::nullopt;
    while (p <= mLast && IsMarkdownWhitespace(mChars[p], false))
        ++p;

    auto destination = MKMakeShared<MKLinkDestination>(mChars[start], QString(), 0, MKCharacter());
    const qint64 q = p;
    const QString dest = ResolveReferencesAndEscapes(ScanInlineLinkDestination(p));
    // Empty for "()", for "<>" and for a failed scan alike. A failed scan does not move p, so in
    // "[a](<b)" it stays on the "<", and the test for the closing parenthesis further down refuses
    // the link.
    if (!dest.isEmpty()) {
        destination->Value = dest;
        destination->Length = p - q;
    }
    if (p > mLast)
        return std::nullopt;

    auto skipWide = [&]() {
        const qint64 from = p;
        while (p <= mLast && IsMarkdownWhitespace(mChars[p], true))
            ++p;
        return p > from;
    };
    const bool skipped = skipWide();
    if (p > mLast)
        return std::nullopt;

    auto title = MKMakeShared<MKLinkTitle>(mChars[p]);
    // A title must be separated from the destination by whitespace. Without it the quote is left
    // where it is and the test for ")" fails, as in `(<b>"c")`.
    if (!skipped) {
        title->OpeningDelimiter = MKCharacter();
    } else {
        const qint64 c = p + 1;
        const QString text = ResolveReferencesAndEscapes(ScanInlineLinkTitle(p));
        // An empty title such as "" is passed over, as p has moved, but is recorded as no title.
        if (text.isEmpty()) {
            title->OpeningDelimiter = MKCharacter();
        } else {
            title->Value = text;
            title->ValueBlocks = MakeTitleBlocks(mChars, c - 1, p - 1);
            // c is one past the opening delimiter and p one past the closing one, so the length
            // includes both: for `"c"` with c at 7 and p at 9 it is 3.
            title->Length = p - c + 1;
            title->ClosingDelimiter = mChars[p - 1];
        }
    }

    skipWide();
    if (p > mLast || mChars[p].Value != U')')
        return std::nullopt;
    destination->EndCharacter = mChars[p];

    MKInlineLinkData data(isImage, MKLinkTypes::Inline);
    const MKCharacterArray linkText = LinkText(textFrom, textTo);
    auto label = MKMakeShared<MKLinkLabel>();
    label->Length = linkText.size();
    label->Value = ToString(linkText);
    label->Characters = linkText;
    data.EndPosition = p;
    data.Label = label;
    data.Destination = destination;
    data.Title = title;
    data.Characters = linkText;
    data.OpenerCharacter = opener;
    data.CloserCharacter = closer;
    return data;
}

// Moves position only on success: past the ">" in the bracketed form, onto the ending character in
// the bare form. The text is returned as written, with references and escapes still unresolved.
QString Parser::ScanInlineLinkDestination(qint64& position) const {
    const qint64 s = position;
    if (s > mLast)
        return QString();
    if (mChars[s].Value == U'<') {
        for (qint64 j = s + 1; j <= mLast; ++j) {
            const MKCharacter& c = mChars[j];
            if (c.IsLineEnding())
                return QString();
            if (c.Value == U'>' && !IsEscaped(mChars, j)) {
                position = j + 1;
                return ToString(mChars, s + 1, j - s - 1);
            }
            if (c.Value == U'<' && !IsEscaped(mChars, j))
                return QString();
        }
        return QString();
    }
    // Bare form: parentheses nest; the ")" that closes the link's own "(", or
    // a space or line ending outside any nested pair, ends it. The nesting is
    // capped so that a run of "(" fails early.
    int depth = 1;
    // depth starts at 1 for the link's own "(". In "a(b)c)" it goes to 2, back to 1 and reaches 0
    // at the last character, so the destination is "a(b)c".
    for (qint64 j = s; j <= mLast; ++j) {
        const MKCharacter& c = mChars[j];
        const char32_t v = c.Value;
        if (c.IsLineEnding() || v == U' ') {
            // A space or line ending inside nested parentheses makes the destination fail, since
            // the open pair could not be completed.
            if (depth != 1)
                return QString();
            position = j;
            return ToString(mChars, s, j - s);
        }
        if (v == U'(') {
            // The extra 1 is the link's own parenthesis. An escaped "(" is not counted, because
            // the increment is skipped when the first operand is false.
            if (!IsEscaped(mChars, j) && ++depth > kMaxDestinationParens + 1)
                return QString();
        } else if (v == U')') {
            if (IsEscaped(mChars, j))
                continue;
            if (--depth == 0) {
                position = j;
                return ToString(mChars, s, j - s);
            }
        } else if (v == U'\t') {
            return QString();
        }
    }
    return QString();
}

// Reads a title that opens at position and moves position past its closing delimiter, on success
// alone. An empty result may be an empty title or no title; the caller tells them apart by whether
// position moved.
QString Parser::ScanInlineLinkTitle(qint64& position) {
    const qint64 s = position;
    if (s > mLast - 1)
        return QString();
    char32_t close;
    int kind;
    switch (mChars[s].Value) {
    case U'"': close = U'"'; kind = 0; break;
    case U'\'': close = U'\''; kind = 1; break;
    case U'(': close = U')'; kind = 2; break;
    default: return QString();
    }
    // The text is copied only when the link's ")" follows the title: otherwise
    // the form fails whatever the title holds, and titles in parentheses that
    // share one distant ")" would each copy the rest of the text.
    auto endsLink = [&](qint64 j) {
        qint64 k = j + 1;
        while (k <= mLast && IsMarkdownWhitespace(mChars[k], true))
            ++k;
        return k <= mLast && mChars[k].Value == U')';
    };
    auto closeAt = [&](qint64 j) {
        if (!endsLink(j))
            return QString();
        position = j + 1;
        return ToString(mChars, s + 1, j - s - 1);
    };
    // Where no unescaped delimiter follows, every delimiter after the opener is
    // escaped: the last one closes the title and its backslash stays literal.
    auto closeAtLastEscaped = [&]() {
        if (mLastTitleCloser[kind] == kNotLooked) {
            qint64 j = mLast;
            while (j >= 0 && mChars[j].Value != close)
                --j;
            mLastTitleCloser[kind] = j;
        }
        // The comparison with s rules out the opener itself, which for the two quote kinds is the
        // same character as the closer.
        return mLastTitleCloser[kind] > s ? closeAt(mLastTitleCloser[kind]) : QString();
    };
    // The first unescaped delimiter from a position on is the same for every
    // position up to it, so the last scan of each kind answers later titles
    // that start within its range.
    TitleScan& memo = mTitleScans[kind];
    const qint64 from = s + 1;
    // A new search is needed if none was made, if the start lies before the remembered range, or
    // if it lies beyond the delimiter found. A scan from 5 that found 20 answers any start from 5
    // to 20; one that found nothing answers every start from 5 on.
    if (memo.From < 0 || from < memo.From || (memo.At >= 0 && from > memo.At)) {
        memo.From = from;
        memo.At = -1;
        for (qint64 j = from; j <= mLast; ++j) {
            if (mChars[j].Value == close && !IsEscaped(mChars, j)) {
                memo.At = j;
                break;
            }
        }
    }
    return memo.At >= 0 ? closeAt(memo.At) : closeAtLastEscaped();
}

std::optional<MKInlineLinkData> Parser::FullReferenceLinkData(qint64 textFrom, qint64 textTo, qint64 q,
                                                              bool isImage, const MKCharacter& opener,
                                                              const MKCharacter& closer, bool& isLabel) {
    // A link label: up to the first unescaped "]", with no unescaped "[" before it
    // and at most kMaxLinkLabelLength characters.
    isLabel = false;
    if (mLast < q + 1)
        return std::nullopt;
    qint64 end = -1;
    bool blank = true;
    std::u32string label;
    // The bound lets i reach one place beyond the longest label, so that a label of exactly
    // kMaxLinkLabelLength characters can still meet its "]".
    for (qint64 i = q + 1; i <= mLast && i - q <= kMaxLinkLabelLength + 1; ++i) {
        const MKCharacter& c = mChars[i];
        if ((c.Value == U']' || c.Value == U'[') && !IsEscaped(mChars, i)) {
            if (c.Value == U']')
                end = i;
            break;
        }
        // A line ending counts as a line feed, which the key collapses.
        const char32_t v = c.IsLineEnding() ? U'\n' : c.Value;
        if (v != U' ' && v != U'\t' && v != U'\n')
            blank = false;
        label.push_back(v);
    }
    if (end < 0)
        return std::nullopt;
    // Set before the blank test and the lookup: from here on a failure means a label without a
    // definition, and the caller must not fall back to a shortcut reference.
    isLabel = true;
    if (blank)
        return std::nullopt;
    auto def = FindReference(FromCodePoints(label));
    if (!def)
        return std::nullopt;
    MKInlineLinkData data = CreateReferenceLinkData(def, LinkText(textFrom, textTo), end, isImage, opener, closer,
                                                    MKLinkTypes::FullReference);
    data.FullReferenceDestinationOpener = mChars[q];
    data.FullReferenceDestinationCloser = mChars[end];
    data.FullReferenceLabelLength = end - q;
    return data;
}

// Drops the innermost bracket and hands its depth of nested links on to the next bracket outward.
// The maximum is kept because several links may stand side by side inside that one. Without this,
// nesting through brackets that are not links would escape the limit.
void Parser::RemoveTopBracket(int depthBelow) {
    UnlinkEntry(mBrackets.back());
    mBrackets.pop_back();
    if (!mBrackets.empty()) {
        Entry& top = mEntries[static_cast<size_t>(mBrackets.back())];
        top.MaxLinkDepthAbove = static_cast<qint16>(std::max<int>(top.MaxLinkDepthAbove, depthBelow));
    }
}

// Called with position on an unescaped "]". On success position moves past the whole link;
// otherwise it stays, and the caller takes the "]" as text. Whatever the outcome, the innermost
// bracket leaves the stack, so a "]" is matched with one opener at most.
bool Parser::LookForLinkOrImage(qint64& position) {
    if (mBrackets.empty())
        return false;
    const qint64 openerIndex = mBrackets.back();
    Entry& opener = mEntries[static_cast<size_t>(openerIndex)];
    const bool isImage = opener.Kind == U'!';
    // Inactive: a link was made on a "[" above this one.
    if ((!isImage && openerIndex < mLastLinkOpener) || opener.MaxLinkDepthAbove + 1 > kMaxLinkNesting) {
        // The opener's text node stays in the tree as a plain "[" or "![".
        RemoveTopBracket(opener.MaxLinkDepthAbove);
        return false;
    }
    auto* openerText = static_cast<MKInlineText*>(opener.Text->Node.get());
    std::optional<MKInlineLinkData> data = ScanForLink(openerText->ParentStart, position, isImage);
    if (!data) {
        RemoveTopBracket(opener.MaxLinkDepthAbove);
        return false;
    }

    MKBlockPtr node;
    if (isImage)
        node = MKMakeShared<MKInlineImage>(&mContainer, openerText->Start, *data);
    else
        node = MKMakeShared<MKInlineLink>(&mContainer, openerText->Start, *data);
    node->LineNumber = mChars[position].Line ? mChars[position].Line->Number : 1;

    Item* link = NewItem(node, &mContainer);
    // Everything after the opener's text becomes the link's content. The text collected just
    // before the "]" must already be in the list, which is why Run closes it first. An empty link
    // text has nothing to move.
    if (opener.Text->Next)
        MoveRange(opener.Text->Next, mRoot.Last, link);
    AppendChild(&mRoot, link);
    // Runs with the opener as stack bottom, so delimiters inside the link pair among themselves
    // and leave the stack. They cannot reach out to delimiters before the link.
    ProcessEmphasis(link, openerIndex);
    Unlink(opener.Text);
    // Makes the "[" entries further out inactive, since a link may not contain another link. An
    // image does not do this, and "![" openers stay active around a link.
    if (!isImage)
        mLastLinkOpener = openerIndex;
    RemoveTopBracket(opener.MaxLinkDepthAbove + 1);
    position = data->EndPosition + 1;
    return true;
}

// Looks for a later run of exactly the same length and returns a span from the opening run at
// start to it, or null. In "``a`b``" the single backtick is passed over. Runs met on the way are
// recorded by length for later calls.
std::shared_ptr<MKCodeSpan> Parser::Backticks(qint64 start) {
    // Inside a run only its first backtick opens; an escaped backtick is no
    // part of the run after it.
    if (start >= 1 && mChars[start - 1].Value == U'`' && !IsEscaped(mChars, start - 1))
        return nullptr;
    qint64 j = start + 1;
    while (j <= mLast && mChars[j].Value == U'`')
        ++j;
    const qint64 length = j - start;
    // At least one character of content and a closing backtick must follow the run, so j has to be
    // below the last index.
    if (j >= mLast)
        return nullptr;
    // Once a search has reached the end, every run after it is known.
    if (mBackticksScanned) {
        // Slots hold the last start of a run of that length. One that lies before j, or is
        // missing, means no closer follows, and the text need not be searched again.
        if (length >= static_cast<qint64>(mLastBacktickRun.size()) || mLastBacktickRun[static_cast<size_t>(length)] < j)
            return nullptr;
    }
    qint64 runStart = -1;
    qint64 count = 0;
    qint64 close = -1;
    for (qint64 q = j; q <= mLast; ++q) {
        if (mChars[q].Value == U'`') {
            if (runStart < 0)
                runStart = q;
            ++count;
            const bool runEnds = q == mLast || mChars[q + 1].Value != U'`';
            if (runEnds) {
                if (count >= static_cast<qint64>(mLastBacktickRun.size()))
                    mLastBacktickRun.resize(static_cast<size_t>(count) + 1, -1);
                qint64& slot = mLastBacktickRun[static_cast<size_t>(count)];
                if (slot < runStart)
                    slot = runStart;
                // The length is compared only when a run has ended; testing earlier would let the
                // first part of a longer run close the span.
                if (count == length) {
                    close = runStart;
                    break;
                }
            }
        } else {
            runStart = -1;
            count = 0;
        }
    }
    if (close < 0) {
        mBackticksScanned = true;
        return nullptr;
    }
    const MKCharacter& first = mChars[start];
    auto span = MKMakeShared<MKCodeSpan>(&mContainer, mContainer.Start + start, start,
                                             first.Line ? first.Line->Number : 1, length, close, first, mChars[close]);
    span->Finalise(nullptr);
    return span;
}

void Parser::Run() {
    const qint64 inlineStart = mContainer.Type == MKBlockTypes::ATXHeading
                                   ? mContainer.Start + static_cast<MKATXHeadingBlock&>(mContainer).Level + 1
                                   : mContainer.Start;
    // An ATX heading occupies one line, so a line ending in its characters ends the current text
    // but produces no node.
    const bool softBreaks = mContainer.Type != MKBlockTypes::ATXHeading;
    auto closePending = [this]() {
        if (mPending)
            FinaliseBuffer();
    };

    qint64 position = 0;
    // A case that consumes characters moves position itself and continues. A case that ends in
    // break leaves its character to the lines after the switch, which take it as text; this also
    // covers escaped characters.
    while (position <= mLast) {
        const MKCharacter& c = mChars[position];
        const char32_t v = c.Value;
        switch (v) {
        case U'`':
            if (!IsEscaped(mChars, position)) {
                if (auto span = Backticks(position)) {
                    closePending();
                    // Read before the node is moved into the item on the next line, after which
                    // span is empty. The pass resumes after the closing run, so the code's content
                    // is never looked at for other markup.
                    const qint64 next = span->ParentClosingBacktickStringStart + span->BacktickStringLength;
                    AppendChild(&mRoot, NewItem(std::move(span), &mContainer));
                    position = next;
                    continue;
                }
            }
            break;
        case U'<':
            if (!IsEscaped(mChars, position)) {
                if (auto html = HandleLeftAngleBracket(mContainer, mChars, position, &mHtmlMemo)) {
                    closePending();
                    const qint64 next = html->LocalRightAnglePos + 1;
                    AppendChild(&mRoot, NewItem(std::move(html), &mContainer));
                    position = next;
                    continue;
                }
            }
            break;
        case U'[':
        case U'!':
            if (v == U'!' && !(position + 1 <= mLast && mChars[position + 1].Value == U'['))
                break;
            if (!IsEscaped(mChars, position)) {
                closePending();
                TakeAsText(position);
                // The text node of an image opener covers both characters, matching the step of 2
                // below.
                if (v == U'!')
                    mPending->EndPosition = mContainer.Start + position + 1;
                Entry e;
                e.Kind = static_cast<char16_t>(v);
                e.OriginalLength = v == U'!' ? 2 : 1;
                e.Text = FinaliseBuffer();
                mBrackets.push_back(PushEntry(std::move(e)));
                position += v == U'!' ? 2 : 1;
                continue;
            }
            break;
        case U']':
            if (!IsEscaped(mChars, position)) {
                // The text before the bracket has to be in the list, as LookForLinkOrImage moves
                // what the list holds. If no link results, the "]" opens a new text node.
                closePending();
                if (LookForLinkOrImage(position))
                    continue;
            }
            break;
        case U'*':
        case U'_':
            if (!IsEscaped(mChars, position)) {
                closePending();
                const RunInfo run = MeasureRun(mChars, position, v);
                Entry e;
                e.Kind = static_cast<char16_t>(v);
                e.OriginalLength = run.Length;
                e.CanOpen = run.CanOpen;
                e.CanClose = run.CanClose;
                TakeAsText(position);
                // The run becomes one text node with an inclusive end: a run of 3 at position 4
                // ends at 6. ProcessEmphasis later takes characters from this node.
                mPending->EndPosition = mContainer.Start + position + e.OriginalLength - 1;
                e.Text = FinaliseBuffer();
                position += e.OriginalLength;
                PushEntry(std::move(e));
                continue;
            }
            break;
        case 0: // line ending
            closePending();
            if (softBreaks) {
                // The break begins directly after the character before it in the source.
                const qint64 start = position == 0 ? inlineStart : mChars[position - 1].AbsolutePosition() + 1;
                AppendChild(&mRoot, NewItem(MKMakeShared<MKSoftBreak>(&mContainer, start), &mContainer));
            }
            ++position;
            continue;
        default:
            break;
        }
        TakeAsText(position);
        ++position;
    }
    closePending();
    // Settles the runs outside links, with no stack bottom. Those inside links were settled when
    // their "]" was reached.
    ProcessEmphasis(&mRoot, -1);
    mBrackets.clear();
    // The line ending that closes a paragraph or setext heading separates nothing, so its break is
    // removed. It stands last only if nothing followed it.
    if ((mContainer.Type == MKBlockTypes::Paragraph || mContainer.Type == MKBlockTypes::SetextHeading) &&
        mRoot.Last && mRoot.Last->Node->Type == MKBlockTypes::SoftBreak)
        Unlink(mRoot.Last);
    Materialise();
}

// Moves the nodes from the lists into the Children arrays with an explicit stack, so deep nesting
// does not use up the call stack. The order in which lists are handled does not matter, because
// each one fills a different node.
void Parser::Materialise() {
    std::vector<std::pair<Item*, MKBlock*>> pending;
    pending.emplace_back(&mRoot, &mContainer);
    while (!pending.empty()) {
        auto [list, node] = pending.back();
        pending.pop_back();
        size_t count = 0;
        for (Item* it = list->First; it; it = it->Next)
            ++count;
        node->Children.reserve(node->Children.size() + count);
        for (Item* it = list->First; it; it = it->Next) {
            if (it->MadeUnder != node) // nodes moved under emphasis or links
                it->Node->SetParent(node);
            // The raw pointer is taken before the shared pointer moves into Children on the next
            // statement. The node itself stays where it is, so the pointer remains good.
            if (it->First)
                pending.emplace_back(it, it->Node.get());
            node->Children.push_back(std::move(it->Node));
        }
    }
}

} // namespace

void ParseInlines(MKBlock& container) {
    // The scratch storage is shared by the calls on this thread; a nested
    // call (which the engine never makes) gets its own.
    if (tScratch.Busy) {
        Scratch own;
        own.Busy = true;
        Parser(container, own).Run();
        own.Reset();
        return;
    }
    // The destructor also runs when parsing throws, so the scratch cannot stay marked as busy or
    // keep nodes of an abandoned container. The parser is a temporary and is gone before this
    // runs.
    struct Release {
        Scratch& s;
        ~Release() {
            s.Reset();
            s.Busy = false;
        }
    } release{tScratch};
    tScratch.Busy = true;
    Parser(container, tScratch).Run();
}

// Measures a single run without a parser. The entry has no text node, so its CurrentLength is 0;
// the run's length is in OriginalLength, which replaces the 1 set from the one-character
// delimiter.
MKDelimiterStackNode ScanDelimiterRun(const MKCharacterArray& chars, qint64 start, char32_t delimiter) {
    MKDelimiterStackNode entry(nullptr, StringExtensions::FromCodePoint(delimiter));
    const RunInfo run = MeasureRun(chars, start, delimiter);
    entry.OriginalLength = run.Length;
    entry.CanOpen = run.CanOpen;
    entry.CanClose = run.CanClose;
    return entry;
}

std::shared_ptr<MKCodeSpan> HandleBackticks(MKBlock& container, const MKCharacterArray& chars, qint64 start) {
    // The same scan the parser runs, without memory between calls.
    if (start >= 1 && chars[start - 1].Value == U'`' && !IsEscaped(chars, start - 1))
        return nullptr;
    const qint64 last = chars.LastIndex();
    qint64 j = start + 1;
    while (j <= last && chars[j].Value == U'`')
        ++j;
    const qint64 length = j - start;
    if (j >= last)
        return nullptr;
    qint64 runStart = -1;
    qint64 count = 0;
    for (qint64 q = j; q <= last; ++q) {
        if (chars[q].Value != U'`') {
            runStart = -1;
            count = 0;
            continue;
        }
        if (runStart < 0)
            runStart = q;
        // A longer run also passes through this count, so the next character must not be a
        // backtick either.
        if (++count == length && (q == last || chars[q + 1].Value != U'`')) {
            const MKCharacter& first = chars[start];
            auto span = MKMakeShared<MKCodeSpan>(&container, container.Start + start, start,
                                                     first.Line ? first.Line->Number : 1, length, runStart, first,
                                                     chars[runStart]);
            span->Finalise(nullptr);
            return span;
        }
    }
    return nullptr;
}

// Tries the forms that may begin with the "<" at pos and returns a finished node, or null when it
// is plain text. The character after the "<" settles closing tags, "<?" and "<!"; the rest is
// tried as a URI, then an e-mail address, then an open tag, and the first match wins.
std::shared_ptr<MKInlineHTML> HandleLeftAngleBracket(MKBlock& container, const MKCharacterArray& chars,
                                                     qint64 pos, MKInlineHTMLScanMemo* memo) {
    const qint64 last = chars.LastIndex();
    // The shortest match is three characters, as in "<a>".
    if (last < pos + 2)
        return nullptr;
    const char32_t c = chars[pos + 1].Value;
    qint64 end = 0;
    QString text;
    int autolink = 0; // 1 URI, 2 e-mail
    if (c == U'/') {
        end = MKInlineHTMLScanner::FindClosingTag(chars, pos + 2, text);
    } else if (c == U'?') {
        end = MKInlineHTMLScanner::ScanProcessingInstruction(chars, pos + 2, memo);
    } else if (c == U'!') {
        end = MKInlineHTMLScanner::ScanDeclarationCommentOrCData(chars, pos + 2, memo);
    } else if ((end = MKInlineHTMLScanner::ScanAutoLink(chars, pos + 1, text)) > 0) {
        autolink = 1;
    } else if ((end = MKInlineHTMLScanner::ScanEmailLink(chars, pos + 1, text)) > 0) {
        autolink = 2;
    } else {
        end = MKInlineHTMLScanner::FindOpenTag(chars, pos + 1, text, memo);
    }
    if (end == 0)
        return nullptr;
    auto node = MKMakeShared<MKInlineHTML>(&container, container.Start + pos, pos, chars[pos].LocalPosition,
                                               chars[end - 1], end - 1);
    if (autolink) {
        node->IsAutoLink = true;
        node->Title = QString();
        node->Destination = autolink == 2 ? QStringLiteral("mailto:") + text : text;
        node->Label = text;
    }
    node->Finalise(nullptr);
    return node;
}

QString ReferenceLookupKey(const QString& label) { return MKReferenceKey(label); }

} // namespace MKInlineScanner

void ParseContainerInlines(MKBlock& container) { MKInlineScanner::ParseInlines(container); }

} // namespace DozevazaDed
