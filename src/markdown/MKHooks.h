#pragma once
// Functions the block phase calls but that the inline parser and the character
// reference resolver define.
#include <QString>

namespace DozevazaDed {

class MKBlock;

// Inline phase of one inline container (ATX heading, paragraph, setext heading, table
// cell): reads container.Characters and appends the inline nodes to its Children.
// Defined by the inline parser (MKInlineScanner.cpp).
void ParseContainerInlines(MKBlock& container);

// Character references and backslash escapes resolved in one left-to-right pass; a
// character produced by a reference is final. Defined by the reference resolver.
QString ResolveReferencesAndEscapes(const QString& text);

} // namespace DozevazaDed
