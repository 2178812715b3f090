#include "markdown/ToHTML.h"
#include "markdown/MKHTMLRenderer.h"
#include "markdown/MKArena.h"
#include "markdown/MKParser.h"

namespace DozevazaDed {

namespace {

// A link reference definition has a label closed by "]" with ":" right after it.
bool MayDefineReferences(const std::vector<TextLine>& lines) {
    for (const TextLine& line : lines) {
        const std::u32string& c = line.Characters;
        for (size_t i = c.find(U']'); i != std::u32string::npos; i = c.find(U']', i + 1))
            if (i + 1 < c.size() && c[i + 1] == U':')
                return true;
    }
    return false;
}

} // namespace

QString ToHTML(const QString& markdown) {
    // Parser state belongs to this call only; what the engine shares between
    // calls (entity and tag tables, the arena's block pool) is read-only or
    // locked.
    //
    // The block phase streams: each top-level block is written as soon as it is
    // complete and freed right after, so memory stays at about one block's worth
    // (plus the lines) however long the text. A block may use a definition that
    // comes later, so when the text may hold definitions a first streaming pass
    // gathers them (and keeps nothing else).
    const std::shared_ptr<const std::vector<TextLine>> lines = MKParser::SplitLines(markdown);
    QHash<QString, std::shared_ptr<MKLinkReferenceDefinition>> references;
    if (MayDefineReferences(*lines)) {
        MKParser gather;
        gather.RunInlinePhase = false;
        gather.TopLevelBlockDone = [](MKBlockPtr) {};
        gather.CodeAndHTMLText = false;
        references = gather.ParseLines(lines)->References;
    }
    MKHTMLRenderer renderer;
    renderer.BeginBlocks(lines->empty() ? 0 : lines->back().Finish());
    MKParser parser;
    parser.RunInlinePhase = false;
    parser.InitialReferences = std::move(references);
    // The inline nodes of each block go into an arena of their own, which is used
    // again (still warm) for the next block once the block is written and freed.
    struct InlineArena {
        MKArena* arena = MKArena::Create();
        ~InlineArena() { arena->Release(); }
        MKArena* Fresh() {
            if (!arena->Rewind()) {
                arena->Release();
                arena = MKArena::Create();
            }
            return arena;
        }
    } inlineArena;
    parser.TopLevelBlockDone = [&renderer, &inlineArena](MKBlockPtr block) {
        if (const std::shared_ptr<MKDocument> document = block->Document())
            MKParser::ParseInlinesOf(*block, *document, inlineArena.Fresh());
        renderer.AppendBlock(*block);
    };
    parser.ParseLines(lines);
    return renderer.TakeOutput();
}

} // namespace DozevazaDed
