// Stands in for the search program beside a copy of gearloft and says what
// it was started with: the name of the program that started it (which waits
// for its greeting, so it still runs), whether it runs in secure mode, and
// its environment. It then ends without a greeting.
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

extern char** environ;

namespace {

// One entry per line: backslashes and line breaks escaped.
std::string Escaped(const char* s)
{
    std::string out;
    for (; *s; ++s) {
        if (*s == '\\')
            out += "\\\\";
        else if (*s == '\n')
            out += "\\n";
        else
            out += *s;
    }
    return out;
}

} // namespace

int main()
{
    std::string comm;
    std::ifstream in("/proc/" + std::to_string(getppid()) + "/comm");
    std::getline(in, comm);
    std::printf("probe parent %s\n", comm.c_str());
    std::printf("probe secure %lu\n", getauxval(AT_SECURE));
    for (char** e = environ; *e; ++e)
        std::printf("probe env %s\n", Escaped(*e).c_str());
    std::fflush(stdout);
    return 0;
}
