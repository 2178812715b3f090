#pragma once

#include <vector>

namespace Gearloft {

// The arguments the application object is made with, with room for a few
// more once the program runs. QCoreApplication reads its arguments from
// this storage whenever asked, and the web engine takes its switches from
// them (those after "--webEngineArgs") when it starts, unless
// QTWEBENGINE_CHROMIUM_FLAGS is set: it then reads only that. Either way the
// programs started from here get the environment the program was started
// with, so the switches added reach none of them.
class ProgramArguments {
public:
    // Copies argv; the one made last is where switches go.
    ProgramArguments(int argc, char** argv);
    ~ProgramArguments();
    ProgramArguments(const ProgramArguments&) = delete;
    ProgramArguments& operator=(const ProgramArguments&) = delete;

    // What to make the application object with; both stay valid as long
    // as this object lives.
    int& Count() { return mCount; }
    char** Values() { return mValues.data(); }

    // Adds a switch (a string that outlives the program) for the web
    // engine, which reads them once, when it starts, where the engine will
    // read it. With QTWEBENGINE_CHROMIUM_FLAGS set (even empty) the engine
    // reads only that, so the switch is added to the process's own value
    // (the programs started from here get the start environment); otherwise
    // after the first "--webEngineArgs" of the arguments, the only ones the
    // engine reads. True where it is there already. False where there are no
    // program arguments or no room is left.
    static bool AddWebEngineSwitch(const char* name);

    // The arguments the engine takes from the program's, those after the
    // first "--webEngineArgs" (empty without one).
    static std::vector<const char*> WebEngineArguments();

private:
    bool Add(const char* value);

    int mCount = 0;
    std::vector<char*> mValues;
};

} // namespace Gearloft
