/*
 * Writes a tree of Markdown nodes as HTML into mOutput. Dispatch calls the visit method for a
 * node's kind; a container writes its opening tag and pushes a frame with Enter, RunFrames then
 * goes through the children, and Exit writes the closing tag, so deep nesting of containers does
 * not deepen the call stack. mWalking tells a visit method whether such a walk is running; without
 * one, a container starts its own through Walk. A whole document goes through VisitDocument or
 * RenderAndRelease; single blocks need BeginBlocks, then AppendBlock for each, then TakeOutput.
 */
#include "markdown/MKHTMLRenderer.h"
#include "markdown/CharacterReferences.h"
#include "markdown/MKBlockNodes.h"
#include "markdown/MKListNodes.h"
#include "markdown/MKSpanNodes.h"

#include <utility>

namespace DozevazaDed {

namespace {

// A no-break space is not in this list and so survives trimming.
bool IsTrimSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f' || u == u'\v';
}

// Text with nothing to cut is returned as it is, which shares its data instead of copying it; the
// same holds for TrimLeft.
QString TrimRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && IsTrimSpace(s.at(n - 1)))
        --n;
    return n == s.size() ? s : s.left(n);
}

QString TrimLeft(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && IsTrimSpace(s.at(i)))
        ++i;
    return i == 0 ? s : s.mid(i);
}

QString TrimBoth(const QString& s) { return TrimLeft(TrimRight(s)); }

} // namespace

// Zero and negative counts give an empty string.
QString MKHTMLRenderer::SpacesString(qint64 count) {
    return count > 0 ? QString(static_cast<qsizetype>(count), u' ') : QString();
}

// Expects text that is not encoded yet, since every '&' is replaced: "&lt;" would become
// "&amp;lt;". The first loop looks for a character to encode, so that plain text is returned
// without a copy. For "a<b" it stops at 1, "a" is taken over in one piece and the rest goes
// through the switch.
QString MKHTMLRenderer::EncodePredefinedEntities(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char16_t c = text.at(i).unicode();
        if (c == u'&' || c == u'"' || c == u'<' || c == u'>')
            break;
        ++i;
    }
    if (i == n)
        return text;
    QString out;
    out.reserve(n + 16);
    out.append(QStringView(text).left(i));
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'&': out.append(QLatin1String("&amp;")); break;
        case u'"': out.append(QLatin1String("&quot;")); break;
        case u'<': out.append(QLatin1String("&lt;")); break;
        case u'>': out.append(QLatin1String("&gt;")); break;
        default: out.append(c);
        }
    }
    return out;
}

// Replaces a fixed set of characters and passes all others through. A '%' is among those passed,
// so an escape already present in the destination is not escaped twice. "a b" becomes "a%20b".
QString MKHTMLRenderer::URLEncode(const QString& text) {
    // Must list the same characters as the switch below. One missing here would stay unescaped in
    // a text that has no other character to escape.
    auto encoded = [](char16_t c) {
        switch (c) {
        case 0x0020: case 0x0022: case 0x003C: case 0x003E: case 0x005C: case 0x005B: case 0x005D:
        case 0x0060: case 0x00A0: case 0x00E4: case 0x00F6: case 0x03C6: case 0x03BF: case 0x03C5:
            return true;
        default:
            return false;
        }
    };
    // Most destinations need no change: hand them back as they are.
    qsizetype first = 0;
    const qsizetype n = text.size();
    const char16_t* d = reinterpret_cast<const char16_t*>(text.constData());
    while (first < n && !encoded(d[first]))
        ++first;
    if (first == n)
        return text;
    QString out;
    out.reserve(n + 16);
    out.append(QStringView(text).left(first));
    for (QChar c : QStringView(text).mid(first)) {
        switch (c.unicode()) {
        case 0x0020: out.append(QLatin1String("%20")); break;
        case 0x0022: out.append(QLatin1String("%22")); break;
        case 0x003C: out.append(QLatin1String("%3C")); break;
        case 0x003E: out.append(QLatin1String("%3E")); break;
        case 0x005C: out.append(QLatin1String("%5C")); break;
        case 0x005B: out.append(QLatin1String("%5B")); break;
        case 0x005D: out.append(QLatin1String("%5D")); break;
        case 0x0060: out.append(QLatin1String("%60")); break;
        // From here on the escapes spell the UTF-8 bytes of the character, so U+00A0 gives two of
        // them, C2 and A0.
        case 0x00A0: out.append(QLatin1String("%C2%A0")); break;
        case 0x00E4: out.append(QLatin1String("%C3%A4")); break;
        case 0x00F6: out.append(QLatin1String("%C3%B6")); break;
        case 0x03C6: out.append(QLatin1String("%CF%86")); break;
        case 0x03BF: out.append(QLatin1String("%CE%BF")); break;
        case 0x03C5: out.append(QLatin1String("%CF%85")); break;
        default: out.append(c);
        }
    }
    return out;
}

