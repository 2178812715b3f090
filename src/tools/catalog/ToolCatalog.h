#pragma once
// Every tool of the program. Only the start-up (and the catalogue's tests)
// know this list; the shell sees tools through the registry alone.

namespace ToolCatalog {
// Creates and registers every tool, in creation order.
void RegisterAllTools();
// Makes the registry load the whole catalogue on first use.
void Install();
} // namespace ToolCatalog
