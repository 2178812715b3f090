#pragma once
// The two editor themes the program carries, "Nova Light" and "Nova Dark":
// the TOML documents in data/themes, compiled in as Qt resources.
#include "editor/syntax/EditorTheme.h"
#include <QString>
#include <memory>

namespace SyntaxArea::EmbeddedThemes {

// The theme document as the loader completes it: the files list only what
// differs from a plain style, here every style has all six keys.
QString Document(bool dark);
// The theme, parsed once per process and shared by every editor (safe
// from any thread).
std::shared_ptr<const EditorTheme> Theme(bool dark);
// Themes parsed so far in this process (tests).
int ParseCount();

} // namespace SyntaxArea::EmbeddedThemes