// URLEncode has already replaced quotes and angle brackets, which leaves '&' as the only character
// that still needs an entity inside the attribute.
void MKHTMLRenderer::AppendURL(const QString& destination) {
    // "&" as "&amp;": the attribute then reads as the destination was written (a
    // browser would otherwise take "&copy;" in it for a character reference).
    const QString url = URLEncode(destination);
    if (!url.contains(u'&')) {
        mOutput.append(url);
        return;
    }
    for (QChar c : url) {
        if (c == u'&')
            mOutput.append(QLatin1String("&amp;"));
        else
            mOutput.append(c);
    }
}

QString MKHTMLRenderer::Trimmed(QString text) const {
    if (ShouldTrimLeadingWhitespace)
        text = TrimLeft(text);
    if (ShouldTrimTrailingWhitespace)
        text = TrimRight(text);
    return text;
}

// ---- walk ------------------------------------------------------------------

void MKHTMLRenderer::Dispatch(MKBlock& node) {
    // Every node's class matches its kind, so the cast is safe; kinds without
    // a visit (reference definitions, unknown values) go through Accept,
    // which reports them.
    switch (node.Type) {
    case MKBlockTypes::ATXHeading: VisitATXHeading(static_cast<MKATXHeadingBlock&>(node)); break;
    case MKBlockTypes::Block: VisitBlock(node); break;
    case MKBlockTypes::BlockQuote: VisitBlockQuote(static_cast<MKBlockQuote&>(node)); break;
    case MKBlockTypes::CodeSpan: VisitCodeSpan(static_cast<MKCodeSpan&>(node)); break;
    case MKBlockTypes::Emphasis: VisitEmphasis(static_cast<MKEmphasis&>(node)); break;
    case MKBlockTypes::FencedCode: VisitFencedCode(static_cast<MKFencedCodeBlock&>(node)); break;
    case MKBlockTypes::HTMLBlock: VisitHTMLBlock(static_cast<MKHTMLBlock&>(node)); break;
    case MKBlockTypes::IndentedCode: VisitIndentedCode(static_cast<MKIndentedCodeBlock&>(node)); break;
    case MKBlockTypes::InlineHTML: VisitInlineHTML(static_cast<MKInlineHTML&>(node)); break;
    case MKBlockTypes::InlineImage: VisitInlineImage(static_cast<MKInlineImage&>(node)); break;
    case MKBlockTypes::InlineLink: VisitInlineLink(static_cast<MKInlineLink&>(node)); break;
    case MKBlockTypes::InlineText: VisitInlineText(static_cast<MKInlineText&>(node)); break;
    case MKBlockTypes::List: VisitList(static_cast<MKListBlock&>(node)); break;
    case MKBlockTypes::ListItem: VisitListItem(static_cast<MKListItemBlock&>(node)); break;
    case MKBlockTypes::Paragraph: VisitParagraph(static_cast<MKParagraphBlock&>(node)); break;
    case MKBlockTypes::SetextHeading: VisitSetextHeading(static_cast<MKSetextHeadingBlock&>(node)); break;
    case MKBlockTypes::SoftBreak: VisitSoftBreak(static_cast<MKSoftBreak&>(node)); break;
    case MKBlockTypes::StrongEmphasis: VisitStrongEmphasis(static_cast<MKStrongEmphasis&>(node)); break;
    case MKBlockTypes::Table: VisitTable(static_cast<MKTableBlock&>(node)); break;
    case MKBlockTypes::TableBody: VisitTableBody(static_cast<MKTableBodyBlock&>(node)); break;
    case MKBlockTypes::TableCell: VisitTableCell(static_cast<MKTableCellBlock&>(node)); break;
    case MKBlockTypes::TableHead: VisitTableHead(static_cast<MKTableHeadBlock&>(node)); break;
    case MKBlockTypes::TableRow: VisitTableRow(static_cast<MKTableRowBlock&>(node)); break;
    case MKBlockTypes::TextBlock: VisitTextBlock(static_cast<MKTextBlock&>(node)); break;
    case MKBlockTypes::ThematicBreak: VisitThematicBreak(static_cast<MKThematicBreak&>(node)); break;
    default: node.Accept(*this); break;
    }
}

