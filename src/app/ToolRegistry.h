#pragma once
// The process-wide list of tools, in registry order (category, then name).
#include "app/ITool.h"
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ToolRegistry {

using ToolList = std::vector<ITool*>;

// The registry's own list (same object on every call); loads it first.
const ToolList& All();
void EnsureLoaded();
// First tool whose name equals `name`, ignoring case; nullptr when none.
ITool* Find(const QString& name);
// Tools whose search text holds every space-separated term of `query`.
ToolList Search(const QString& query);
// Paste and Detect's choice among `tools`: the first tool with the highest
// score above 19, or nullptr when none scores above 19. Calls only the
// tools' Detect, so it may run on a worker once the registry is loaded.
ITool* DetectBest(const ToolList& tools, const QString& text);
// Appends without sorting or checking; the registry takes ownership.
void Register(std::unique_ptr<ITool> tool);

// What loading runs: the program's start-up installs the tool catalogue
// here. Without a loader the registry stays empty.
void SetLoader(std::function<void()> loader);

// Tests only: forget every tool so loading can run again; with
// markLoaded the registry stays empty until tests Register their own.
void ResetForTesting(bool markLoaded = false);
// Tests only: forget every tool; the next load runs `loader` (which calls
// Register) instead of the catalogue, then sorts as usual. Empty restores it.
void SetLoaderForTesting(std::function<void()> loader);

} // namespace ToolRegistry
