#pragma once
// Entry point of the Markdown engine.
#include <QString>

namespace DozevazaDed {

// The HTML fragment for a Markdown text (line feeds only, no document
// wrapper). Re-entrant: every call has its own parser and node arena, so
// calls may overlap on any number of threads. MKException passes to the
// caller.
QString ToHTML(const QString& markdown);

} // namespace DozevazaDed