// Renders one node with everything below it and adds it to mOutput, which is not cleared here. The
// flag is reset by a destructor, so it is also cleared when a visit throws.
void MKHTMLRenderer::Walk(MKBlock& node) {
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{mWalking};
    mFrames.clear();
    // Must be set before Dispatch: a container's visit method that finds it false calls Walk
    // again, which would never end.
    mWalking = true;
    // The starting node has no sibling within this walk; a pointer left from an earlier one could
    // refer to a node that is gone.
    mNextSibling = nullptr;
    Dispatch(node);
    // Dispatch has written only the opening part of a container and pushed its frame; its children
    // and closing tag come from here. For a leaf there is no frame and this does nothing.
    RunFrames(0);
}

// Runs until the stack is back at the given depth. Each turn either hands out the next child of
// the top frame or, when none is left, closes its node.
void MKHTMLRenderer::RunFrames(size_t depth) {
    while (mFrames.size() > depth) {
        Frame& f = mFrames.back();
        auto& children = f.Node->Children;
        if (f.Next < children.size()) {
            // With one frame on the stack the children are the top-level blocks. Only those are
            // released and announced, not the nodes nested in them.
            if (mReleaseWritten && mFrames.size() == 1) {
                if (f.Next > 0)
                    children[f.Next - 1].reset(); // the previous top-level block is written
                // Called before the block is dispatched, so changes it makes to the block appear
                // in the output.
                if (mBeforeTopLevel && *mBeforeTopLevel && children[f.Next])
                    (*mBeforeTopLevel)(*children[f.Next]);
            }
            // Next is advanced before Dispatch because a pushed frame may move the vector's
            // storage and leave f dangling.
            MKBlock* child = children[f.Next++].get();
            // VisitInlineText reads this to see whether a line break follows, so it must be set
            // before the child is dispatched.
            mNextSibling = f.Next < children.size() ? children[f.Next].get() : nullptr;
            // The walk is bound by memory latency: fetch the next node early.
#if defined(__GNUC__)
            if (mNextSibling)
                __builtin_prefetch(mNextSibling);
#endif
            Dispatch(*child); // may push a frame; f is not used after this
        } else {
            // Copied because pop_back destroys the frame that f refers to.
            const Frame done = f;
            mFrames.pop_back();
            Exit(*done.Node, done.Mark);
        }
    }
}

// The mark is a position in mOutput that is handed back to Exit; headings use it to find where
// their content begins.
void MKHTMLRenderer::Enter(MKBlock& node, qsizetype mark) { mFrames.push_back({&node, 0, mark}); }

// Writes what closes a node that was opened with Enter. A new kind of container needs a case here
// as well as in Dispatch, otherwise its tag stays open.
void MKHTMLRenderer::Exit(MKBlock& node, qsizetype mark) {
    switch (node.Type) {
    case MKBlockTypes::ATXHeading:
        HeadingClose(static_cast<MKATXHeadingBlock&>(node).Level, mark);
        break;
    case MKBlockTypes::SetextHeading:
        HeadingClose(static_cast<MKSetextHeadingBlock&>(node).Level, mark);
        break;
    case MKBlockTypes::Paragraph:
        // Must agree with VisitParagraph, which leaves out the opening tag under the same
        // condition; only the line end remains then.
        mOutput.append(node.IsChildOfTightList ? QLatin1String("\n") : QLatin1String("</p>\n"));
        break;
    case MKBlockTypes::BlockQuote:
        mOutput.append(QLatin1String("</blockquote>\n"));
        break;
    case MKBlockTypes::List: {
        // Missing list data counts as unordered, as in VisitList, so that the two tags match.
        const auto& data = static_cast<MKListBlock&>(node).ListData;
        const bool ordered = data && data->ListType == MKListTypes::Ordered;
        mOutput.append(ordered ? QLatin1String("</ol>\n") : QLatin1String("</ul>\n"));
        break;
    }
    case MKBlockTypes::ListItem:
        mOutput.append(QLatin1String("</li>\n"));
        break;
    case MKBlockTypes::Emphasis:
        mOutput.append(QLatin1String("</em>"));
        break;
    case MKBlockTypes::StrongEmphasis:
        mOutput.append(QLatin1String("</strong>"));
        break;
    case MKBlockTypes::InlineLink:
        mOutput.append(QLatin1String("</a>"));
        break;
    case MKBlockTypes::Table:
        mOutput.append(QLatin1String("</table>\n"));
        break;
    case MKBlockTypes::TableHead:
        mOutput.append(QLatin1String("</thead>\n"));
        break;
    case MKBlockTypes::TableBody:
        mOutput.append(QLatin1String("</tbody>\n"));
        break;
    case MKBlockTypes::TableRow:
        mOutput.append(QLatin1String("</tr>\n"));
        break;
    case MKBlockTypes::TableCell:
        mOutput.append(static_cast<MKTableCellBlock&>(node).IsHeader ? QLatin1String("</th>\n")
                                                                      : QLatin1String("</td>\n"));
        break;
    default:
        break;
    }
}

