#pragma once
// Entry point of the Markdown engine.
#include <QString>

namespace DozevazaDed {

// The HTML fragment for a Markdown text (line feeds only, no document
// wrapper). Uses one parser for the life of the process, so calls must not
// overlap. MKException passes to the caller.
QString ToHTML(const QString& markdown);

} // namespace DozevazaDed
