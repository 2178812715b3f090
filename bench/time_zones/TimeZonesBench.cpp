// The converter's engine on what a paste could put into its time field (50 MB,
// and the 32,767 characters the field keeps), a full conversion of the
// default list and of all 64 zones, and one second's work of the world clock.
#include "tools/time/TimeZoneConversion.h"
#include "tools/time/TimeZones.h"
#include "tools/time/WorldClockCards.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

constexpr int kBig = 50 * 1024 * 1024;

void ReportMemory(benchmark::State& state)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
}

// A date and time followed by log-like lines with Unicode and long runs.
QString BigText(int size)
{
    QString s = QStringLiteral("2026-10-19 14:30 pm ");
    s.reserve(size);
    const QString chunk = QStringLiteral("2026-10-19T14:30:00Z Zürich ✓ ok/served 200 tt ");
    while (s.size() + chunk.size() <= size)
        s += chunk;
    return s;
}

QStringList AllZones()
{
    QStringList ids = TimeZones::Identifiers();
    ids.insert(0, QStringLiteral("local"));
    return ids;
}

void BM_ParseTime_50MB(benchmark::State& state)
{
    const QString text = BigText(kBig);
    const QTimeZone zone("Europe/Paris");
    for (auto _ : state) {
        double instant = 0;
        benchmark::DoNotOptimize(TimeZoneConversion::ParseTime(text, zone, instant));
    }
    ReportMemory(state);
}
BENCHMARK(BM_ParseTime_50MB)->Unit(benchmark::kMillisecond);

void BM_Convert_50MB(benchmark::State& state)
{
    const QString text = BigText(kBig);
    const QStringList zones = TimeZones::ReadList(QStringLiteral(
        "local;America/Los_Angeles;America/New_York;Europe/London;Europe/Paris;Asia/Kolkata;Asia/Tokyo;Australia/Sydney"));
    for (auto _ : state)
        benchmark::DoNotOptimize(TimeZoneConversion::Convert(QStringLiteral("America/Los_Angeles"), text, true, zones));
    ReportMemory(state);
}
BENCHMARK(BM_Convert_50MB)->Unit(benchmark::kMillisecond);

void BM_Convert_FieldLimit_AllZones(benchmark::State& state)
{
    const QString text = BigText(32767);
    const QStringList zones = AllZones();
    for (auto _ : state)
        benchmark::DoNotOptimize(TimeZoneConversion::Convert(QStringLiteral("America/Los_Angeles"), text, false, zones));
    ReportMemory(state);
}
BENCHMARK(BM_Convert_FieldLimit_AllZones)->Unit(benchmark::kMillisecond);

void BM_Convert_AllZonesTyped(benchmark::State& state)
{
    const QStringList zones = AllZones();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            TimeZoneConversion::Convert(QStringLiteral("Asia/Kolkata"), QStringLiteral("2026-03-29 02:30"), true, zones));
    ReportMemory(state);
}
BENCHMARK(BM_Convert_AllZonesTyped)->Unit(benchmark::kMillisecond);

// One tick of a clock showing every zone: the faces of 64 cards.
void BM_ClockFaces_AllZones(benchmark::State& state)
{
    const QStringList zones = AllZones();
    for (auto _ : state)
        for (const QString& id : zones)
            benchmark::DoNotOptimize(WorldClockCards::FaceFor(id, 1792445400.0, false));
    ReportMemory(state);
}
BENCHMARK(BM_ClockFaces_AllZones)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
