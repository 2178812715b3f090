#include "common/Memory.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

// A sanitizer brings its own malloc; then glibc's is not to be wrapped.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define GEARLOFT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GEARLOFT_SANITIZED 1
#endif
#if defined(__GLIBC__) && !defined(GEARLOFT_SANITIZED)
#define GEARLOFT_ADVISED_MALLOC 1
#endif

#ifdef GEARLOFT_ADVISED_MALLOC
extern "C" {
void* __libc_malloc(std::size_t bytes);
void* __libc_calloc(std::size_t count, std::size_t bytes);
void* __libc_realloc(void* block, std::size_t bytes);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> gAdviseLargeBlocks{false};
constexpr std::size_t LargeBlock = std::size_t(4) << 20;

// A block glibc mapped on its own gets 2 MiB pages, before its pages are
// first touched: what glibc does itself with glibc.malloc.hugetlb=1, a
// tunable only read at start. Before the block are two words: the offset
// from the mapping's start, and the size, with bit 1 set for a mapping of
// its own. The whole mapping is advised: advice on part of it would split
// it, and glibc could then no longer grow it in place (mremap), but would
// copy it whole into a new block at each growth.
bool IsMapped(const void* block)
{
    return static_cast<const std::size_t*>(block)[-1] & 2;
}

void AdviseIfMapped(void* block, std::size_t bytes)
{
    if (!block || bytes < LargeBlock || !gAdviseLargeBlocks.load(std::memory_order_relaxed) || !IsMapped(block))
        return;
    const auto* words = static_cast<const std::size_t*>(block) - 2;
    char* mapping = reinterpret_cast<char*>(const_cast<std::size_t*>(words)) - words[0];
    madvise(mapping, words[0] + (words[1] & ~std::size_t(7)), MADV_HUGEPAGE);
}

// A new block mapped on its own, in glibc's form for one (the two words
// above), advised before any page is touched: glibc's free, realloc
// (mremap) and malloc_usable_size take it as one of theirs. glibc itself
// may serve a large block from free space in its heap; grown later, such
// a block is copied whole again, into fresh pages.
void* MapBlock(std::size_t bytes)
{
    constexpr std::size_t Header = 2 * sizeof(std::size_t);
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    if (bytes > std::size_t(-1) / 2)
        return nullptr;
    const std::size_t total = (bytes + Header + page - 1) & ~(page - 1);
    void* mapping = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    madvise(mapping, total, MADV_HUGEPAGE);
    auto* words = static_cast<std::size_t*>(mapping);
    words[0] = 0;
    words[1] = total | 2;
    return words + 2;
}

} // namespace

// glibc's own allocator, seen through these (ELF interposition, as glibc
// allows): every library's large blocks get the advice too. Blocks stay
// glibc's, so its other functions (free, malloc_usable_size, memalign)
// take them as ever.
extern "C" {

void* malloc(std::size_t bytes)
{
    void* block = __libc_malloc(bytes);
    AdviseIfMapped(block, bytes);
    return block;
}

void* calloc(std::size_t count, std::size_t bytes)
{
    void* block = __libc_calloc(count, bytes);
    if (block && bytes && count <= std::size_t(-1) / bytes)
        AdviseIfMapped(block, count * bytes);
    return block;
}

void* realloc(void* block, std::size_t bytes)
{
    // A block of the heap growing large: glibc would copy it into a fresh
    // mapping of its own, touching its pages before they are advised, or
    // into free space of its heap, to copy it whole again at each growth.
    // Moved here instead, into a mapping advised first; from then on glibc
    // grows it in place (mremap), and its new pages are touched as used.
    if (block && bytes >= LargeBlock && gAdviseLargeBlocks.load(std::memory_order_relaxed) && !IsMapped(block)) {
        const std::size_t held = malloc_usable_size(block);
        if (held < bytes) {
            void* fresh = MapBlock(bytes);
            if (!fresh) {
                fresh = __libc_malloc(bytes);
                if (!fresh)
                    return nullptr;
                AdviseIfMapped(fresh, bytes);
            }
            std::memcpy(fresh, block, held);
            __libc_free(block);
            return fresh;
        }
    }
    void* moved = __libc_realloc(block, bytes);
    AdviseIfMapped(moved, bytes);
    return moved;
}

void free(void* block)
{
    __libc_free(block);
}

} // extern "C"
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
#ifdef GEARLOFT_ADVISED_MALLOC
    // Where huge pages wait for advice (THP "madvise", common), large
    // blocks would get 4 KiB pages, and their first touch, tens of MB at a
    // time as a large text document grows or is copied, costs a fault each.
    gAdviseLargeBlocks.store(true, std::memory_order_relaxed);
#endif
}

} // namespace Gearloft
