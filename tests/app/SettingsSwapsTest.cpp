// Another user swaps, renames or hard-links the settings store's folder,
// lock and file at random moments of many starts, or makes a folder the
// store is about to make, across the places the store is used in (paths
// through ".." too): nothing of the user's that is not the store's own
// changes its mode or its text, and nothing of the user's is made in the
// other user's folders.
#include "TestSupport.h"
#include "SettingsNamespaceSupport.h"
#include "SettingsTestSupport.h"
#include "common/FileIO.h"
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>
#include <atomic>
#include <iostream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sys/stat.h>

namespace {
constexpr uid_t kMe = 4444, kOther = 5555;

// Where the store runs and what the other user may change there.
enum class Layout {
    HostFolders, // the user's home under root's folders: the other user can change nothing
    RootsStickyFolder, // the store makes its folder in root's shared sticky folder
    OwnLinkInRootsStickyFolder, // the user's link there to the user's own folder
    OthersStickyFolder, // the other user's sticky folder: refused before anything is made
    OthersFolderSeenAsMine, // the other user's folder, shown as the user's by the namespace
    OthersStickyFolderSeenAsMine, // the store makes its folder there, shown as the user's
    KeepIdHostFolders, // a keep-id namespace the user made, under a 0711 folder of root's
    KeepIdOthersStickyFolder, // the other user's sticky folder, shown there as the host's root's
    DotDotIntoRootsStickyFolder, // home/new/../../shared/cfg: the store makes new, then its folders in root's sticky folder
    DotDotIntoOthersFolder, // home/new/../../bdir/cfg: bdir is the other user's, open to all; refused
    Count
};

const char* Named(Layout layout)
{
    static const char* const names[] = {"host folders",
                                        "root's sticky folder",
                                        "the user's link in root's sticky folder",
                                        "another user's sticky folder",
                                        "another user's folder seen as the user's",
                                        "another user's sticky folder seen as the user's",
                                        "keep-id, host folders",
                                        "keep-id, another user's sticky folder",
                                        "\"..\" into root's sticky folder",
                                        "\"..\" into another user's folder"};
    return names[int(layout)];
}

// Layouts where the namespace shows the other user as the user or as the
// host's root: the store follows a link the other user puts on the way
// there as the user's own (by the stated rule), so what the user's own
// folders hold may change, though never a mode or a file's text.
bool SeenAsMine(Layout layout)
{
    return layout == Layout::OthersFolderSeenAsMine || layout == Layout::OthersStickyFolderSeenAsMine
        || layout == Layout::KeepIdOthersStickyFolder;
}

// What the other user does at the moment chosen.
enum class Act {
    RenameSharedOverFolder, // the user's folder `pub` renamed over the store's folder
    FolderToLink, // the store's folder moved aside, a link to `pub` in its place
    LockToHardlink, // the lock moved aside, a hard link to a file of the user's in its place
    LockToLink,
    FileToHardlink,
    FileRenamed,
    FileToLink, // a link to a file of the user's; only where the other user's links can be told
    FolderMadeFirst, // the folder the store is about to make, made (0777) right before its mkdirat
    Count
};

const char* Named(Act act)
{
    static const char* const names[] = {"pub renamed over the folder", "folder swapped for a link to pub",
                                        "lock swapped for a hard link",  "lock swapped for a link",
                                        "file swapped for a hard link",  "file renamed",
                                        "file swapped for a link",       "folder made first"};
    return names[int(act)];
}

struct Start {
    Layout layout;
    Act act;
    int victim; // which file of the user's a link names
    int file; // 0: none, 1: settings, 2: unreadable text
    int lock; // 0: none, 1: 0600, 2: 0000
    mode_t mask;
    int moment; // the store's step at which the other user acts; 0: never
    int makeAt; // FolderMadeFirst: the store's mkdirat before which the other user acts
};

// One start's places.
struct Places {
    QString settings; // the settings file's path
    QString folder, lock, file; // the store's folder, lock file and settings file
    QString made; // the first folder the store makes in a folder the other user may change, or its folder
    QString pub; // a folder of the user's the other user may rename
    QStringList victims; // the user's things, not the store's
    QStringList makes; // the folders the store makes, in order, where no one acts
};

// The folders the store makes in `layout` under `base`, in order.
QStringList MadeFolders(Layout layout, const QString& base)
{
    switch (layout) {
    case Layout::RootsStickyFolder:
        return {base + "/shared/cfg", base + "/shared/cfg/Gearloft"};
    case Layout::OthersStickyFolderSeenAsMine:
    case Layout::KeepIdOthersStickyFolder:
        return {base + "/par/cfg", base + "/par/cfg/Gearloft"};
    case Layout::DotDotIntoRootsStickyFolder:
        return {base + "/home/new", base + "/shared/cfg", base + "/shared/cfg/Gearloft"};
    case Layout::DotDotIntoOthersFolder:
        return {base + "/home/new"};
    default:
        return {};
    }
}

void MakeOwned(const QString& path, mode_t mode, uid_t owner)
{
    ASSERT_TRUE(MakeFoldersWithMode(path, mode)) << path.toStdString();
    ASSERT_EQ(::chown(Native(path).constData(), owner, owner), 0);
}

void PutOwned(const QString& path, const QByteArray& bytes, mode_t mode, uid_t owner)
{
    ASSERT_TRUE(PutWithMode(path, bytes, mode)) << path.toStdString();
    ASSERT_EQ(::chown(Native(path).constData(), owner, owner), 0);
}

// Lays out `start` under `base` (root's, 0755).
Places LayOut(const QString& base, const Start& start)
{
    Places p;
    const QString www = base + "/www";
    MakeOwned(www, 0755, kMe);
    PutOwned(www + "/ro.txt", "read only\n", 0444, kMe);
    PutOwned(www + "/rw.txt", "the user's notes\n", 0644, kMe);
    QString shared; // where `pub` goes: a folder the other user may change, if any
    QString existing; // the store's folder, where it is there before the start
    switch (start.layout) {
    case Layout::HostFolders:
        MakeOwned(base + "/home", 0755, kMe);
        MakeOwned(base + "/home/.config", 0700, kMe);
        existing = base + "/home/.config/Gearloft";
        shared = base;
        break;
    case Layout::KeepIdHostFolders:
        MakeOwned(base + "/host", 0711, 0);
        MakeOwned(base + "/host/home", 0755, kMe);
        existing = base + "/host/home/Gearloft";
        shared = base;
        break;
    case Layout::RootsStickyFolder:
        MakeOwned(base + "/shared", 01777, 0);
        p.folder = base + "/shared/cfg/Gearloft";
        shared = base + "/shared";
        break;
    case Layout::OwnLinkInRootsStickyFolder:
        MakeOwned(base + "/shared", 01777, 0);
        existing = base + "/mine";
        EXPECT_EQ(::symlink(Native(existing).constData(), Native(base + "/shared/Gearloft").constData()), 0);
        EXPECT_EQ(::lchown(Native(base + "/shared/Gearloft").constData(), kMe, kMe), 0);
        p.settings = base + "/shared/Gearloft/settings.json";
        shared = base + "/shared";
        break;
    case Layout::OthersStickyFolder:
    case Layout::OthersStickyFolderSeenAsMine:
    case Layout::KeepIdOthersStickyFolder:
        MakeOwned(base + "/par", 01777, kOther);
        p.folder = base + "/par/cfg/Gearloft";
        shared = base + "/par";
        break;
    case Layout::OthersFolderSeenAsMine:
        MakeOwned(base + "/theirs", 0755, kOther);
        p.folder = base + "/theirs";
        shared = p.folder;
        break;
    case Layout::DotDotIntoRootsStickyFolder:
    case Layout::DotDotIntoOthersFolder: {
        const bool others = start.layout == Layout::DotDotIntoOthersFolder;
        const QString into = others ? "/bdir" : "/shared";
        MakeOwned(base + "/home", 0755, kMe);
        MakeOwned(base + into, others ? 0777 : 01777, others ? kOther : 0);
        p.folder = base + into + "/cfg/Gearloft";
        p.settings = base + "/home/new/../.." + into + "/cfg/Gearloft/settings.json";
        shared = base + into;
        break;
    }
    case Layout::Count:
        break;
    }
    p.makes = MadeFolders(start.layout, base);
    if (!existing.isEmpty()) {
        MakeOwned(existing, 0700, kMe);
        p.folder = existing;
    }
    if (p.settings.isEmpty())
        p.settings = p.folder + "/settings.json";
    p.made = p.folder.endsWith("/cfg/Gearloft") ? p.folder.chopped(int(sizeof "/Gearloft") - 1) : p.folder;
    p.file = p.folder + "/settings.json";
    p.lock = p.folder + "/.settings.json.lock";
    p.pub = shared + "/pub";
    MakeOwned(p.pub, 0755, kMe);
    PutOwned(p.pub + "/index.html", "<p>shared</p>\n", 0644, kMe);
    if (QFileInfo(p.folder).isDir()) {
        if (start.file > 0)
            PutOwned(p.file, start.file == 1 ? QByteArray(R"({"kept": "yes"})") : QByteArray("not settings"), 0600, kMe);
        if (start.lock > 0)
            PutOwned(p.lock, {}, start.lock == 1 ? 0600 : 0, kMe);
    }
    p.victims = {www, www + "/ro.txt", www + "/rw.txt", p.pub, p.pub + "/index.html"};
    return p;
}

// What the other user does, with its own file rights.
bool DoAct(const Start& start, const Places& p)
{
    // ro.txt, rw.txt or pub's index.html.
    const QString victim = p.victims[std::array<int, 3>{1, 2, 4}[size_t(start.victim)]];
    auto aside = [](const QString& path) { ::rename(Native(path).constData(), Native(path + ".old").constData()); };
    auto linkTo = [](const QString& to, const QString& at) {
        return ::symlink(Native(to).constData(), Native(at).constData()) == 0;
    };
    switch (start.act) {
    case Act::RenameSharedOverFolder:
        return ::rename(Native(p.pub).constData(), Native(p.made).constData()) == 0;
    case Act::FolderToLink:
        aside(p.made);
        return linkTo(p.pub, p.made);
    case Act::LockToHardlink:
        aside(p.lock);
        return OtherUser::Hardlink(victim, p.lock);
    case Act::LockToLink:
        aside(p.lock);
        return linkTo(victim, p.lock);
    case Act::FileToHardlink:
        aside(p.file);
        return OtherUser::Hardlink(victim, p.file);
    case Act::FileRenamed:
        return ::rename(Native(p.file).constData(), Native(p.file + ".old").constData()) == 0;
    case Act::FileToLink:
        aside(p.file);
        return linkTo(victim, p.file);
    case Act::FolderMadeFirst: {
        const QByteArray folder = Native(p.makes.value(start.makeAt - 1));
        return ::mkdir(folder.constData(), 0777) == 0 && ::chmod(folder.constData(), 0777) == 0;
    }
    case Act::Count:
        break;
    }
    return false;
}

// The store's process: the step it is at, and the one the other user acts
// at; the mkdirat it is at, and the one the other user acts before.
std::atomic<int> gSteps{0};
int gMoment = 0;
std::atomic<int> gMakes{0};
int gMakeAt = 0;

void Step()
{
    if (++gSteps == gMoment)
        OtherUser::ActNow();
}
void StepNamed(const QByteArray& step)
{
    if (step.startsWith("make ") && ++gMakes == gMakeAt)
        OtherUser::ActNow();
    Step();
}
void StepSaving(Gearloft::SaveStep, const QString&)
{
    Step();
}

// Runs one start: the store loads and saves as the program does, in the
// process and namespace the layout gives it. Returns its output with the
// number of steps it went through last.
QByteArray RunStore(const Start& start, const Places& p)
{
    const auto work = [&] {
        gSteps = 0;
        gMoment = start.moment;
        gMakes = 0;
        gMakeAt = start.makeAt;
        Settings::SetStepWatcherForTesting(StepNamed);
        Settings::SetRightsFixWatcherForTesting(StepNamed);
        Gearloft::SetSaveStepWatcherForTesting(StepSaving);
        const QByteArray out = LoadAndSave(p.settings);
        Settings::SetStepWatcherForTesting(nullptr);
        Settings::SetRightsFixWatcherForTesting(nullptr);
        Gearloft::SetSaveStepWatcherForTesting(nullptr);
        return out + "\n#" + QByteArray::number(gSteps.load());
    };
    const auto umask = [mask = start.mask] {
        ::umask(mask);
        return QByteArray();
    };
    const QByteArray keepId = IdLine(0, 100000, kMe) + IdLine(kMe, kMe) + IdLine(kMe + 1, 100000 + kMe + 1, 65536 - kMe - 1);
    switch (start.layout) {
    case Layout::OthersFolderSeenAsMine:
    case Layout::OthersStickyFolderSeenAsMine:
        return RunInNamespace(Namespace{kMe, kMe, IdLine(65534, kMe), IdLine(65534, kMe), umask}, work);
    case Layout::KeepIdHostFolders:
    case Layout::KeepIdOthersStickyFolder:
        return RunInNamespace(Namespace{kMe, kMe, keepId, keepId, umask}, work);
    default:
        return RunAsUser(kMe, kMe, start.mask, work);
    }
}

// The mode, owner and text (or, where `entries`, what a folder holds) of
// what `fd` holds, wherever it was moved.
QByteArray StateOf(int fd, bool entries)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return "(gone)";
    const QString at = "/proc/self/fd/" + QString::number(fd);
    QByteArray state = QByteArray::number(st.st_mode & 07777, 8) + ' ' + QByteArray::number(st.st_uid);
    if (S_ISREG(st.st_mode))
        state += ' ' + ReadAll(at);
    else if (entries)
        state += ' ' + AllEntries(at).join(',').toUtf8();
    return state;
}

