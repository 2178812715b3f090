#pragma once
// The one way this program writes a file, and the one way it reads a file the
// user names. A write goes to a new file beside the target, is checked at
// every step and only then renamed over the old one, so a failed save leaves
// the old file exactly as it was. A file the saver may write but whose owner
// and group a new file could not get is rewritten in place instead, its old
// text kept aside until the new text is complete. A read looks at what the
// path is before opening it, so a pipe or a device never blocks the caller.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <utility>

#include <unistd.h>

namespace Gearloft {

// A descriptor closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : mFd(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : mFd(std::exchange(other.mFd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            mFd = std::exchange(other.mFd, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return mFd; }
    int Release() { return std::exchange(mFd, -1); }
    void Reset(int fd = -1)
    {
        if (mFd >= 0)
            ::close(mFd);
        mFd = fd;
    }

private:
    int mFd;
};

struct WriteOptions {
    // Mode of the new file (for example 0600). -1: the old file's mode, or
    // the usual mode for a new file (0666 less the umask). A file rewritten
    // in place keeps its mode.
    int mode = -1;
    // Whether a symbolic link at the path is followed (its target replaced)
    // or replaced itself.
    bool followLinks = true;
    // Whether the data is forced to the disk before the rename. Off only
    // where a short stall matters more (small settings saves on the UI
    // thread); the rename still never exposes a half-written file.
    bool flushToDisk = true;
};

// One version of a file as its metadata tells it. A changed stamp means
// someone wrote the file; an unchanged one does not mean no one did: two
// writes of one size within a tick of a coarse clock keep the time, and a
// new file renamed into place may get the old inode. Only the text tells.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` (links followed); `exists` is false when
// there is none.
FileStamp StampOf(const QString& path);

// Replaces the file at `path` with `bytes`, whole or not at all. On failure
// returns false with the system's reason in `error`; the old file is
// untouched and the temporary file removed. The file written is the one
// the system opens through `path` (see SavePlace); where the system would
// not open it, neither does the save. An existing file is written only
// where the system lets this user open it for writing by its name, as the
// shell's `>` does: with fs.protected_regular on, another user's file in a
// shared sticky folder is refused, to root too, with the system's reason.
// Before that, a file whose permissions keep this user from writing it in
// place is refused with ReadOnlyMessage(), as writing into it would be; for
// root, whom the system lets write anything, the owner's write bit decides,
// so a 0444 file is read-only to everyone.
// The new file gets the old one's owner and group, its extended attributes
// and, when its mode is the old one's, the old access control list (or
// none); until then no one but
// its owner may open it. Where this user may not give it that owner and
// group (anyone but root saving a file shared with them), or an attribute
// (a trusted or security one the system keeps from this user, or one
// there is no room for), the file itself is rewritten, so its owner, group, mode, list and links stay: its old
// text is first copied to a hidden file beside it, which only this user may
// open, and put back if the new text cannot be written whole. Only when
// even that fails does the copy stay, and `error` names it; when the copy
// cannot be made, the save fails and the file is untouched. A path that
// leads elsewhere before the new file is renamed into place (a linked
// folder switched meanwhile, the file deleted or replaced) is saved again
// from the start, a file made there meanwhile never taken for the one
// found; after a few such tries the save fails and says so.
// `written`, when given, receives the stamp of the new file.
bool WriteFileWhole(const QString& path, QByteArrayView bytes, QString* error, const WriteOptions& options = {},
                    FileStamp* written = nullptr);

// Where a save of `path` writes: the folder that holds the file, held open,
// and the file's name in it, both found by the system's own rules. The
// folder part of the path is opened by the system (links in it followed as
// it follows them); a link at the end is followed by reading its text, as
// bytes, from the folder that holds it, and what that reaches must be the
// file the system opens through the whole path (device and inode), or,
// when the system finds nothing there, a name it finds nothing at either.
// Where the system refuses the path (a link it does not follow for this
// user, too many links) the place is not found and Error() gives the
// system's reason. Every step of a save is then taken relative to the
// folder, so a link on the way that is switched meanwhile cannot send a
// part of it elsewhere.
class SavePlace {
public:
    SavePlace() = default;
    explicit SavePlace(const QString& path, bool followLinks = true);
    // The place of `name` in the folder that `folder` holds open (the place
    // keeps a copy of the descriptor), as a caller found and checked it:
    // nothing is looked up through a path, and a link under the name is
    // what is there, not followed. `shownAs` is the file's path, for
    // messages.
    SavePlace(int folder, const QByteArray& name, const QString& shownAs);
    ~SavePlace();
    SavePlace(SavePlace&& other) noexcept;
    SavePlace& operator=(SavePlace&& other) noexcept;
    SavePlace(const SavePlace&) = delete;
    SavePlace& operator=(const SavePlace&) = delete;

