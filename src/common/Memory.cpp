#include "common/Memory.h"

#include <sys/mman.h>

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

} // namespace Gearloft
