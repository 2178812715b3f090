#pragma once
#include <QtGlobal>
#include <string>

namespace Gearloft {

// A large buffer is filled once, front to back. Where each 4 KiB page fault
// is expensive (some virtual machines take tens of microseconds), 2 MiB
// pages make filling it many times cheaper; the advice is only a hint.
void AdviseHugePages(void* start, qsizetype bytes);

// The value of GLIBC_TUNABLES (`current`, or none) that also asks glibc's
// malloc for 2 MiB pages under its large blocks; empty where `current`
// already says how (a choice of the user's stands), or where the kernel's
// huge page mode (`thpEnabled`, as its sysfs file reads) is not "madvise":
// there the advice would change nothing, and a start costs time.
std::string TunablesWithHugePages(const char* current, const char* thpEnabled);

// glibc reads its tunables once, at start: starts this program again, same
// arguments, with large blocks on 2 MiB pages. A large text document grows
// by copying its buffers into fresh blocks, tens of MB at a time, and
// with 4 KiB pages such a copy can hold the window for a tenth of a second
// or more. Returns where nothing is to do or the start fails. Call it first
// in main, before any thread starts.
void RestartWithHugePages(char** argv);

} // namespace Gearloft
