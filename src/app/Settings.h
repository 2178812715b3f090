#pragma once
// The process-wide settings store, backed by settings.json.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace Settings {

// One settings file's store. The program uses one, through the functions
// below; tests make two on one file to play two running copies.
class Store {
public:
    // `path` empty: SettingsFile(), looked up at each load and save.
    explicit Store(const QString& path = {});
    // Waits for the saves asked for.
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    qint64 GetInteger(const QString& key, qint64 defaultValue);
    QString GetString(const QString& key, const QString& defaultValue);
    void SetInteger(const QString& key, qint64 value);
    void SetString(const QString& key, const QString& value);
    void Remove(const QString& key);
    void Save();
    void WaitForSaves();
    // The last save, when the program quits: see Settings::SaveBeforeQuitting.
    QString SaveBeforeQuitting();
    void EnsureLoaded();
    QString TakeRecoveryNotice();
    QString TakeSaveFailureNotice();
    QString TakeUnlockedNotice();
    QString LastSaveError();
    void SetProblemHandler(std::function<void()> handler);
    // How long a background save waits while another copy holds the
    // folder it writes in (5 s) before it fails, writing nothing; the
    // changes then go with the next save.
    void SetLockWait(int milliseconds);

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

qint64 GetInteger(const QString& key, qint64 defaultValue);
QString GetString(const QString& key, const QString& defaultValue);
void SetInteger(const QString& key, qint64 value);
void SetString(const QString& key, const QString& value);
// Writes the settings (mode 0600) while holding a lock in the folder written
// in: the settings folder, or the folder of the file a link there names
// (through a chain of links, as the system follows them), so every copy
// whose settings.json leads to one file takes the same lock. The lock is a
// hidden lock file beside that file, so it is taken wherever the file can be
// written; where no lock can be taken at all, the save goes on and the user
// is told once that other copies may write over it. When another copy of the program wrote
// the file since this one last read or wrote it (told from the file's text,
// read under the lock, never from its times), the file is read again and
// only the keys this copy changed (or removed) are written over it; the
// others' settings are taken into memory. A small file is written at once;
// a big one, or one to read again, on a background writer, so the window
// never waits for it. A failed save keeps the previous file and is told
// once (TakeSaveFailureNotice); the changes stay in memory and go with the
// next save that succeeds. Settings whose folder (or the folder a link there
// leads to, or a folder above either) or file another user owns or may
// write are neither read nor written: each save there is refused, told as a
// failed one, and makes nothing there, not even the lock file. Every folder
// of the way that is there is judged before the store makes a folder, sets
// a mode or takes a lock, so one another user may rename things in is
// refused before anything of the user's is touched; so is each folder the
// walk enters after that (one found where the store was about to make it,
// one reached through ".."), judged by what it holds open, before anything
// is made in it. Folders above
// may also be the host's: in a user namespace whose map leaves out the
// host's root, it shows as the overflow user, and such a folder counts as
// root's where it can be nothing else (the map leaves that id out too, or
// the kernel says its owner is not a user the namespace maps, asked without
// reading the folder where it may not be read); in the first user namespace
// that id is the user nobody. Where that cannot be told, the settings are
// refused, saying so. In a user namespace the user's own account made
// (rootless containers, sandboxes the user starts) every id the map holds
// is the user's own or one of the user's subordinate ids, so each counts
// as the user's, and an owner shown as the overflow id is one of those or
// a user the map leaves out, taken for the host's root where the map leaves
// the host's root out too. A lock file, settings file or file moved aside
// that has another name as well (a hard link) or is not a regular file is
// never written or given a mode: the settings file is refused, the lock is
// left as it is (the save goes on without it, told), whatever the
// namespace shows. A group's write counts as others'
// unless the group is the user's own private group (no other account has
// it as its primary group or is listed in it) or root's, as the
// namespace's maps say what it really is. The path is followed one name at
// a time, never by the system: a link on the way (to the folder or to the file) is
// followed only where this user or root made it and no other user may
// change the folder that holds it (in a shared sticky folder, only this
// user's and root's links); another is not followed, and the settings are
// refused as above, naming it. Each save finds and checks the folders once
// and then reads, locks and writes in them through the descriptors held
// open, never through the path again: a link switched after the check does
// not lead the save elsewhere.
void Save();
// Waits until every save asked for has reached the disk.
void WaitForSaves();
// The last save, when the program quits: saves, waits for it, and returns
// what to tell the user when it failed (the changes since the last good
// save are lost), whatever was told before in this run; empty when it
// worked. It takes the place of a failure notice not yet taken.
QString SaveBeforeQuitting();
// Loads the file on the first call; also removes the temporary files that a
// save killed part way left beside the settings file (or the file a link
// there names). Settings that another user owns or may write (see Save)
// are not read: the store starts empty and the user is told where and why,
// once, as of a failed save. So is a start whose settings cannot be saved:
// the settings folder cannot be made, or it (or the folder a link there
// leads to) is the user's own but its mode leaves out rights the store
// needs there, which is named with its mode, as at each save. Such a mode
// is never changed; the settings are read where they can be.
void EnsureLoaded();
// Location of settings.json; empty when unavailable. Every missing folder on
// the way to it is made for the user alone (0700, whatever the umask; the
// lock and the settings file are 0600), so none is then refused as open to
// others, and none is left without the user's own rights. Nothing is made
// under a way another user may change (see Save). Modes are set through
// the descriptor got when what was made was first opened, never by name,
// and only while the name still leads to it; where another took its place
// meanwhile, nothing is changed and the store does not use that place for
// the rest of the run.
QString SettingsFile();

// When the settings file could not be read, it was moved aside (never
// overwritten) and the store started empty, or went on with what it held:
// says where the old file is, once; empty otherwise. Only a regular file is
// moved: when the path leads to a folder, a device or a pipe, that is left
// alone, the store starts empty and saves nothing, and this says so.
QString TakeRecoveryNotice();
// The first save of this run that failed, or the settings not used because
// another user owns or may write them, in words with the reason, once;
// empty otherwise (and after it was taken, for the rest of the run).
QString TakeSaveFailureNotice();
// The first save of this run that went ahead without a lock, so that other
// running copies may write over it, in words, once; empty otherwise.
QString TakeUnlockedNotice();
// Why the last save failed; empty when it succeeded.
QString LastSaveError();
// Called on the UI thread, from the event loop, when one of the notices
// above has something to tell. nullptr removes it.
void SetProblemHandler(std::function<void()> handler);

// Tests only: drop the in-memory store so the next call loads again (the
// lock wait goes back to 5 s).
void ResetForTesting();
// Tests only: Store::SetLockWait for the process's store.
void SetLockWait(int milliseconds);
// Tests only: called with the name of a folder the store has just made, or
// of its lock file, right before the store gives it the user's rights
// again, as another user could swap it for something else then; nullptr:
// none.
void SetRightsFixWatcherForTesting(void (*watcher)(const QByteArray& name));
// Tests only: called at each step where another user could change a name
// the store is about to use, with the step and the name: "look NAME" before
// a name on the way is looked up, "make NAME" right before a folder is
// made, "made NAME" right after, "fix NAME" before what the store made is
// given its rights, "lock NAME" before the lock file is opened, "read
// NAME" before the settings file is opened, "aside NAME" before it is
// moved aside. nullptr: none.
void SetStepWatcherForTesting(void (*watcher)(const QByteArray& step));

} // namespace Settings
