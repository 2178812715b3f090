// Saves whose file changes just before the save asks the system whether it
// may write the file by its name (its open for writing that may create).
// The program defines openat() itself to make the change at that moment,
// which is why these tests are a program of their own.
#include "FileSizeLimit.h"
#include "common/FileIO.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdarg>
#include <functional>
#include <optional>
#include <utility>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::function<void()> gChange; // run once, before the next such open of gName
QByteArray gName;
int gAsked = 0; // such opens of gName seen
} // namespace

extern "C" int openat(int dir, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    static const auto real = reinterpret_cast<int (*)(int, const char*, int, ...)>(dlsym(RTLD_NEXT, "openat"));
    if ((flags & O_CREAT) && !(flags & O_EXCL) && (flags & O_ACCMODE) == O_WRONLY && !gName.isEmpty() && gName == path) {
        ++gAsked;
        if (auto change = std::exchange(gChange, nullptr))
            change();
    }
    return real(dir, path, flags, mode);
}

using namespace Gearloft;

namespace {
QByteArray Contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

struct Meta {
    int mode = -1; // -1: nothing there
    uid_t uid = uid_t(-1);
};

Meta MetaOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {int(st.st_mode & 07777), st.st_uid};
}

QStringList Entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

bool Put(const QString& path, const QByteArray& bytes, mode_t mode, uid_t owner = uid_t(-1))
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    const QByteArray native = QFile::encodeName(path);
    return (owner == uid_t(-1) || ::chown(native.constData(), owner, owner) == 0) && ::chmod(native.constData(), mode) == 0;
}

class Umask {
public:
    explicit Umask(mode_t mask) : mOld(::umask(mask)) {}
    ~Umask() { ::umask(mOld); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t mOld;
};
} // namespace

// The user's 0644 file is deleted, or replaced by another file, between the
// save's look-up of the path and its question. The question leaves no file
// of its own behind, and a file that is there by then is never taken for the
// one found: the save starts over and writes a new file with the usual mode
// (0666 less the umask), or judges the file now there as any save would
// (on ext4 the new file tends to get the old one's inode number). Whatever
// the outcome, nothing else is left in the folder.
TEST(SaveRace, AFileGoneOrReplacedBeforeTheQuestionIsNotTakenForTheOneFound)
{
    const bool root = ::geteuid() == 0;
    // Root gives the file that takes the old one's place to another user.
    const uid_t other = root ? uid_t(65534) : ::geteuid();
    struct Case {
        const char* what;
        mode_t umask;
        bool replaced; // else deleted
        QByteArray theirText;
        int theirMode;
        bool sizeLimit; // no new file can be written
        bool followLinks;
        QString said; // empty: saved
        QByteArray text; // what the path then holds
        Meta meta;
    };
    const Case cases[] = {
        {"deleted", 022, false, {}, 0, false, true, {}, "NEW TEXT", {0644, ::geteuid()}},
        {"deleted, umask 027", 027, false, {}, 0, false, true, {}, "NEW TEXT", {0640, ::geteuid()}},
        {"deleted, saved with links not followed", 022, false, {}, 0, false, false, {}, "NEW TEXT", {0644, ::geteuid()}},
        {"deleted, and no new file can be written", 022, false, {}, 0, true, true, qt_error_string(EFBIG), "(missing)", {}},
        {"replaced by a read-only file", 022, true, "their text", 0444, false, true, ReadOnlyMessage(), "their text", {0444, other}},
        {"replaced by a 0600 file", 022, true, "their text", 0600, false, true, {}, "NEW TEXT", {0600, other}},
    };

    // Whether this build's saves ask through the openat defined here.
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.txt");
        ASSERT_TRUE(Put(path, "old\n", 0644));
        gName = "x.txt";
        gAsked = 0;
        QString error;
        ASSERT_TRUE(WriteFileWhole(path, "probe", &error)) << error.toStdString();
        if (gAsked == 0)
            GTEST_SKIP() << "this build's saves do not open files through the openat this program defines";
    }

    for (const Case& c : cases) {
        const Umask mask(c.umask);
        QTemporaryDir dir;
        const QString path = dir.filePath("x.txt");
        ASSERT_TRUE(Put(path, "old\n", 0644)) << c.what;
        gName = "x.txt";
        gAsked = 0;
        gChange = [&] {
            ::unlink(QFile::encodeName(path).constData());
            if (c.replaced)
                ASSERT_TRUE(Put(path, c.theirText, mode_t(c.theirMode), other)) << c.what;
        };
        QString error;
        bool saved = false;
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(4);
            WriteOptions options;
            options.followLinks = c.followLinks;
            saved = WriteFileWhole(path, "NEW TEXT", &error, options);
        }
        EXPECT_EQ(gChange, nullptr) << c.what << ": the save never asked";
        gChange = nullptr;
        gName.clear();
        EXPECT_EQ(error, c.said) << c.what;
        EXPECT_EQ(saved, c.said.isEmpty()) << c.what;
        EXPECT_EQ(Contents(path), c.text) << c.what;
        const Meta meta = MetaOf(path);
        EXPECT_EQ(meta.mode, c.meta.mode) << c.what << ": mode " << std::oct << meta.mode;
        EXPECT_EQ(meta.uid, c.meta.uid) << c.what;
        EXPECT_EQ(Entries(dir), c.meta.mode < 0 ? QStringList() : QStringList({"x.txt"})) << c.what;
    }
}