// ---- document and frame ----------------------------------------------------

QVariant MKHTMLRenderer::VisitDocument(MKDocument& node) {
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{mWalking};
    // Earlier output, frames and trim flags are dropped, so one renderer can be used for several
    // documents in turn.
    mOutput.clear();
    mFrames.clear();
    ShouldTrimLeadingWhitespace = false;
    ShouldTrimTrailingWhitespace = false;
    mWalking = true;
    // The end position of the last line serves as the length of the source; a document without
    // lines reserves nothing.
    ReserveFor(node.Lines && !node.Lines->empty() ? node.Lines->back().Finish() : 0);
    // No tag is written for the document itself; its frame just makes RunFrames go through the
    // top-level blocks.
    Enter(node);
    RunFrames(0);
    SqueezeOutput();
    return mOutput;
}

// A source of length 1000 reserves 1564 characters. At zero, below it, or from 2^30 on nothing is
// reserved and the string grows as needed; the upper limit keeps the sum within 32 bits.
void MKHTMLRenderer::ReserveFor(qint64 sourceLength) {
    // The HTML is usually somewhat longer than the source: reserve for that once
    // instead of growing step by step.
    if (sourceLength > 0 && sourceLength < (qint64(1) << 30))
        mOutput.reserve(static_cast<qsizetype>(sourceLength + sourceLength / 2 + 64));
}

// For an output of 10000 characters the memory is given back only above a capacity of 24096, so
// the usual reserve does not cause another copy.
void MKHTMLRenderer::SqueezeOutput() {
    // Give back a large unused reserve only.
    if (mOutput.capacity() > 2 * mOutput.size() + 4096)
        mOutput.squeeze();
}

// Starts an output that is built block by block. mWalking is left alone because Walk sets and
// clears it for each block.
void MKHTMLRenderer::BeginBlocks(qint64 sourceLength) {
    mOutput.clear();
    mFrames.clear();
    ShouldTrimLeadingWhitespace = false;
    ShouldTrimTrailingWhitespace = false;
    ReserveFor(sourceLength);
}

void MKHTMLRenderer::AppendBlock(MKBlock& block) { Walk(block); }

QString MKHTMLRenderer::TakeOutput() {
    SqueezeOutput();
    // Moves the text out and leaves mOutput empty, so the renderer does not keep a second
    // reference to it.
    return std::exchange(mOutput, QString());
}

// Renders the document while freeing each top-level block once the next one is reached, which
// keeps the tree and the HTML from both being complete in memory. Afterwards the document has no
// children and cannot be rendered again. An empty beforeBlock is allowed, since RunFrames tests it
// before the call.
QString MKHTMLRenderer::RenderAndRelease(MKDocument& node, const std::function<void(MKBlock&)>& beforeBlock) {
    struct Reset {
        MKHTMLRenderer& r;
        ~Reset() {
            r.mReleaseWritten = false;
            // The pointer refers to a parameter of this call and must not outlive it.
            r.mBeforeTopLevel = nullptr;
        }
    } reset{*this};
    mReleaseWritten = true;
    mBeforeTopLevel = &beforeBlock;
    VisitDocument(node);
    // Removes the null entries left by RunFrames and the last block, which no following block has
    // released.
    node.Children.clear();
    // The two strings share their data; clearing mOutput drops its share and leaves html intact.
    QString html = mOutput;
    mOutput.clear();
    return html;
}

// A node of the plain kind writes nothing, and its children are not visited either.
QVariant MKHTMLRenderer::VisitBlock(MKBlock&) { return {}; }

// ---- paragraphs, text and breaks -----------------------------------------

QVariant MKHTMLRenderer::VisitParagraph(MKParagraphBlock& node) {
    // On a call from outside, Walk sets mWalking and dispatches back to this method, which then
    // takes the path below. The other containers start in the same way.
    if (!mWalking) {
        Walk(node);
        return {};
    }
    if (!node.IsChildOfTightList)
        mOutput.append(QLatin1String("<p>"));
    Enter(node);
    return {};
}

