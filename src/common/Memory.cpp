#include "common/Memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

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

std::string TunablesWithHugePages(const char* current)
{
    static constexpr char Key[] = "glibc.malloc.hugetlb";
    const std::string now = current ? current : "";
    // Tunables are name=value pairs split by colons.
    for (std::string::size_type at = 0; at <= now.size();) {
        const auto end = std::min(now.find(':', at), now.size());
        const std::string pair = now.substr(at, end - at);
        if (pair.compare(0, sizeof Key - 1, Key) == 0 && pair.size() >= sizeof Key && pair[sizeof Key - 1] == '=')
            return {};
        at = end + 1;
    }
    const std::string add = std::string(Key) + "=1";
    return now.empty() ? add : now + ":" + add;
}

void RestartWithHugePages(char** argv)
{
#ifdef __GLIBC__
    if (!argv || !argv[0])
        return;
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = TunablesWithHugePages(before);
    if (tunables.empty())
        return;
    const std::string kept = before ? before : "";
    // Set before the start: the new image finds it and starts no further.
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Not started again (no /proc): run as it is, and children as asked.
    if (before)
        setenv("GLIBC_TUNABLES", kept.c_str(), 1);
    else
        unsetenv("GLIBC_TUNABLES");
#else
    Q_UNUSED(argv);
#endif
}

} // namespace Gearloft
