#include "markdown/ToHTML.h"
#include "markdown/MKHTMLRenderer.h"
#include "markdown/MKParser.h"

#include <memory>

namespace DozevazaDed {

namespace {
std::unique_ptr<MKParser> mParser;
} // namespace

QString ToHTML(const QString& markdown) {
    if (!mParser)
        mParser = std::make_unique<MKParser>();
    // Block phase for the whole text (it gathers the link reference definitions);
    // then each top-level block gets its inline phase, is written and is freed
    // while its nodes are still in the cache.
    mParser->RunInlinePhase = false;
    std::shared_ptr<MKDocument> document = mParser->ParseSource(markdown);
    MKDocument& doc = *document;
    MKHTMLRenderer renderer;
    return renderer.RenderAndRelease(doc, [&doc](MKBlock& block) { MKParser::ParseInlinesOf(block, doc); });
}

} // namespace DozevazaDed
