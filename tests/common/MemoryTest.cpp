#include "common/Memory.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

TEST(HugePages, TunablesKeepTheUsersOwnChoice)
{
    struct Row {
        const char* current;
        const char* mode;
        const char* want;
    };
    const char* advised = "always [madvise] never\n";
    const Row rows[] = {
        {nullptr, advised, "glibc.malloc.hugetlb=1"},
        {"", advised, "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", advised, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        // A name that only starts the same is another tunable.
        {"glibc.malloc.hugetlbx=1", advised, "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", advised, ""},
        {"glibc.malloc.hugetlb=2", advised, ""},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0", advised, ""},
        // Pages huge always or never, or no such file: nothing to ask.
        {nullptr, "[always] madvise never\n", ""},
        {nullptr, "always madvise [never]\n", ""},
        {nullptr, "", ""},
        {nullptr, nullptr, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Gearloft::TunablesWithHugePages(row.current, row.mode), row.want)
            << (row.current ? row.current : "(none)") << " / " << (row.mode ? row.mode : "(no file)");
}

namespace {

QString RunChild(const QString& tunables)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GLIBC_TUNABLES"));
    env.remove(QStringLiteral("HUGE_PAGES_CHILD_FIRST_PID"));
    if (!tunables.isNull())
        env.insert(QStringLiteral("GLIBC_TUNABLES"), tunables);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(HUGE_PAGES_CHILD), {QStringLiteral("a b"), QStringLiteral("-c")});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return QStringLiteral("(failed) ") + QString::fromLocal8Bit(child.readAllStandardError());
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}

QString Field(const QString& out, const QString& name)
{
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        if (line.startsWith(name + QLatin1Char(' ')))
            return line.mid(name.size() + 1);
    }
    return QStringLiteral("(missing)");
}

bool KernelWaitsForAdvice()
{
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("[madvise]");
}

// A sanitizer brings its own malloc, which reads no tunables.
constexpr bool GlibcMalloc()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return true;
#endif
}

} // namespace

TEST(HugePages, TheProgramStartsAgainWithLargeBlocksOnHugePages)
{
    const QString out = RunChild(QString());
    ASSERT_FALSE(out.startsWith(QStringLiteral("(failed)"))) << out.toStdString();
    // The same process, started once more, with the same arguments.
    EXPECT_EQ(Field(out, QStringLiteral("first")), Field(out, QStringLiteral("now"))) << out.toStdString();
    EXPECT_EQ(Field(out, QStringLiteral("args")), QStringLiteral("a b -c"));
    if (!KernelWaitsForAdvice()) {
        // Huge pages always or never: no second start.
        EXPECT_EQ(Field(out, QStringLiteral("tunables")), QStringLiteral("(none)"));
        GTEST_SKIP() << "the kernel's huge pages do not wait for advice here";
    }
    EXPECT_EQ(Field(out, QStringLiteral("tunables")), QStringLiteral("glibc.malloc.hugetlb=1"));
    if (GlibcMalloc())
        EXPECT_TRUE(Field(out, QStringLiteral("flags")).split(QLatin1Char(' ')).contains(QStringLiteral("hg")))
            << out.toStdString();

    const QString kept = RunChild(QStringLiteral("glibc.malloc.hugetlb=0"));
    EXPECT_EQ(Field(kept, QStringLiteral("tunables")), QStringLiteral("glibc.malloc.hugetlb=0"));
    EXPECT_FALSE(Field(kept, QStringLiteral("flags")).split(QLatin1Char(' ')).contains(QStringLiteral("hg")))
        << kept.toStdString();

    const QString other = RunChild(QStringLiteral("glibc.malloc.arena_max=2"));
    EXPECT_EQ(Field(other, QStringLiteral("tunables")), QStringLiteral("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"));
}
