#pragma once
// The two editor themes the program carries, "Nova Light" and "Nova Dark".
#include <QString>

namespace SyntaxArea::EmbeddedThemes {

QString Document(bool dark);

} // namespace SyntaxArea::EmbeddedThemes
