#include "common/Memory.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

TEST(HugePages, TunablesKeepTheUsersOwnChoice)
{
    struct Row {
        const char* current;
        const char* want;
    };
    const Row rows[] = {
        {nullptr, "glibc.malloc.hugetlb=1"},
        {"", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        // A name that only starts the same is another tunable.
        {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", ""},
        {"glibc.malloc.hugetlb=2", ""},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=0", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Gearloft::TunablesWithHugePages(row.current), row.want) << (row.current ? row.current : "(none)");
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

bool ThpOnAdvice()
{
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    return f.open(QIODevice::ReadOnly) && f.readAll().contains("[madvise]");
}

} // namespace

TEST(HugePages, TheProgramStartsAgainWithLargeBlocksOnHugePages)
{
    const QString out = RunChild(QString());
    ASSERT_FALSE(out.startsWith(QStringLiteral("(failed)"))) << out.toStdString();
    // The same process, started once more, with the same arguments.
    EXPECT_EQ(Field(out, QStringLiteral("first")), Field(out, QStringLiteral("now"))) << out.toStdString();
    EXPECT_EQ(Field(out, QStringLiteral("args")), QStringLiteral("a b -c"));
    EXPECT_EQ(Field(out, QStringLiteral("tunables")), QStringLiteral("glibc.malloc.hugetlb=1"));
    // glibc advises its mappings only where the kernel waits for advice.
    if (ThpOnAdvice())
        EXPECT_TRUE(Field(out, QStringLiteral("flags")).split(QLatin1Char(' ')).contains(QStringLiteral("hg")))
            << out.toStdString();

    const QString kept = RunChild(QStringLiteral("glibc.malloc.hugetlb=0"));
    EXPECT_EQ(Field(kept, QStringLiteral("tunables")), QStringLiteral("glibc.malloc.hugetlb=0"));
    EXPECT_FALSE(Field(kept, QStringLiteral("flags")).split(QLatin1Char(' ')).contains(QStringLiteral("hg")))
        << kept.toStdString();

    const QString other = RunChild(QStringLiteral("glibc.malloc.arena_max=2"));
    EXPECT_EQ(Field(other, QStringLiteral("tunables")), QStringLiteral("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"));
}
