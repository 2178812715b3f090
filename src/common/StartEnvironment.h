#pragma once
#include <QProcessEnvironment>

namespace Gearloft {

// The environment the program was started with. Libraries may add to the
// process's own once they run (the web engine sets a variable of its own
// when it starts), so the programs this one starts or opens are given this
// copy: they see what the user gave the program, nothing more.
// Taken at the first call; main makes it first, before anything else runs.
void KeepStartEnvironment();

// NAME=VALUE entries, ending in a null pointer (for posix_spawn and execve).
char* const* StartEnvironment();

QProcessEnvironment StartProcessEnvironment();

} // namespace Gearloft
