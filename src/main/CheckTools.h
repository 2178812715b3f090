#pragma once
#include <QString>

class MainWindow;

// gearloft --check-tools[=Name,Name...]: once the window shows, opens each
// tool named (every tool when none is), one an event-loop turn, and paints
// the window after each, saying each tool's status line; then it ends the
// program through File > Exit, with 0 if every tool opened. For a packager
// or a CI step to run the program whole.
namespace CheckTools {

// The flag's tool names ("" for every tool), or false when argument is no
// such flag.
bool Parse(const char* argument, QString& names);

// Starts the walk in the window's event loop.
void Start(MainWindow* window, const QString& names);

// The program's exit code once the event loop ran with the walk (`ran`: what
// the loop returned).
int ExitCode(int ran);

} // namespace CheckTools
