#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <spawn.h>

namespace Gearloft {

// The environment the program was started with. Libraries may add to the
// process's own once they run (the web engine sets a variable of its own
// when it starts), so the programs this one starts or opens are given this
// copy: they see what the user gave the program, byte for byte and entry for
// entry, nothing more.
// Taken at the first call; main makes it first, before anything else runs.
void KeepStartEnvironment();

// NAME=VALUE entries, ending in a null pointer (for posix_spawn and execve).
char* const* StartEnvironment();

// Starts `program` (a path) with `arguments` and the start environment, its
// input from /dev/null and its output where the program's goes, on its own:
// nothing of it is left to wait for. False, with the reason in `error`, where
// it could not be started. It runs with the user's real ids and no
// capability (see PlainSignals).
bool StartDetached(const QByteArray& program, const QList<QByteArray>& arguments, QString* error);

// posix_spawn attributes under which a child starts with no signal blocked
// or handled, whatever this program blocks or handles, and with the user's
// real ids: its effective ids are set to the real ones (a setgid or setuid
// copy of the program does not hand its extra rights on), and the thread
// that makes them (the one that spawns with them) gives up its ambient
// capabilities, so that the child has none after its exec unless the user
// is root.
class PlainSignals {
public:
    PlainSignals();
    ~PlainSignals();
    PlainSignals(const PlainSignals&) = delete;
    PlainSignals& operator=(const PlainSignals&) = delete;
    const posix_spawnattr_t* Get() const { return &mAttributes; }
    // For a caller's own additions (a process group of its own, say).
    posix_spawnattr_t* Change() { return &mAttributes; }

private:
    posix_spawnattr_t mAttributes;
};

} // namespace Gearloft