    // Empty when the place was found; else why not, in words.
    const QString& Error() const { return mError; }
    // The system's errno behind Error() (0 when it is not one).
    int ErrorCode() const { return mErrorCode; }
    // A descriptor of the folder (O_PATH), or -1.
    int Folder() const { return mFolder; }
    // The name in the folder, as bytes.
    const QByteArray& Name() const { return mName; }
    // Whether something is there under the name, and what: `Mode()` as
    // stat gives it (a link only when links are not followed).
    bool Exists() const { return mExists; }
    unsigned Mode() const { return mMode; }
    bool IsRegularFile() const;
    quint64 Device() const { return mDevice; }
    quint64 Inode() const { return mInode; }
    // What was found, held open (O_PATH) for as long as the place is, or
    // -1: while it is held, a file made under the name after this one is
    // deleted cannot get its device and inode, so those tell them apart.
    int File() const { return mFile; }
    // Whether the path still leads where it did: the same file under the
    // same name, as the system opens it, or still nothing.
    bool StillHolds() const;
    // A name in the folder as text, for messages and tests.
    QString PathOf(QByteArrayView name) const;

private:
    friend struct SavePlaceFinder;
    void Close();
    QByteArray mPath;
    bool mFollow = true;
    int mFolder = -1;
    int mFile = -1;
    QByteArray mName;
    bool mExists = false;
    unsigned mMode = 0;
    quint64 mDevice = 0;
    quint64 mInode = 0;
    int mHops = 0;
    QString mError;
    int mErrorCode = 0;
};

enum class PlaceSaved { Saved, Failed, Changed };
// Writes as WriteFileWhole does (the new file made, written and renamed in
// the place's folder, owner, mode, access list and other attributes kept),
// at exactly the place given, which is never looked up again: Changed
// (nothing written, `error` says so) when the name no longer holds what the
// place found, for the caller to look again; Failed with the reason.
PlaceSaved WriteFileAt(const SavePlace& place, QByteArrayView bytes, QString* error, const WriteOptions& options = {},
                       FileStamp* written = nullptr);

// Whether `name` is a file name WriteFileWhole gives the new file for the
// file named `targetName` (bytes, in its folder) while writing it (beside
// the target, renamed at the end).
bool IsTemporaryNameOf(QByteArrayView targetName, QByteArrayView name);
// The text of the link `name` in the folder `folder` (a descriptor), as
// bytes; false with errno set when it is none or cannot be read.
bool ReadLinkAt(int folder, const QByteArray& name, QByteArray* text);

// The moments of a save that tests look in on: the new file just created;
// the new file holding the new text, before its final mode and access list
// are set; the copy of the old text written, before the file is rewritten
// in place.
enum class SaveStep { TemporaryCreated, TemporaryWritten, OldTextKept };
// Calls `watcher` with the step and that file's path at each of those
// moments, on the saving thread; null stops it.
void SetSaveStepWatcherForTesting(void (*watcher)(SaveStep step, const QString& file));

// Ignores SIGXFSZ for the process: a write past the file size limit
// (ulimit -f) then fails with EFBIG, a save reports "File too large" and
// keeps the old file, rather than the signal ending the program.
void KeepRunningPastTheFileSizeLimit();

// "That is a folder, not a file." and "That is not a regular file."
QString FolderMessage();
QString NotRegularFileMessage();
// "it is read-only." (callers put "Could not save the file: " before it)
QString ReadOnlyMessage();

// Why `path` cannot be read as a file, judged from its metadata alone (it is
// not opened): one of the two messages above, or empty when it is a regular
// file or does not exist (opening it then gives the system's reason).
QString NonRegularFileReason(const QString& path);

struct FileReadResult {
    enum Status { Ok, Folder, NotRegular, TooLarge, Failed };
    Status status = Failed;
    QByteArray bytes;
    QString error; // the system's reason when Failed
    int errorCode = 0; // its errno
    FileStamp stamp; // of the file that was read, when Ok
};

// Reads a regular file of at most `maxBytes` bytes. Anything else (a folder,
// a pipe, a device) is refused before it is read, without blocking.
FileReadResult ReadRegularFile(const QString& path, qint64 maxBytes);

// Reads the regular file open as `fd`, of at most `maxBytes` bytes, into
// `result` (its bytes, stamp and status, or the system's reason); closes `fd`.
void ReadOpenedFile(int fd, qint64 maxBytes, FileReadResult& result);

// The number of bytes that are not part of well-formed UTF-8 (each such byte
// becomes a replacement character when the text is decoded).
qint64 InvalidUtf8Bytes(QByteArrayView bytes);
// "N bytes were not valid UTF-8 and were replaced."
QString InvalidUtf8Message(qint64 count);

} // namespace Gearloft
