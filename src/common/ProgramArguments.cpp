#include "common/ProgramArguments.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstring>

namespace Gearloft {

namespace {

ProgramArguments* gCurrent = nullptr;
constexpr int Room = 8;
const char* const EngineMark = "--webEngineArgs";
const char* const EngineFlagsVariable = "QTWEBENGINE_CHROMIUM_FLAGS";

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

namespace {

// Whether a space-separated list of switches holds this one.
bool HoldsSwitch(const QByteArray& flags, const char* name)
{
    const QByteArray wanted(name);
    for (const QByteArray& flag : flags.split(' '))
        if (flag == wanted)
            return true;
    return false;
}

} // namespace

bool ProgramArguments::AddWebEngineSwitch(const char* name)
{
    if (qEnvironmentVariableIsSet(EngineFlagsVariable)) {
        QByteArray flags = qgetenv(EngineFlagsVariable);
        if (HoldsSwitch(flags, name))
            return true;
        if (!flags.isEmpty() && !flags.endsWith(' '))
            flags += ' ';
        return qputenv(EngineFlagsVariable, flags + name);
    }
    if (!gCurrent || gCurrent->mCount == 0)
        return false;
    // Only what follows the first mark reaches the engine: the same switch
    // given before it counts for nothing.
    bool marked = false;
    for (int i = 1; i < gCurrent->mCount; ++i) {
        const char* value = gCurrent->mValues[std::size_t(i)];
        if (marked && std::strcmp(value, name) == 0)
            return true;
        marked = marked || std::strcmp(value, EngineMark) == 0;
    }
    // The mark and the switch go in together, or neither.
    if (!marked && std::size_t(gCurrent->mCount) + 2 >= gCurrent->mValues.size())
        return false;
    return (marked || gCurrent->Add(EngineMark)) && gCurrent->Add(name);
}

std::vector<const char*> ProgramArguments::WebEngineArguments()
{
    std::vector<const char*> out;
    if (!gCurrent)
        return out;
    bool marked = false;
    for (int i = 1; i < gCurrent->mCount; ++i) {
        const char* value = gCurrent->mValues[std::size_t(i)];
        if (marked)
            out.push_back(value);
        marked = marked || std::strcmp(value, EngineMark) == 0;
    }
    return out;
}

} // namespace Gearloft
