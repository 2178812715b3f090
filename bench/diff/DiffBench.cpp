// Text Diff against GNU diff (run as a command on the same two files): two
// 20,000-line files with about 5% of the lines changed, and two files of
// about 50 MB (the input limit) with 5% and 0.5% changed. Lines are log and
// code lines with repeats (blank lines, braces) as real files have them.
// Peak memory: run one benchmark per process and read max_rss_mib.
#include "tools/text/TextDiffLogic.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <vector>

#include <map>
#include <random>

extern char** environ;

namespace {

QString MakeLine(std::mt19937& rng, int n)
{
    static const char* levels[] = {"INFO", "WARN", "DEBUG", "ERROR"};
    static const char* code[] = {"}", "", "    return result;", "{", "        break;", "    }", "#include <vector>"};
    switch (rng() % 4) {
    case 0:
        return QString::fromLatin1(code[rng() % 7]);
    case 1:
        return QStringLiteral("    auto value%1 = compute(input[%2], options.scale * %3);").arg(n).arg(rng() % 1000).arg(rng() % 97);
    default:
        return QStringLiteral("2026-12-14 07:%1:%2 %3 [worker-%4] request id=%5 path=/api/v1/items/%6 took %7 ms")
            .arg(rng() % 60, 2, 10, QLatin1Char('0'))
            .arg(rng() % 60, 2, 10, QLatin1Char('0'))
            .arg(QString::fromLatin1(levels[rng() % 4]))
            .arg(rng() % 16)
            .arg(n)
            .arg(rng() % 100000)
            .arg(rng() % 2000);
    }
}

struct Pair {
    QString left;
    QString right;
    QString leftFile;
    QString rightFile;
};

// lines == 0: fill to 50 MB of UTF-8. permille: lines changed per thousand
// (replaced, removed or new, 3:1:1).
const Pair& Data(int lines, int permille)
{
    // DIFF_BENCH_DIR keeps the files (to time other tools on them).
    static QTemporaryDir temp;
    static const QString keep = qEnvironmentVariable("DIFF_BENCH_DIR");
    struct Dir {
        QString filePath(const QString& name) const { return (keep.isEmpty() ? temp.path() : keep) + QLatin1Char('/') + name; }
    } dir;
    static std::map<std::pair<int, int>, Pair> cache;
    auto it = cache.find({lines, permille});
    if (it != cache.end())
        return it->second;
    std::mt19937 rng(unsigned(lines * 31 + permille));
    QString a, b;
    const qsizetype limit = 52428800 - 200;
    qsizetype bytesA = 0, bytesB = 0;
    for (int n = 0;; ++n) {
        if (lines > 0 ? n >= lines : (bytesA >= limit - 200 || bytesB >= limit - 200))
            break;
        const QString line = MakeLine(rng, n);
        const unsigned roll = rng() % 1000;
        auto add = [](QString& s, qsizetype& bytes, const QString& l) {
            s += l;
            s += QLatin1Char('\n');
            bytes += l.size() + 1;
        };
        if (roll < unsigned(permille)) {
            const unsigned kind = rng() % 5;
            if (kind < 3) {
                add(a, bytesA, line);
                add(b, bytesB, MakeLine(rng, n + 10000000));
            } else if (kind == 3) {
                add(a, bytesA, line);
            } else {
                add(b, bytesB, MakeLine(rng, n + 20000000));
                add(a, bytesA, line);
                add(b, bytesB, line);
            }
        } else {
            add(a, bytesA, line);
            add(b, bytesB, line);
        }
    }
    Pair p{a, b, dir.filePath(QStringLiteral("a-%1-%2.txt").arg(lines).arg(permille)),
           dir.filePath(QStringLiteral("b-%1-%2.txt").arg(lines).arg(permille))};
    for (auto [path, text] : {std::pair{p.leftFile, &p.left}, std::pair{p.rightFile, &p.right}}) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text->toUtf8());
    }
    return cache.emplace(std::pair{lines, permille}, std::move(p)).first->second;
}

double MaxRssMiB(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void Gearloft(benchmark::State& state)
{
    const Pair& p = Data(int(state.range(0)), int(state.range(1)));
    const double before = MaxRssMiB(RUSAGE_SELF);
    qint64 added = 0;
    for (auto _ : state) {
        const TextDiff::Result r = TextDiff::Compare(p.left, p.right, false, false);
        if (r.state != TextDiff::Result::Compared)
            state.SkipWithError("refused");
        added = r.added;
        benchmark::DoNotOptimize(r.text.size());
    }
    state.counters["added"] = double(added);
    state.counters["max_rss_mib"] = MaxRssMiB(RUSAGE_SELF);
    state.counters["rss_over_inputs_mib"] = MaxRssMiB(RUSAGE_SELF) - before;
    state.counters["input_mb"] = double(p.left.size() + p.right.size()) / 1e6;
}

// GNU diff run with posix_spawn (no copy of this large process) and waited
// for with wait4, which gives that one child's CPU time. Its peak memory is
// not reliable here (the spawned child starts out sharing this process): run
// /usr/bin/time -f %M diff on the files kept with DIFF_BENCH_DIR.
void GnuDiff(benchmark::State& state)
{
    const Pair& p = Data(int(state.range(0)), int(state.range(1)));
    const QByteArray left = p.leftFile.toLocal8Bit();
    const QByteArray right = p.rightFile.toLocal8Bit();
    std::vector<char*> argv = {const_cast<char*>("diff")};
    if (state.range(2))
        argv.push_back(const_cast<char*>("--minimal"));
    argv.push_back(const_cast<char*>(left.constData()));
    argv.push_back(const_cast<char*>(right.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    double cpu = 0;
    int runs = 0;
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "diff", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("diff not found");
            break;
        }
        int status = 0;
        rusage u{};
        wait4(pid, &status, 0, &u);
        cpu += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
        ++runs;
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["child_cpu_ms"] = runs ? cpu / runs : 0;
}

// {lines (0 = 50 MB), changed per thousand}
BENCHMARK(Gearloft)->Args({20000, 50})->Args({0, 50})->Args({0, 5})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GnuDiff)->Args({20000, 50, 0})->Args({20000, 50, 1})->Args({0, 50, 0})->Args({0, 50, 1})->Args({0, 5, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
