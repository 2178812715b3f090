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
    std::shared_ptr<MKDocument> document = mParser->ParseSource(markdown);
    MKHTMLRenderer renderer;
    return renderer.VisitDocument(*document).toString();
}

} // namespace DozevazaDed
