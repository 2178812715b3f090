#pragma once
#include <QString>
#include <QtGlobal>

namespace Gearloft {

// A large buffer is filled once, front to back. Where each 4 KiB page fault
// is expensive (some virtual machines take tens of microseconds), 2 MiB
// pages make filling it many times cheaper; the advice is only a hint. Only
// the 2 MiB pages wholly inside [start, start + bytes) are advised, so a
// caller's own block is all that changes, whichever allocator made it.
void AdviseHugePages(void* start, qsizetype bytes);

// Room in `text` for `units` UTF-16 units, made before any of it is
// touched and advised as above: for a large string the program fills once,
// up to that size. (Advice splits the block's mapping; the allocator may
// then copy the block when it grows, rather than extend it in place.)
void ReserveWithHugePages(QString& text, qsizetype units);

// The allocator settings the program runs with, made in-process through the
// allocator's public settings only (nothing in the environment, so no child
// inherits them; no allocation function of the program's own). Call it
// first in main, before any thread starts and before the first large block.
void TuneAllocator();

} // namespace Gearloft