// Appends the first length characters of a text run: references and escapes
// resolved, special characters encoded.
void MKHTMLRenderer::AppendText(const MKCharacterArray& chars, qint64 length) {
    // Counts UTF-16 units, as a character above U+FFFF takes two: an "a" followed by U+1F600 makes
    // 3 units from 2 characters.
    qint64 units = length;
    bool special = false;
    for (qint64 i = 0; i < length; ++i) {
        const char32_t v = chars[i].Value;
        if (v > 0xFFFF)
            ++units;
        else if (v == U'&' || v == U'\\' || v == U'<' || v == U'>' || v == U'"')
            special = true;
    }
    // Plain text goes straight into the output; text with references,
    // escapes or special characters is resolved and encoded first.
    QString text;
    char16_t* out;
    const qsizetype at = mOutput.size();
    if (special) {
        text.resize(static_cast<qsizetype>(units));
        out = reinterpret_cast<char16_t*>(text.data());
    } else {
        // The string is enlarged before data() is taken, since growing may move the buffer. The
        // loop below then fills exactly the units added.
        mOutput.resize(at + static_cast<qsizetype>(units));
        out = reinterpret_cast<char16_t*>(mOutput.data()) + at;
    }
    for (qint64 i = 0; i < length; ++i) {
        const char32_t v = chars[i].Value;
        // A stored value of 0 is written as a line feed.
        if (v == 0) {
            *out++ = u'\n';
        } else if (v > 0xFFFF) {
            *out++ = QChar::highSurrogate(v);
            *out++ = QChar::lowSurrogate(v);
        } else {
            *out++ = static_cast<char16_t>(v);
        }
    }
    // Resolving comes first and encoding last. The other way round, the '&' of a reference would
    // be encoded before the reference could be recognized.
    if (special)
        mOutput.append(EncodePredefinedEntities(ResolveReferencesAndEscapes(text)));
}

namespace {
// The characters of a text run that stand before the line end that follows it:
// an unescaped final backslash or two or more final spaces make a hard break;
// other trailing blanks are dropped.
qint64 LengthBeforeBreak(const MKCharacterArray& chars, bool& hardBreak) {
    qint64 length = chars.size();
    qint64 backslashes = 0;
    while (backslashes < length && chars[length - 1 - backslashes].Value == U'\\')
        ++backslashes;
    // Backslashes pair up as escapes, so only an odd count leaves one that acts on the line end.
    // That one is cut off and everything before it is kept.
    if (backslashes % 2 == 1) {
        hardBreak = true;
        return length - 1;
    }
    qint64 spaces = 0;
    while (spaces < length && chars[length - 1 - spaces].Value == U' ')
        ++spaces;
    // Only spaces at the very end count: "foo" with two spaces gives a hard break and length 3,
    // while a final tab gives none. The loop below still removes tabs and the spaces in front of
    // them.
    hardBreak = spaces >= 2;
    length -= spaces;
    while (length > 0 && (chars[length - 1].Value == U' ' || chars[length - 1].Value == U'\t'))
        --length;
    return length;
}
} // namespace

QVariant MKHTMLRenderer::VisitInlineText(MKInlineText& node) {
    const MKCharacterArray& chars = node.Characters;
    if (chars.empty())
        return {};
    MKBlockPtr nextHolder;
    MKBlock* next = mNextSibling;
    // Within a walk the sibling is already known from RunFrames. On a direct call the node has to
    // be asked, and nextHolder keeps the answer for as long as next points to it.
    if (!mWalking) {
        nextHolder = node.NextSibling();
        next = nextHolder.get();
    }
    bool hardBreak = false;
    // Trailing blanks and a final backslash have a special meaning only before a line break; any
    // other run is written in full.
    const qint64 length =
        next && next->Type == MKBlockTypes::SoftBreak ? LengthBeforeBreak(chars, hardBreak) : chars.size();
    if (length > 0)
        AppendText(chars, length);
    // The line feed after it comes from the soft break node that follows.
    if (hardBreak)
        mOutput.append(QLatin1String("<br />"));
    return {};
}

QVariant MKHTMLRenderer::VisitSoftBreak(MKSoftBreak& node) {
    MKBlockPtr parent = node.Parent();
    // Inside a code span a line end counts as a space.
    mOutput.append(parent && parent->Type == MKBlockTypes::CodeSpan ? u' ' : u'\n');
    return {};
}

// ---- headings, quotes, breaks ---------------------------------------------

void MKHTMLRenderer::HeadingOpen(MKBlock& node, qint64 level) {
    mOutput.append(QLatin1String("<h"));
    mOutput.append(QString::number(level));
    mOutput.append(u'>');
    // While these are set, VisitTextBlock trims the texts it writes. HeadingClose turns them off
    // again.
    ShouldTrimLeadingWhitespace = true;
    ShouldTrimTrailingWhitespace = true;
    // The size is taken after the opening tag, so the mark points at the first character of the
    // content.
    Enter(node, mOutput.size());
}

