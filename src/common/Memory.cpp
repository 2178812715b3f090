#include "common/Memory.h"

#include <sys/mman.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Gearloft {

void AdviseHugePages(void* start, qsizetype bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr quintptr Huge = quintptr(2) << 20;
    if (bytes < qsizetype(2 * Huge))
        return;
    const quintptr from = (quintptr(start) + Huge - 1) & ~(Huge - 1);
    const quintptr to = (quintptr(start) + quintptr(bytes)) & ~(Huge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    Q_UNUSED(start);
    Q_UNUSED(bytes);
#endif
}

void TuneAllocator()
{
#ifdef __GLIBC__
    // Large blocks are mapped on their own. With glibc's moving threshold
    // they end up in the heap once one is freed, and then each growth of a
    // large text document (many MB of block tables) copies and re-sorts the
    // heap, holding the window for a tenth of a second or more each time.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

} // namespace Gearloft