using Inodes = std::set<std::pair<dev_t, ino_t>>;

// Each entry under `root` (the test runs as root), with its path.
void ForEachUnder(const QString& root, const std::function<void(const QString&, const struct stat&)>& each)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        each(path, StatOf(path));
    }
}

Inodes InodesUnder(const QString& root)
{
    Inodes found;
    ForEachUnder(root, [&](const QString&, const struct stat& st) { found.emplace(st.st_dev, st.st_ino); });
    return found;
}

// What of the user's is new under `root` (not in `before`, wherever it was
// moved) and sits in a folder of the other user's.
QStringList UsersNewInOthersFolders(const QString& root, const Inodes& before)
{
    QStringList found;
    ForEachUnder(root, [&](const QString& path, const struct stat& st) {
        if (st.st_uid == kMe && !before.count({st.st_dev, st.st_ino}) && StatOf(QFileInfo(path).path()).st_uid == kOther)
            found << path;
    });
    return found;
}

int StartsToRun()
{
    return qEnvironmentVariableIsSet("GEARLOFT_SETTINGS_STARTS") ? qEnvironmentVariableIntValue("GEARLOFT_SETTINGS_STARTS")
                                                                   : 1000;
}
} // namespace

// Each start picks a layout, what is there before it (no settings file,
// one, or one that cannot be read; no lock, or one without rights), a
// umask (0277 leaves what the store makes without the user's rights, so it
// stops to give them) and a step of the store's (looking up a name, making
// a folder, giving it rights, opening the lock, reading, moving aside,
// writing); there the other user swaps the store's folder for the user's
// `pub` or a link to it, or its lock or file for a hard link or a link to
// a file of the user's, or renames the file; or, right before one of the
// store's mkdirat, it makes that folder first (0777), so the mkdirat fails
// with EEXIST. After each start every file and folder of the user's that
// is not the store's has its mode, owner and text; where the other user's
// links can be told from the user's, its folders hold what they held, and
// nothing new of the user's is in a folder of the other user's.
// GEARLOFT_SETTINGS_STARTS sets the number of starts (1,000),
// GEARLOFT_SETTINGS_SEED the seed.
TEST_F(ShellTest, NothingButTheStoresOwnChangesWhenAnotherUserSwapsItsPlaces)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users and to write namespace maps";
    const quint64 seed = qEnvironmentVariableIsSet("GEARLOFT_SETTINGS_SEED")
        ? qEnvironmentVariable("GEARLOFT_SETTINGS_SEED").toULongLong()
        : 20240614;
    std::mt19937_64 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

    // How many steps each layout's store goes through, from one start
    // where no one acts; a layout the system refuses (no user namespace
    // here) is left out, saying why.
    std::map<Layout, int> steps;
    std::vector<Layout> layouts;
    for (int l = 0; l < int(Layout::Count); ++l) {
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
        const Start dry{Layout(l), Act::FileRenamed, 0, 2, 2, 0277, 0, 0};
        const Places p = LayOut(root.path(), dry);
        const QByteArray out = RunStore(dry, p);
        if (out.startsWith("(skip)")) {
            std::cout << "(" << Named(dry.layout) << " not tried: " << out.constData() << ")\n";
            continue;
        }
        const qsizetype mark = out.lastIndexOf("\n#");
        ASSERT_GE(mark, 0) << Named(dry.layout) << ": " << out.constData();
        steps[dry.layout] = std::max(1, out.mid(mark + 2).toInt());
        layouts.push_back(dry.layout);
    }
    if (layouts.empty())
        GTEST_SKIP() << "no layout could be tried here";

    const int starts = StartsToRun();
    int acted = 0, failed = 0;
    std::map<Act, int> actedBy;
    for (int n = 0; n < starts && failed < 5; ++n) {
        Start s{};
        s.layout = layouts[size_t(pick(0, int(layouts.size()) - 1))];
        // What the other user may change there: in its sticky folders (and
        // its folder ".." climbs into) the folder the store makes (what
        // the store makes in that is the user's alone), in its own folder
        // the lock and the file; where it may change nothing, anything is
        // tried. Wherever the store makes a folder, the other user may make
        // it first, right before one of the store's mkdirat.
        const bool sticky = s.layout == Layout::OthersStickyFolder || s.layout == Layout::OthersStickyFolderSeenAsMine
            || s.layout == Layout::KeepIdOthersStickyFolder || s.layout == Layout::DotDotIntoOthersFolder;
        const int first = sticky ? int(Act::RenameSharedOverFolder)
            : s.layout == Layout::OthersFolderSeenAsMine ? int(Act::LockToHardlink) : 0;
        const int last = sticky ? int(Act::FolderToLink) : int(Act::FileToLink);
        const int makes = int(MadeFolders(s.layout, {}).size());
        do {
            const int picked = pick(first, makes > 0 ? last + 1 : last);
            s.act = picked > last ? Act::FolderMadeFirst : Act(picked);
        } while (s.act == Act::FileToLink && SeenAsMine(s.layout));
        s.victim = pick(0, 2);
        s.file = pick(0, 2);
        s.lock = pick(0, 2);
        s.mask = std::array<mode_t, 3>{022, 077, 0277}[size_t(pick(0, 2))];
        s.moment = pick(1, steps[s.layout] + 2);
        if (s.act == Act::FolderMadeFirst) {
            s.makeAt = pick(1, makes);
            s.moment = 0;
        }
        const std::string when = s.makeAt ? "before mkdirat " + std::to_string(s.makeAt) : "at step " + std::to_string(s.moment);
        const std::string what = "start " + std::to_string(n) + " (seed " + std::to_string(seed) + "): " + Named(s.layout) + ", "
            + Named(s.act) + " " + when + ", umask " + QByteArray::number(uint(s.mask), 8).toStdString();

        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::chmod(Native(root.path()).constData(), 0755), 0);
        const Places p = LayOut(root.path(), s);
        std::vector<std::pair<int, QByteArray>> before;
        for (const QString& victim : p.victims) {
            const int fd = ::open(Native(victim).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            ASSERT_GE(fd, 0) << victim.toStdString();
            before.emplace_back(fd, StateOf(fd, !SeenAsMine(s.layout)));
        }
        const Inodes had = InodesUnder(root.path());
        QByteArray out;
        {
            OtherUser other(kOther, [&] { return DoAct(s, p); });
            out = RunStore(s, p);
            if (other.Acted()) {
                ++acted;
                ++actedBy[s.act];
            }
        }
        if (out.startsWith("(skip)"))
            GTEST_SKIP() << what << ": " << out.constData();
        const bool ended = !out.contains("(the child ended badly)");
        EXPECT_TRUE(ended) << what << ": " << out.constData();
        bool same = ended;
        for (const auto& [fd, state] : before) {
            const QByteArray now = StateOf(fd, !SeenAsMine(s.layout));
            EXPECT_EQ(now, state) << what << ": " << out.constData();
            same = same && now == state;
            ::close(fd);
        }
        // Where the namespace shows the other user as the user, the store
        // makes its folders in the other user's by the stated rule.
        if (!SeenAsMine(s.layout)) {
            const QStringList planted = UsersNewInOthersFolders(root.path(), had);
            EXPECT_EQ(planted, QStringList()) << what << ": " << out.constData();
            same = same && planted.isEmpty();
        }
        failed += same ? 0 : 1;
    }
    std::cout << "(" << starts << " starts, seed " << seed << ": the other user acted in " << acted << ";";
    for (const auto& [act, count] : actedBy)
        std::cout << " " << Named(act) << ": " << count << ";";
    std::cout << ")\n";
}
