// Starts as the program does, then says what it runs with: its pid before
// and after the start, GLIBC_TUNABLES, and the flags of the mapping under a
// large block of its own.
#include "common/Memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    // The first start notes its pid; the second finds it.
    if (!std::getenv("HUGE_PAGES_CHILD_FIRST_PID"))
        setenv("HUGE_PAGES_CHILD_FIRST_PID", std::to_string(getpid()).c_str(), 1);
    Gearloft::RestartWithHugePages(argv);
    const std::size_t bytes = std::size_t(64) << 20;
    auto* block = static_cast<char*>(std::malloc(bytes));
    std::memset(block, 1, bytes);
    std::string flags = "(no mapping)";
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        // A mapping's first line is its range; its fields follow.
        unsigned long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2) {
            inside = reinterpret_cast<unsigned long>(block) >= from && reinterpret_cast<unsigned long>(block) < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) {
            flags = line.substr(8);
            break;
        }
    }
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("first %s\nnow %d\ntunables %s\nflags%s\nargs", std::getenv("HUGE_PAGES_CHILD_FIRST_PID"), int(getpid()),
                tunables ? tunables : "(none)", flags.c_str());
    for (int i = 1; i < argc; ++i)
        std::printf(" %s", argv[i]);
    std::printf("\n");
    std::free(block);
    return 0;
}
