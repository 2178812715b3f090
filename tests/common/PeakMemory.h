#pragma once
// Resident memory figures of this process (Linux), for tests that bound how
// much a piece of work takes.
#include <QtGlobal>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <unistd.h>

// A figure of /proc/self/status ("VmRSS:", "VmHWM:") in KB; -1 if missing.
inline qint64 StatusKb(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string k(key);
    while (std::getline(f, line))
        if (line.compare(0, k.size(), k) == 0)
            return std::stoll(line.substr(k.size() + 1));
    return -1;
}

// Sets the process's peak resident memory back to what it holds now.
inline bool ResetPeakMemory()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return false;
    const bool reset = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return reset;
}

// How far the resident set grew above its level at the start while fn ran,
// in bytes; -1 where the system cannot tell. Free heap is handed back
// first, so that growth shows as new pages.
inline qint64 PeakGrowth(const std::function<void()>& fn)
{
    malloc_trim(0);
    if (!ResetPeakMemory())
        return -1;
    const qint64 before = StatusKb("VmRSS:");
    const qint64 peak = StatusKb("VmHWM:");
    if (before < 0 || peak < 0 || peak > before + 1024)
        return -1;
    fn();
    return (StatusKb("VmHWM:") - before) * 1024;
}