void MKHTMLRenderer::HeadingClose(qint64 level, qsizetype mark) {
    // The heading's content is taken back and written again trimmed.
    const QString text = TrimBoth(mOutput.mid(mark));
    // With <h1> at the start of the output the mark is 4; content " Hi " is cut away and returns
    // as "Hi" before the closing tag. Trimming the finished text also catches blanks that come
    // from inner nodes.
    mOutput.truncate(mark);
    mOutput.append(text);
    mOutput.append(QLatin1String("</h"));
    mOutput.append(QString::number(level));
    mOutput.append(QLatin1String(">\n"));
    ShouldTrimLeadingWhitespace = false;
    ShouldTrimTrailingWhitespace = false;
}

QVariant MKHTMLRenderer::VisitATXHeading(MKATXHeadingBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    HeadingOpen(node, node.Level);
    return {};
}

QVariant MKHTMLRenderer::VisitSetextHeading(MKSetextHeadingBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    HeadingOpen(node, node.Level);
    return {};
}

QVariant MKHTMLRenderer::VisitBlockQuote(MKBlockQuote& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput.append(QLatin1String("<blockquote>\n"));
    Enter(node);
    return {};
}

// Complete in one step, so it needs neither a frame nor the test of mWalking.
QVariant MKHTMLRenderer::VisitThematicBreak(MKThematicBreak&) {
    mOutput.append(QLatin1String("<hr />\n"));
    return {};
}

// ---- code, HTML and text blocks --------------------------------------------

void MKHTMLRenderer::LinesOf(MKBlock& node) {
    // Puts a line feed between the children but none after the last, so callers add their own.
    // Children are dispatched directly and must write themselves completely: in a walk, one that
    // pushes a frame would have its content written after the caller's closing text.
    const auto& children = node.Children;
    for (size_t i = 0; i < children.size(); ++i) {
        if (i > 0)
            mOutput.append(u'\n');
        Dispatch(*children[i]);
    }
}

QVariant MKHTMLRenderer::VisitFencedCode(MKFencedCodeBlock& node) {
    mOutput.append(QLatin1String("<pre>"));
    // An info string of blanks only counts as missing, and no class is written then.
    const QString info = TrimBoth(node.InfoString);
    if (info.isEmpty()) {
        mOutput.append(QLatin1String("<code>"));
    } else {
        mOutput.append(QLatin1String("<code class=\"language-"));
        // The first word ends at a space or a tab, whichever comes first.
        qsizetype cut = 0;
        while (cut < info.size() && info[cut] != u' ' && info[cut] != u'\t')
            ++cut;
        // For "cpp numbered" cut is 3 and the class becomes "language-cpp"; the rest of the info
        // string is not used.
        const QString word = info.left(cut);
        mOutput.append(EncodePredefinedEntities(ResolveReferencesAndEscapes(word)));
        mOutput.append(QLatin1String("\">"));
    }
    LinesOf(node);
    // An empty block gets no line feed, so its code element is really empty.
    if (!node.Children.empty())
        mOutput.append(u'\n');
    mOutput.append(QLatin1String("</code></pre>\n"));
    return {};
}

QVariant MKHTMLRenderer::VisitIndentedCode(MKIndentedCodeBlock& node) {
    mOutput.append(QLatin1String("<pre><code>"));
    LinesOf(node);
    mOutput.append(QLatin1String("\n</code></pre>\n"));
    return {};
}

// The text comes out unencoded because VisitTextBlock checks for a parent of this kind.
QVariant MKHTMLRenderer::VisitHTMLBlock(MKHTMLBlock& node) {
    LinesOf(node);
    mOutput.append(u'\n');
    return {};
}

QVariant MKHTMLRenderer::VisitCodeSpan(MKCodeSpan& node) {
    mOutput.append(QLatin1String("<code>"));
    // Marks the start of the content, which is examined again once it has been written.
    const qsizetype mark = mOutput.size();
    // A heading trims its own ends only: the spaces of a code span in it stay.
    const bool trimLeading = std::exchange(ShouldTrimLeadingWhitespace, false);
    const bool trimTrailing = std::exchange(ShouldTrimTrailingWhitespace, false);
    // A line ending is a space of the content, also at either end.
    if (node.LeadingLineEnding)
        mOutput.append(u' ');
    for (const MKBlockPtr& child : node.Children)
        Dispatch(*child);
    if (node.TrailingLineEnding)
        mOutput.append(u' ');
    // Restored, not just cleared, because the span may stand in a heading that still has text to
    // come.
    ShouldTrimLeadingWhitespace = trimLeading;
    ShouldTrimTrailingWhitespace = trimTrailing;
    // One space comes off each end when both ends have one and the content
    // is not made of spaces only.
    const qsizetype end = mOutput.size();
    // The test works on encoded output, which is harmless as the entities contain no spaces.
    // Length 2 is the least from which two characters can be taken, so a single space stays.
    if (end - mark >= 2 && mOutput.at(mark) == u' ' && mOutput.at(end - 1) == u' ') {
        bool onlySpaces = true;
        for (qsizetype i = mark; i < end; ++i)
            if (mOutput.at(i) != u' ') {
                onlySpaces = false;
                break;
            }
        if (!onlySpaces) {
            // The end is cut first, because removing the front would shift the position of the
            // last character. Content " a " becomes "a", while two spaces alone are kept.
            mOutput.truncate(end - 1);
            mOutput.remove(mark, 1);
        }
    }
    mOutput.append(QLatin1String("</code>"));
    return {};
}

