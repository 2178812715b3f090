#include "common/ProgramArguments.h"

#include <cstring>

namespace Gearloft {

namespace {

ProgramArguments* gCurrent = nullptr;
constexpr int Room = 8;
const char* const EngineMark = "--webEngineArgs";

} // namespace

ProgramArguments::ProgramArguments(int argc, char** argv)
{
    // Never resized after this: the application object keeps the pointer.
    mValues.assign(std::size_t(argc > 0 ? argc : 0) + Room + 1, nullptr);
    for (int i = 0; i < argc; ++i)
        mValues[std::size_t(i)] = argv[i];
    mCount = argc > 0 ? argc : 0;
    gCurrent = this;
}

ProgramArguments::~ProgramArguments()
{
    if (gCurrent == this)
        gCurrent = nullptr;
}

bool ProgramArguments::Add(const char* value)
{
    if (std::size_t(mCount) + 1 >= mValues.size())
        return false;
    mValues[std::size_t(mCount)] = const_cast<char*>(value);
    ++mCount;
    return true;
}

bool ProgramArguments::AddWebEngineSwitch(const char* name)
{
    if (!gCurrent || gCurrent->mCount == 0)
        return false;
    bool marked = false;
    for (int i = 1; i < gCurrent->mCount; ++i) {
        if (std::strcmp(gCurrent->mValues[std::size_t(i)], name) == 0)
            return true;
        marked = marked || std::strcmp(gCurrent->mValues[std::size_t(i)], EngineMark) == 0;
    }
    // The mark and the switch go in together, or neither.
    if (!marked && std::size_t(gCurrent->mCount) + 2 >= gCurrent->mValues.size())
        return false;
    return (marked || gCurrent->Add(EngineMark)) && gCurrent->Add(name);
}

} // namespace Gearloft
