#include "markdown/ToHTML.h"
#include "markdown/MKHTMLRenderer.h"
#include "markdown/MKArena.h"
#include "markdown/MKParser.h"

namespace DozevazaDed {

QString ToHTML(const QString& markdown) {
    // Parser state belongs to this call only; what the engine shares between
    // calls (entity and tag tables, the arena's block pool) is read-only or
    // locked.
    MKParser parser;
    // Block phase for the whole text (it gathers the link reference definitions);
    // then each top-level block gets its inline phase, is written and is freed
    // while its nodes are still in the cache.
    parser.RunInlinePhase = false;
    std::shared_ptr<MKDocument> document = parser.ParseSource(markdown);
    MKDocument& doc = *document;
    MKHTMLRenderer renderer;
    return renderer.RenderAndRelease(doc, [&doc](MKBlock& block) {
        // The block's inline nodes get an arena of their own, which goes (back to the
        // block pool, still warm) with the block once it is written: memory stays at
        // about one top-level block's worth instead of growing with the text.
        MKArena* arena = MKArena::Create();
        MKParser::ParseInlinesOf(block, doc, arena);
        arena->Release();
    });
}

} // namespace DozevazaDed