QVariant MKHTMLRenderer::VisitTextBlock(MKTextBlock& node) {
    // The phantom spaces are put in front before trimming, so in a heading they are trimmed away
    // with the rest.
    QString text = node.PhantomSpaces > 0 ? SpacesString(node.PhantomSpaces) + node.Contents : node.Contents;
    if (ShouldTrimLeadingWhitespace || ShouldTrimTrailingWhitespace)
        text = Trimmed(text);
    MKBlockPtr parent = node.Parent();
    // Text inside HTML nodes is markup that has to reach the output unchanged; anywhere else it is
    // encoded.
    const bool raw =
        parent && (parent->Type == MKBlockTypes::HTMLBlock || parent->Type == MKBlockTypes::InlineHTML);
    mOutput.append(raw ? text : EncodePredefinedEntities(text));
    return {};
}

// ---- emphasis, links, images, inline HTML ----------------------------------

QVariant MKHTMLRenderer::VisitEmphasis(MKEmphasis& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput.append(QLatin1String("<em>"));
    Enter(node);
    return {};
}

QVariant MKHTMLRenderer::VisitStrongEmphasis(MKStrongEmphasis& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput.append(QLatin1String("<strong>"));
    Enter(node);
    return {};
}

QVariant MKHTMLRenderer::VisitInlineLink(MKInlineLink& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput.append(QLatin1String("<a href=\""));
    // A link without a destination still gets its attribute, with an empty value.
    AppendURL(node.Destination ? node.Destination->Value : QString());
    mOutput.append(u'"');
    if (node.HasTitle()) {
        mOutput.append(QLatin1String(" title=\""));
        // The title is encoded only; references and escapes in it are not resolved here, unlike
        // those in the info string of fenced code.
        mOutput.append(EncodePredefinedEntities(node.Title->Value));
        mOutput.append(u'"');
    }
    mOutput.append(u'>');
    Enter(node);
    return {};
}

QVariant MKHTMLRenderer::VisitInlineImage(MKInlineImage& node) {
    // The image writes itself completely and pushes no frame; otherwise its description would also
    // appear as HTML after the tag.
    mOutput.append(QLatin1String("<img src=\""));
    AppendURL(node.Destination ? node.Destination->Value : QString());
    mOutput.append(QLatin1String("\" alt=\""));
    // The alt text: the text runs of the description in document order,
    // as plain text, walked with an explicit stack.
    std::vector<std::pair<MKBlock*, size_t>> path{{&node, 0}};
    while (!path.empty()) {
        // Both names refer into the last entry of path, so they are invalid after pop_back or
        // emplace_back; each of those is followed by continue.
        auto& [parent, index] = path.back();
        if (index >= parent->Children.size()) {
            path.pop_back();
            // The parent's index still points at the node just finished and moves on only now. For
            // a description "a *b*" the walk writes "a ", enters the emphasis, writes "b" and
            // returns, giving "a b".
            if (!path.empty())
                ++path.back().second;
            continue;
        }
        MKBlock* child = parent->Children[index].get();
        if (child->Type == MKBlockTypes::InlineText) {
            // Before a line end, as the text would be written (a hard break is a
            // line end as well).
            const bool atBreak = index + 1 < parent->Children.size() &&
                                 parent->Children[index + 1]->Type == MKBlockTypes::SoftBreak;
            // Needed only for the call: a hard break gets no tag in an attribute, just the space
            // of the soft break that follows.
            bool hardBreak = false;
            AppendText(child->Characters,
                       atBreak ? LengthBeforeBreak(child->Characters, hardBreak) : child->Characters.size());
        } else if (child->Type == MKBlockTypes::SoftBreak) {
            mOutput.append(u' ');   // a line end in the description is a space in the alt text
        } else if (child->Type == MKBlockTypes::InlineHTML && static_cast<MKInlineHTML*>(child)->IsAutoLink) {
            // An autolink reads as its text, as written between the brackets.
            mOutput.append(EncodePredefinedEntities(static_cast<MKInlineHTML*>(child)->Label));
        }
        // Raw tags add nothing to the alt text, and an autolink has already given its label, so
        // inline HTML is not entered. Nested links and images are, and so contribute their own
        // descriptions.
        if (!child->Children.empty() && child->Type != MKBlockTypes::CodeSpan &&
            child->Type != MKBlockTypes::InlineHTML) {
            path.emplace_back(child, 0);
            continue;
        }
        ++index;
    }
    mOutput.append(u'"');
    if (node.HasTitle()) {
        mOutput.append(QLatin1String(" title=\""));
        mOutput.append(EncodePredefinedEntities(node.Title->Value));
        mOutput.append(u'"');
    }
    mOutput.append(QLatin1String(" />"));
    return {};
}

