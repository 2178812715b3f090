// Number Base and Unix Time engines on 50 MB inputs (what a paste or a file
// could put into their fields) and on everyday inputs.
#include "tools/shared/datetime/DateTimeUtil.h"
#include "tools/converters/NumberBaseLogic.h"
#include "tools/converters/UnixTimeLogic.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Times number parsing, base conversion and date reading on texts of about 50 million characters
// and on short everyday inputs. Each input text is built before the timed loop, so the loop
// measures the engine calls and not the string building. The big-text benchmarks finish by
// reporting peak memory, which includes the input itself.
constexpr int kBig = 50 * 1024 * 1024;

// ru_maxrss is in kB on Linux, so 204800 shows as 200 MB. It is the high-water mark of the whole
// process and does not fall, so a benchmark that runs after a hungrier one shows the earlier peak.
void ReportMemory(benchmark::State& state)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
}

// Digits with the separators people paste: "1_234,567 890 ..." and some hex.
QString BigNumberText()
{
    // The size is checked before each append, so the text never outgrows the reserved block and is
    // not copied while it grows. The chunk has 22 characters, so 2,383,127 copies fit and the text
    // ends 6 short of kBig.
    QString s;
    s.reserve(kBig);
    const QString chunk = QStringLiteral("1_234,567 890_abc DEF ");
    while (s.size() + chunk.size() <= kBig)
        s += chunk;
    return s;
}

QString BigDigits()
{
    QString s(kBig, QLatin1Char('7'));
    // The point replaces a digit, so the length stays kBig, with 26,214,400 digits before it and
    // one fewer after it.
    s[kBig / 2] = QLatin1Char('.');
    return s;
}

QString BigDateText()
{
    QString s;
    s.reserve(kBig);
    // The text opens with a well-formed date and time but goes on with characters outside ASCII,
    // one of them outside Latin-1.
    const QString chunk = QStringLiteral("2026-10-15 14:30:00 Zürich ✓ ");
    while (s.size() + chunk.size() <= kBig)
        s += chunk;
    return s;
}

void BM_NumberBase_Parse50MB(benchmark::State& state)
{
    const QString text = BigNumberText();
    for (auto _ : state) {
        qint64 v = 0;
        // Base 16 is needed for "abc" and "DEF" to count as digits. One chunk holds 16 hex digits
        // and still fits a qint64; the second chunk takes the value past that range.
        benchmark::DoNotOptimize(NumberBaseLogic::ParseNumber(text, 16, v));
    }
    // QString stores UTF-16, so the throughput counts two bytes per character.
    state.SetBytesProcessed(state.iterations() * qint64(text.size()) * 2);
    ReportMemory(state);
}
BENCHMARK(BM_NumberBase_Parse50MB)->Unit(benchmark::kMillisecond);

// Worst case: nothing but separators, so the whole text is scanned.
void BM_NumberBase_ParseSeparators50MB(benchmark::State& state)
{
    QString text;
    text.reserve(kBig);
    while (text.size() + 3 <= kBig)
        text += QStringLiteral("_, ");
    // The only digit comes last, behind 52,428,798 separators. The loop stopped early enough for
    // it to fit the reserved block.
    text += QStringLiteral("7");
    for (auto _ : state) {
        qint64 v = 0;
        benchmark::DoNotOptimize(NumberBaseLogic::ParseNumber(text, 10, v));
    }
    state.SetBytesProcessed(state.iterations() * qint64(text.size()) * 2);
    ReportMemory(state);
}
BENCHMARK(BM_NumberBase_ParseSeparators50MB)->Unit(benchmark::kMillisecond);

void BM_NumberBase_Detect50MB(benchmark::State& state)
{
    const QString text = BigNumberText();
    for (auto _ : state)
        benchmark::DoNotOptimize(NumberBaseLogic::DetectScore(text));
    ReportMemory(state);
}
BENCHMARK(BM_NumberBase_Detect50MB)->Unit(benchmark::kMillisecond);

