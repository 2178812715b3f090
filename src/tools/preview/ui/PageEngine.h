#pragma once
// The web engine the previews draw with, before it starts: its switches, and
// whether it can start at all. The engine reads its switches once, when it
// starts, and some failures at its start end the whole process (Chromium
// ends it when, as root, its sandbox is on); so the start is tried first in
// a process of its own, and a preview whose engine cannot start says so.
#include <QString>

namespace PageEngine {

// Adds the switches the program's engine needs where the engine reads them;
// once, before the engine starts. Never to the environment the programs
// started from here get.
void SetSwitches();

// Empty where the engine starts here, else why it does not, in words. The
// engine is tried once a process, with the switches set, in a check program
// of its own that waits: the first call waits for it.
QString StartProblem();

// Sets the switches and starts the check on a thread of its own, so that the
// first preview seldom waits for it; once, from the UI thread, after the
// appearance is known.
void StartCheck();

// The check program run.
QString CheckProgramPath();

} // namespace PageEngine