QVariant MKHTMLRenderer::VisitInlineHTML(MKInlineHTML& node) {
    // An autolink has its text in Label and its target in Destination, so its children are not
    // used.
    if (node.IsAutoLink) {
        mOutput.append(QLatin1String("<a href=\""));
        AppendURL(node.Destination);
        mOutput.append(QLatin1String("\">"));
        mOutput.append(EncodePredefinedEntities(node.Label));
        mOutput.append(QLatin1String("</a>"));
        return {};
    }
    // Raw HTML is written as it stands, also in a heading: a heading trims its
    // own ends only, not the spaces before a line end inside a tag or comment.
    const bool trimLeading = std::exchange(ShouldTrimLeadingWhitespace, false);
    const bool trimTrailing = std::exchange(ShouldTrimTrailingWhitespace, false);
    LinesOf(node);
    ShouldTrimLeadingWhitespace = trimLeading;
    ShouldTrimTrailingWhitespace = trimTrailing;
    return {};
}

// ---- lists ---------------------------------------------------------------

QVariant MKHTMLRenderer::VisitList(MKListBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    const auto& data = node.ListData;
    if (data && data->ListType == MKListTypes::Ordered) {
        // The attribute is left out for 1, where HTML starts counting anyway; a list from 0 gets
        // start="0".
        if (data->StartNumber == 1) {
            mOutput.append(QLatin1String("<ol>\n"));
        } else {
            mOutput.append(QLatin1String("<ol start=\""));
            mOutput.append(QString::number(data->StartNumber));
            mOutput.append(QLatin1String("\">\n"));
        }
    } else {
        mOutput.append(QLatin1String("<ul>\n"));
    }
    Enter(node);
    return {};
}

QVariant MKHTMLRenderer::VisitListItem(MKListItemBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput.append(QLatin1String("<li>"));
    // The flags must be set before the children are dispatched, as VisitParagraph and Exit read
    // them to decide about the paragraph tags. Only direct children receive them: a paragraph in a
    // quote inside the item is not touched here.
    for (const MKBlockPtr& child : node.Children) {
        child->IsChildOfTightList = node.IsChildOfTightList;
        child->IsChildOfListItem = true;
    }
    Enter(node);
    return {};
}

// ---- tables ----------------------------------------------------------------

QVariant MKHTMLRenderer::VisitTable(MKTableBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    // Head, body and rows come out in the order of the children; nothing is added for a part the
    // tree does not have.
    mOutput.append(QLatin1String("<table>\n"));
    Enter(node);
    return {};
}

QVariant MKHTMLRenderer::VisitTableHead(MKTableHeadBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput.append(QLatin1String("<thead>\n"));
    Enter(node);
    return {};
}

QVariant MKHTMLRenderer::VisitTableBody(MKTableBodyBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput.append(QLatin1String("<tbody>\n"));
    Enter(node);
    return {};
}

QVariant MKHTMLRenderer::VisitTableRow(MKTableRowBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    mOutput.append(QLatin1String("<tr>\n"));
    Enter(node);
    return {};
}

QVariant MKHTMLRenderer::VisitTableCell(MKTableCellBlock& node) {
    if (!mWalking) {
        Walk(node);
        return {};
    }
    // The tag is left open for the alignment style. Exit reads IsHeader again for the closing tag,
    // so it must not change in between.
    mOutput.append(node.IsHeader ? QLatin1String("<th") : QLatin1String("<td"));
    switch (node.Alignment) {
    case MKTableColumnAlignments::Left:
        mOutput.append(QLatin1String(" style=\"text-align: left;\""));
        break;
    case MKTableColumnAlignments::Center:
        mOutput.append(QLatin1String(" style=\"text-align: center;\""));
        break;
    case MKTableColumnAlignments::Right:
        mOutput.append(QLatin1String(" style=\"text-align: right;\""));
        break;
    // A column without one of the three alignments gets no style attribute.
    default:
        break;
    }
    mOutput.append(u'>');
    Enter(node);
    return {};
}

} // namespace DozevazaDed
