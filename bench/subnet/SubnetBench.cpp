// Subnet engine on 50 MB of mixed network lines, and the bounded worst cases
// of one recalculation.
#include "tools/network/subnet/SubnetCalculatorLogic.h"
#include "tools/network/subnet/SubnetMath.h"
#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>
#include <sys/resource.h>

namespace {
// Measures network parsing over many lines, and single recalculations and descriptions. Lines
// builds its list once, on first use, from six shapes of line: IPv4, IPv6, mapped and scoped
// addresses, and text that is no address. BM_ParseNetwork50MB runs that list through
// SubnetMath::ParseNetwork, while the other rows use short fixed inputs and report in
// microseconds.
const QStringList& Lines()
{
    static const QStringList lines = [] {
        std::mt19937 rng(11);
        QStringList out;
        qsizetype bytes = 0;
        while (bytes < 50 * 1024 * 1024) {
            QString line;
            switch (rng() % 6) {
            // The remainder by 33 covers every IPv4 prefix from 0 to 32, as 129 does below for
            // IPv6 from 0 to 128.
            case 0: line = QStringLiteral("%1.%2.%3.%4/%5").arg(rng() % 256).arg(rng() % 256).arg(rng() % 256).arg(rng() % 256).arg(rng() % 33); break;
            case 1: line = QStringLiteral("10.%1.%2.0 255.255.255.0").arg(rng() % 256).arg(rng() % 256); break;
            case 2: line = QStringLiteral("2001:db8:%1::%2/%3").arg(rng() % 65536, 0, 16).arg(rng() % 65536, 0, 16).arg(rng() % 129); break;
            case 3: line = QStringLiteral("::ffff:192.0.2.%1/120").arg(rng() % 256); break;
            // The percent sign before eth0 has no digit after it, so arg() leaves it in place and
            // the line reads like fe80::1a:2b%eth0.
            case 4: line = QStringLiteral("fe80::%1:%2%eth0").arg(rng() % 65536, 0, 16).arg(rng() % 65536, 0, 16); break;
            default: line = QStringLiteral("not an address \u00e9\u4e16 %1").arg(rng()); break;
            }
            // Adds one for the line break the text would have, though the stored lines hold none.
            bytes += line.toUtf8().size() + 1;
            out.append(line);
        }
        return out;
    }();
    return lines;
}

void ReportMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_ParseNetwork50MB(benchmark::State& state)
{
    const QStringList& lines = Lines();
    for (auto _ : state) {
        // Counts the lines that parse. Handing the total to DoNotOptimize keeps the compiler from
        // dropping the calls.
        qint64 ok = 0;
        SubnetMath::Bytes bytes;
        qint64 prefix = 0;
        QString message;
        for (const QString& line : lines)
            ok += SubnetMath::ParseNetwork(line, bytes, prefix, message);
        benchmark::DoNotOptimize(ok);
    }
    // Divide the time by this count for the cost per line, as the lines differ in length.
    state.counters["lines"] = double(lines.size());
    ReportMemory(state);
}
BENCHMARK(BM_ParseNetwork50MB)->Unit(benchmark::kMillisecond)->Iterations(2);

// One keystroke's work at its largest: /0 split into /128 (256 rows listed).
void BM_RecalculateWorstCase(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SubnetCalculatorLogic::Recalculate(QStringLiteral("::/0"), QStringLiteral("128"), QStringLiteral("::1")));
}
BENCHMARK(BM_RecalculateWorstCase)->Unit(benchmark::kMicrosecond);

void BM_RecalculateSample(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(SubnetCalculatorLogic::Recalculate(QStringLiteral("192.168.1.130/26"), QStringLiteral("28"), QStringLiteral("192.168.1.140")));
}
BENCHMARK(BM_RecalculateSample)->Unit(benchmark::kMicrosecond);

void BM_Describe(benchmark::State& state)
{
    // Parsed before the loop so that only Describe is timed.
    const SubnetMath::Bytes v6 = SubnetMath::ParseAddress(QStringLiteral("2001:db8::1"));
    for (auto _ : state)
        benchmark::DoNotOptimize(SubnetMath::Describe(v6, 0));
}
BENCHMARK(BM_Describe)->Unit(benchmark::kMicrosecond);
} // namespace

// Defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();
