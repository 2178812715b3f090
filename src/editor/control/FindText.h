#pragma once
// Literal text search over the editor's document, in code-point offsets.
#include "editor/text/GapBuffer.h"
#include <QString>

namespace SyntaxArea {

struct FindMatch {
    qint64 Offset = -1; // -1: nothing found
    qint64 Length = 0;
    bool Found() const { return Offset >= 0; }
};

// The text with every regular-expression metacharacter escaped, so that it
// matches only itself.
QString EscapeFindPattern(const QString& text);

// The first occurrence of `what` that starts at or after the code-point
// offset `start`, compared character by character (with ignoreCase, by
// simple case folding), in time linear in both lengths. Line ends match only
// the same line-end characters. Empty `what`: not found.
FindMatch FindLiteral(const GapBuffer& document, const QString& what, bool ignoreCase, qint64 start);

} // namespace SyntaxArea
