#include "common/Memory.h"

#include <QString>

#include <cstdlib>
#include <cstring>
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

void ReserveWithHugePages(QString& text, qsizetype units)
{
    if (units <= text.capacity())
        return;
    const bool fresh = text.isEmpty();
    text.reserve(units);
    // Only a string nothing was copied into yet: the rest is new pages.
    if (fresh)
        AdviseHugePages(text.data(), units * qsizetype(sizeof(QChar)));
}

namespace {

// The user (or a packager) set the threshold at start: theirs stands.
bool ThresholdGivenAtStart()
{
    if (std::getenv("MALLOC_MMAP_THRESHOLD_"))
        return true;
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, "glibc.malloc.mmap_threshold=");
}

} // namespace

void TuneAllocator()
{
#ifdef __GLIBC__
    // Large blocks are mapped on their own. With glibc's moving threshold
    // they end up in the heap once one is freed, and then each growth of a
    // large text document (many MB of block tables) copies and re-sorts the
    // heap, holding the window for a tenth of a second or more each time.
    // Only through mallopt, the allocator's public setting: an allocator put
    // in front of glibc's either takes it as its own or leaves it to glibc's,
    // which then serves nothing; none of its blocks is touched here.
    if (!ThresholdGivenAtStart())
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

} // namespace Gearloft
