// Stands in for a program that gearloft starts (its search program, the
// desktop's opener, the page engine's check) and says, in one line on its
// output, the ids and capabilities it runs with as the kernel shows them:
// "ids NAME|Uid: R E S F|Gid: R E S F|Groups: ...|CapPrm: ...|CapEff: ...|CapAmb: ...".
// It then ends with 1: a check it stands in for failed, a search program
// never greeted.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int, char** argv)
{
    const char* slash = std::strrchr(argv[0], '/');
    std::string line = std::string("ids ") + (slash ? slash + 1 : argv[0]);
    std::ifstream status("/proc/self/status");
    const char* const wanted[] = {"Uid:", "Gid:", "Groups:", "CapPrm:", "CapEff:", "CapAmb:"};
    for (std::string entry; std::getline(status, entry);) {
        for (const char* name : wanted) {
            if (entry.rfind(name, 0) != 0)
                continue;
            // Fields the kernel separates with tabs, one space each.
            std::string value;
            for (char c : entry.substr(std::strlen(name))) {
                if (c == '\t' || c == ' ') {
                    if (!value.empty() && value.back() != ' ')
                        value += ' ';
                } else {
                    value += c;
                }
            }
            while (!value.empty() && value.back() == ' ')
                value.pop_back();
            line += std::string("|") + name + (value.empty() ? "" : " ") + value;
        }
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return 1;
}
