#pragma once
// A figure from /proc/self/status in kB ("VmRSS:", "VmHWM:"), 0 if missing.
#include <fstream>
#include <string>

inline long long StatusKb(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string k(key);
    while (std::getline(f, line))
        if (line.compare(0, k.size(), k) == 0)
            return std::stoll(line.substr(k.size() + 1));
    return 0;
}