void BM_NumberBase_ConvertAllBases(benchmark::State& state)
{
    // The inputs include both ends of the qint64 range. The lowest value is the special one,
    // because its negation does not fit a qint64.
    const QString inputs[] = {QStringLiteral("255"), QStringLiteral("-9223372036854775808"), QStringLiteral("1_000,000"),
                              QStringLiteral("0x7fffffffffffffff")};
    for (auto _ : state) {
        for (const QString& in : inputs) {
            qint64 v = 0;
            NumberBaseLogic::ParseNumber(in, in.startsWith(QLatin1String("0x")) ? 16 : 10, v);
            // Bases 2 to 36 make 35 conversions per input, so one pass is 4 parses and 140 calls
            // of ToBase.
            for (int base = 2; base <= 36; ++base)
                benchmark::DoNotOptimize(NumberBaseLogic::ToBase(v, base));
        }
    }
}
BENCHMARK(BM_NumberBase_ConvertAllBases);

void BM_UnixTime_ReadDigits50MB(benchmark::State& state)
{
    const QString text = BigDigits();
    for (auto _ : state)
        benchmark::DoNotOptimize(UnixTimeLogic::Read(text, UnixTimeLogic::UnitAuto, QTimeZone::utc()));
    state.SetBytesProcessed(state.iterations() * qint64(text.size()) * 2);
    ReportMemory(state);
}
BENCHMARK(BM_UnixTime_ReadDigits50MB)->Unit(benchmark::kMillisecond);

void BM_UnixTime_ReadText50MB(benchmark::State& state)
{
    const QString text = BigDateText();
    for (auto _ : state)
        benchmark::DoNotOptimize(UnixTimeLogic::Read(text, UnixTimeLogic::UnitAuto, QTimeZone::utc()));
    ReportMemory(state);
}
BENCHMARK(BM_UnixTime_ReadText50MB)->Unit(benchmark::kMillisecond);

void BM_UnixTime_Detect50MB(benchmark::State& state)
{
    const QString text = BigDigits();
    for (auto _ : state)
        benchmark::DoNotOptimize(UnixTimeLogic::DetectScore(text));
    ReportMemory(state);
}
BENCHMARK(BM_UnixTime_Detect50MB)->Unit(benchmark::kMillisecond);

void BM_UnixTime_ConvertAndShow(benchmark::State& state)
{
    const QTimeZone paris(QByteArray("Europe/Paris"));
    // The second number is the first times 1000, so automatic unit choice meets two magnitudes.
    // The last text names a time that Paris clocks skipped, as they went from 02:00 to 03:00 that
    // night.
    const QString inputs[] = {QStringLiteral("1760000000"), QStringLiteral("1760000000000"),
                              QStringLiteral("2026-10-15 14:30:00"), QStringLiteral("2024-03-31T02:30:00")};
    for (auto _ : state) {
        for (const QString& in : inputs) {
            const auto r = UnixTimeLogic::Read(in, UnixTimeLogic::UnitAuto, paris);
            benchmark::DoNotOptimize(UnixTimeLogic::ShowTime(r.seconds, 1760000000, paris));
        }
    }
}
BENCHMARK(BM_UnixTime_ConvertAndShow);

void BM_DateTime_WallClockToInstant(benchmark::State& state)
{
    const QTimeZone ny(QByteArray("America/New_York"));
    int i = 0;
    for (auto _ : state) {
        // Days stop at 28 so that the date exists in every month. Step 100 gives day 17, month 4
        // and hour 4. The arguments repeat after 336 steps, which is 12 times 28 and also a
        // multiple of 24.
        const int day = i % 28 + 1;
        const int month = i / 28 % 12 + 1;
        benchmark::DoNotOptimize(DateTimeUtil::ToInstant(2025, month, day, i % 24, 30, 0, 0, ny));
        ++i;
    }
}
BENCHMARK(BM_DateTime_WallClockToInstant);

} // namespace

BENCHMARK_MAIN();
