#include "common/StartEnvironment.h"

#include <string>
#include <vector>

extern char** environ;

namespace Gearloft {

namespace {

struct Snapshot {
    std::vector<std::string> entries;
    std::vector<char*> pointers;
};

const Snapshot& Kept()
{
    static const Snapshot kept = [] {
        Snapshot s;
        for (char** e = environ; e && *e; ++e)
            s.entries.emplace_back(*e);
        for (std::string& entry : s.entries)
            s.pointers.push_back(entry.data());
        s.pointers.push_back(nullptr);
        return s;
    }();
    return kept;
}

} // namespace

void KeepStartEnvironment()
{
    Kept();
}

char* const* StartEnvironment()
{
    return Kept().pointers.data();
}

QProcessEnvironment StartProcessEnvironment()
{
    QProcessEnvironment env;
    for (const std::string& entry : Kept().entries) {
        const auto at = entry.find('=');
        // An entry without '=' names nothing a child could read.
        if (at != std::string::npos && at > 0)
            env.insert(QString::fromLocal8Bit(entry.data(), qsizetype(at)),
                       QString::fromLocal8Bit(entry.data() + at + 1, qsizetype(entry.size() - at - 1)));
    }
    return env;
}

} // namespace Gearloft
