#include "common/Memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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

std::string TunablesWithHugePages(const char* current, const char* thpEnabled)
{
    // Where pages are huge always, or never, the advice changes nothing.
    if (!thpEnabled || !std::strstr(thpEnabled, "[madvise]"))
        return {};
    static constexpr char Set[] = "glibc.malloc.hugetlb=";
    const std::string now = current ? current : "";
    // Tunables are name=value pairs split by colons.
    for (std::string::size_type at = 0; at <= now.size();) {
        const auto end = std::min(now.find(':', at), now.size());
        if (now.compare(at, sizeof Set - 1, Set) == 0 && at + sizeof Set - 1 <= end)
            return {};
        at = end + 1;
    }
    const std::string add = std::string(Set) + "1";
    return now.empty() ? add : now + ":" + add;
}

void RestartWithHugePages(char** argv)
{
#ifdef __GLIBC__
    if (!argv || !argv[0])
        return;
    char mode[256] = {};
    if (const int fd = open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC); fd >= 0) {
        const ssize_t n = read(fd, mode, sizeof mode - 1);
        mode[n > 0 ? n : 0] = '\0';
        close(fd);
    }
    const char* before = std::getenv("GLIBC_TUNABLES");
    const std::string tunables = TunablesWithHugePages(before, mode);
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
