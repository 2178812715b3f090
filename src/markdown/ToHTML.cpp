#include "markdown/ToHTML.h"
#include "markdown/MKHTMLRenderer.h"
#include "markdown/MKArena.h"
#include "markdown/MKParser.h"

#include <cstring>

namespace DozevazaDed {

namespace {

// A link reference definition has a label closed by "]" with ":" right after it.
bool MayDefineReferences(const std::vector<TextLine>& lines) {
    for (const TextLine& line : lines) {
        std::u32string_view c = line.Characters;
        for (size_t i = c.find(U']'); i != std::u32string::npos; i = c.find(U']', i + 1))
            if (i + 1 < c.size() && c[i + 1] == U':')
                return true;
    }
    return false;
}

// The inline nodes of each block go into an arena of their own, which is used
// again (still warm) for the next block once the block is written and freed.
struct InlineArena {
    MKArena* arena = MKArena::Create();
    InlineArena() = default;
    InlineArena(const InlineArena&) = delete;
    InlineArena& operator=(const InlineArena&) = delete;
    ~InlineArena() { arena->Release(); }
    MKArena* Fresh() {
        if (!arena->Rewind()) {
            arena->Release();
            arena = MKArena::Create();
        }
        return arena;
    }
};

// A top-level block written while a label it used was not (yet) defined.
struct Unsure {
    qint64 FirstLine = 0;      // index of its first line
    qint64 EndLine = -1;       // index of the first line of the next block (-1: the end)
    qsizetype OutputFrom = 0;  // its HTML in the output
    qsizetype OutputTo = 0;
    std::vector<QString> Missed; // keys looked up and not found (a set costs far more)
};

struct UnsureBlocks {
    // Each costs a few hundred bytes and, if written again, a parse of its own: past
    // this many, only the keys are kept, and if one of them gets defined the whole
    // text is written again.
    static constexpr size_t kMaxBlocks = 10000;
    std::vector<Unsure> Blocks;
    QSet<QString> MoreMissed;
};

// Streams lines through the parser: each top-level block is parsed inline, written
// and freed as soon as it is complete. With unsure set, the blocks that looked up a
// label that was not defined at the time are noted there.
std::shared_ptr<MKDocument> Stream(const std::shared_ptr<const std::vector<TextLine>>& lines, MKParser& parser,
                                   MKHTMLRenderer& renderer, UnsureBlocks* unsure,
                                   const std::function<void(qint64)>* release = nullptr) {
    InlineArena inlineArena;
    QSet<QString> missed;
    parser.RunInlinePhase = false;
    parser.TopLevelBlockDone = [&](MKBlockPtr block) {
        const std::shared_ptr<MKDocument> document = block->Document();
        const qint64 firstLine = block->LineNumber - 1;
        if (unsure && !unsure->Blocks.empty() && unsure->Blocks.back().EndLine < 0)
            unsure->Blocks.back().EndLine = firstLine;
        const qsizetype from = renderer.Output().size();
        // The characters of the lines read so far are copied into the blocks: their
        // buffers go back (and take the inline nodes that follow).
        if (release) (*release)(parser.LinesDone());
        if (document) {
            document->MissedReferences = unsure ? &missed : nullptr;
            MKParser::ParseInlinesOf(*block, *document, inlineArena.Fresh());
            document->MissedReferences = nullptr;
        }
        renderer.AppendBlock(*block);
        if (!missed.isEmpty()) {
            if (unsure->Blocks.size() < UnsureBlocks::kMaxBlocks)
                unsure->Blocks.push_back({firstLine, -1, from, renderer.Output().size(), {missed.cbegin(), missed.cend()}});
            else
                unsure->MoreMissed.unite(missed);
            missed.clear();
        }
    };
    return parser.ParseLines(lines);
}

QString Render(const QString& markdown);

} // namespace

QString ToHTML(const QString& markdown) {
    // A byte order mark that a file began with marks its encoding and is no
    // text: the first line is read as written after it.
    if (markdown.startsWith(QChar(0xFEFF))) return Render(markdown.mid(1));
    return Render(markdown);
}

namespace {

QString Render(const QString& markdown) {
    // Parser state belongs to this call only; what the engine shares between
    // calls (entity and tag tables, the arena's block pool) is read-only or
    // locked.
    //
    // The block phase streams: each top-level block is written as soon as it is
    // complete and freed right after, so memory stays at about one block's worth
    // (plus the lines) however long the text. A block may use a definition that
    // comes later: the blocks that looked up a label not defined at the time are
    // noted, and those whose label turns out to be defined further on are parsed
    // and written again with all the definitions (from their own lines).
    std::function<void(qint64)> release;
    const std::shared_ptr<const std::vector<TextLine>> lines = MKParser::SplitLines(markdown, release);
    const qint64 sourceLength = lines->empty() ? 0 : lines->back().Finish();
    const bool mayDefine = MayDefineReferences(*lines);
    UnsureBlocks unsureBlocks;
    MKHTMLRenderer renderer;
    renderer.BeginBlocks(sourceLength);
    MKParser parser;
    // Without definitions no block is written again, so no line is read twice.
    const std::shared_ptr<MKDocument> document =
        Stream(lines, parser, renderer, mayDefine ? &unsureBlocks : nullptr, mayDefine ? nullptr : &release);
    QHash<QString, std::shared_ptr<MKLinkReferenceDefinition>> references = document->References;
    auto definedLater = [&references](const auto& keys) {
        for (const QString& key : keys)
            if (references.contains(key)) return true;
        return false;
    };
    // Only labels defined later count.
    std::vector<Unsure>& unsure = unsureBlocks.Blocks;
    std::erase_if(unsure, [&definedLater](const Unsure& u) { return !definedLater(u.Missed); });
    const bool tooMany = definedLater(unsureBlocks.MoreMissed);
    if (unsure.empty() && !tooMany) return renderer.TakeOutput();

    if (tooMany || parser.TableFillerExhausted()) {
        // Too many blocks to write again one by one, or the filler budget of a part
        // would not be what it was in the whole: write everything again with all the
        // definitions.
        MKParser again;
        again.InitialReferences = std::move(references);
        renderer.BeginBlocks(sourceLength);
        Stream(lines, again, renderer, nullptr);
        return renderer.TakeOutput();
    }
    // The blocks again, each from its own lines with all the definitions.
    std::vector<QString> parts;
    parts.reserve(unsure.size());
    qsizetype size = renderer.Output().size();
    bool grows = true;
    MKHTMLRenderer partRenderer;
    for (const Unsure& u : unsure) {
        MKParser part;
        part.InitialReferences = references;
        part.FirstLine = u.FirstLine;
        part.LineCount = u.EndLine < 0 ? -1 : u.EndLine - u.FirstLine;
        partRenderer.BeginBlocks(0);
        Stream(lines, part, partRenderer, nullptr);
        parts.push_back(partRenderer.TakeOutput());
        const qsizetype delta = parts.back().size() - (u.OutputTo - u.OutputFrom);
        grows = grows && delta >= 0;
        size += delta;
    }
    QString html = renderer.TakeOutput();
    if (!grows) {
        QString out;
        out.reserve(size);
        qsizetype copied = 0;
        for (size_t k = 0; k < unsure.size(); ++k) {
            out.append(QStringView(html).mid(copied, unsure[k].OutputFrom - copied));
            out.append(parts[k]);
            copied = unsure[k].OutputTo;
        }
        out.append(QStringView(html).mid(copied));
        return out;
    }
    // Resolving a label makes a block longer: the parts go in place, moving the text
    // after each to the right, from the end backwards (no second copy of the output).
    qsizetype tail = html.size();
    html.resize(size);
    QChar* d = html.data();
    qsizetype write = size;
    for (size_t k = unsure.size(); k-- > 0;) {
        const Unsure& u = unsure[k];
        const qsizetype after = tail - u.OutputTo;
        write -= after;
        std::memmove(d + write, d + u.OutputTo, static_cast<size_t>(after) * sizeof(QChar));
        write -= parts[k].size();
        std::memcpy(d + write, parts[k].constData(), static_cast<size_t>(parts[k].size()) * sizeof(QChar));
        tail = u.OutputFrom;
    }
    return html;
}

} // namespace

} // namespace DozevazaDed
