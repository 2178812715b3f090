// The built program run whole with another allocator in front of glibc's:
// jemalloc and tcmalloc put first through LD_PRELOAD, glibc's checking
// allocator, and valgrind's (its default, and with the program's own
// allocation functions left alone). Each run checks the search program
// (--check-search-program) and opens the window with its tools
// (--check-tools); it must end with 0, and no allocator may find a block
// it did not make or one made wrong. An allocator not installed here is
// skipped, in words.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gnu/libc-version.h>

namespace {

const QString Program = QStringLiteral(GEARLOFT_PROGRAM);

struct Allocator {
    const char* name;
    const char* library; // put first through LD_PRELOAD; empty for none
    const char* variables; // more of the environment: NAME=value, space-separated
    const char* valgrindMode; // the valgrind option, when run under valgrind
};

// Where the system's libraries are: beside the C library, and the usual places.
QStringList LibraryFolders()
{
    QStringList folders;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &info) && info.dli_fname)
        folders.append(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath());
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu", "/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
                               "/lib/aarch64-linux-gnu", "/usr/lib64", "/lib64", "/usr/lib", "/lib", "/usr/local/lib"})
        folders.append(QString::fromLatin1(folder));
    folders.removeDuplicates();
    return folders;
}

QString FindLibrary(const char* name)
{
    for (const QString& folder : LibraryFolders()) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

struct Outcome {
    bool started = false;
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// Runs to its end, however long that takes: only the test's own limit ends it.
Outcome RunToEnd(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    Outcome r;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(-1)) {
        r.err = p.errorString();
        return r;
    }
    r.started = true;
    p.closeWriteChannel();
    p.waitForFinished(-1);
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = r.crashed ? -1 : p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// What an allocator says when it is given a block it did not make, or
// finds one broken.
QStringList AllocatorComplaints(const QString& err)
{
    static const char* const said[] = {"invalid pointer", "corruption", "double free", "munmap_chunk",
                                       "Invalid free", "Mismatched free", "Invalid read", "Invalid write",
                                       "free(): ", "realloc(): ", "malloc(): "};
    QStringList found;
    for (const QString& line : err.split(QLatin1Char('\n'))) {
        for (const char* words : said) {
            if (line.contains(QLatin1String(words), Qt::CaseSensitive)) {
                found.append(line);
                break;
            }
        }
    }
    return found;
}

class AllocatorRun : public ::testing::TestWithParam<Allocator> {
protected:
    void SetUp() override
    {
        const Allocator& a = GetParam();
        mEnv = QProcessEnvironment::systemEnvironment();
        mEnv.insert(QStringLiteral("HOME"), mHome.path());
        mEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), mHome.path() + QStringLiteral("/.config"));
        mEnv.insert(QStringLiteral("XDG_DATA_HOME"), mHome.path() + QStringLiteral("/.local/share"));
        mEnv.insert(QStringLiteral("XDG_CACHE_HOME"), mHome.path() + QStringLiteral("/.cache"));
        if (!mEnv.contains(QStringLiteral("QT_QPA_PLATFORM")))
            mEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (*a.library) {
            const QString path = FindLibrary(a.library);
            if (path.isEmpty())
                GTEST_SKIP() << a.library << " is not installed here, so " << a.name << " is not tried";
            mEnv.insert(QStringLiteral("LD_PRELOAD"), path);
        }
        for (const QString& pair : QString::fromLatin1(a.variables).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            mEnv.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        if (a.valgrindMode) {
            mValgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
            if (mValgrind.isEmpty())
                GTEST_SKIP() << "valgrind is not installed here";
        }
        ASSERT_TRUE(mHome.isValid());
    }

    Outcome Start(const QStringList& args) const
    {
        const Allocator& a = GetParam();
        if (!a.valgrindMode)
            return RunToEnd(Program, args, mEnv);
        QStringList all{QStringLiteral("--quiet")};
        if (*a.valgrindMode)
            all.append(QString::fromLatin1(a.valgrindMode));
        all.append(Program);
        all.append(args);
        return RunToEnd(mValgrind, all, mEnv);
    }

    static void ExpectWhole(const Outcome& r, const char* what)
    {
        ASSERT_TRUE(r.started) << what << ": " << r.err.toStdString();
        EXPECT_FALSE(r.crashed) << what << " ended by a signal\n" << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.out.toStdString() << r.err.toStdString();
        const QStringList complaints = AllocatorComplaints(r.err);
        EXPECT_TRUE(complaints.isEmpty()) << what << ":\n"
                                          << complaints.join(QLatin1Char('\n')).toStdString() << "\n"
                                          << r.err.toStdString();
    }

    QTemporaryDir mHome{QDir::tempPath() + QStringLiteral("/gearloft-allocator-XXXXXX")};
    QProcessEnvironment mEnv;
    QString mValgrind;
};

std::string Name(const ::testing::TestParamInfo<Allocator>& info)
{
    return info.param.name;
}

} // namespace

TEST_P(AllocatorRun, TheSearchProgramIsChecked)
{
    const Outcome r = Start({QStringLiteral("--check-search-program")});
    ExpectWhole(r, "--check-search-program");
    EXPECT_TRUE(r.out.contains(QStringLiteral("search of (b) over abcabc:"))) << r.out.toStdString();
}

// Under valgrind, two tools: the window as it starts, its tool list painted,
// and the page engine started by HTML Preview.
TEST_P(AllocatorRun, TheWindowOpensItsTools)
{
    const bool slow = GetParam().valgrindMode != nullptr;
    const Outcome r = Start({slow ? QStringLiteral("--check-tools=JSON Formatter,HTML Preview") : QStringLiteral("--check-tools")});
    ExpectWhole(r, "the window");
    EXPECT_FALSE(r.out.contains(QStringLiteral("NOT OPENED"))) << r.out.toStdString();
    if (slow) {
        EXPECT_TRUE(r.out.contains(QStringLiteral("tools opened: 2 of 2"))) << r.out.toStdString();
    } else {
        EXPECT_TRUE(r.out.contains(QStringLiteral("tool HTML Preview: opened"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QRegularExpression(QStringLiteral("tools opened: (\\d+) of \\1\\n"))))
            << r.out.toStdString();
    }
}

#ifndef GEARLOFT_UNDER_VALGRIND
INSTANTIATE_TEST_SUITE_P(InFront, AllocatorRun,
                         ::testing::Values(Allocator{"jemalloc", "libjemalloc.so.2", "", nullptr},
                                           Allocator{"tcmalloc", "libtcmalloc.so.4", "", nullptr},
                                           Allocator{"glibc_checking", "libc_malloc_debug.so.0", "MALLOC_CHECK_=3",
                                                     nullptr}),
                         Name);
#else
INSTANTIATE_TEST_SUITE_P(Valgrind, AllocatorRun,
                         ::testing::Values(Allocator{"default", "", "", ""},
                                           Allocator{"nouserintercepts", "", "",
                                                     "--soname-synonyms=somalloc=nouserintercepts"}),
                         Name);
#endif
