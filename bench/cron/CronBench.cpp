// The cron engine on 50 MB expressions (a pasted or received text) and on
// everyday schedules, including next-run searches that never fire.
#include "tools/cron/CronSchedule.h"
#include "tools/cron/CronViewLogic.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Times the cron parser, the view's recalculation and text detection, from short schedules up to
// expressions of about 50 million characters. Repeat fills a single list field, and the builders
// join such fields into whole expressions before timing starts. The view benchmarks pass constant
// arguments, so passes do the same work. Peak memory is a figure for the whole process, so it
// carries over from one benchmark to the next.
constexpr int kBig = 50 * 1024 * 1024;

void ReportMemory(benchmark::State& state)
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_MB"] = double(u.ru_maxrss) / 1024.0;
}

// Joins copies of the item with commas, with none at either end. The limit counts characters, not
// bytes, and a copy that would pass it is left out whole: "1,15,31" with a limit of 20 gives two
// copies, 15 characters. An item that does not fit even once gives an empty field.
QString Repeat(const QString& item, int bytes)
{
    QString s;
    s.reserve(bytes);
    while (s.size() + item.size() + 1 <= bytes) {
        if (!s.isEmpty())
            s += QLatin1Char(',');
        s += item;
    }
    return s;
}

// Five long list fields: a standard expression of 50 MB.
QString BigStandard()
{
    // Each of the five fields gets an equal share, so the expression is at most kBig plus the four
    // spaces between them.
    const int part = kBig / 5;
    return Repeat(QStringLiteral("*/7,5-35/2,59"), part) + QLatin1Char(' ') + Repeat(QStringLiteral("1-23/4,0"), part)
        + QLatin1Char(' ') + Repeat(QStringLiteral("1,15,31"), part) + QLatin1Char(' ')
        + Repeat(QStringLiteral("jan-mar,Oct"), part) + QLatin1Char(' ') + Repeat(QStringLiteral("MON-FRI,7"), part);
}

// Quartz with every kind of day special repeated.
QString BigQuartz()
{
    // Only the day-of-month field grows, to half of kBig. Quartz wants "?" in one of the two day
    // fields, so the day of week takes it here.
    const int part = kBig / 2;
    return QStringLiteral("0 0 12 ") + Repeat(QStringLiteral("15W,L-3,LW,L"), part) + QStringLiteral(" * ?");
}

QString BigQuartzDow()
{
    // Here the day of month holds the "?" and the day-of-week list takes the full kBig, mixing nth
    // weekday, last weekday and plain numbers.
    return QStringLiteral("0 0 12 ? * ") + Repeat(QStringLiteral("6#3,FRIL,2,sun#1"), kBig);
}

void BM_Cron_ParseStandard50MB(benchmark::State& state)
{
    const QString text = BigStandard();
    for (auto _ : state)
        benchmark::DoNotOptimize(CronSchedule::Parse(text, 0).Valid);
    state.SetBytesProcessed(state.iterations() * qint64(text.size()) * 2);
    ReportMemory(state);
}
BENCHMARK(BM_Cron_ParseStandard50MB)->Unit(benchmark::kMillisecond);

void BM_Cron_ParseQuartzSpecials50MB(benchmark::State& state)
{
    const QString text = BigQuartzDow();
    for (auto _ : state)
        benchmark::DoNotOptimize(CronSchedule::Parse(text, 0).Valid);
    state.SetBytesProcessed(state.iterations() * qint64(text.size()) * 2);
    ReportMemory(state);
}
BENCHMARK(BM_Cron_ParseQuartzSpecials50MB)->Unit(benchmark::kMillisecond);

void BM_Cron_RecalculateView50MB(benchmark::State& state)
{
    const QString text = BigQuartz();
    for (auto _ : state) {
        const auto r = CronViewLogic::Recalculate(text, 0, 2, 1, QStringLiteral("UTC"), 1749982542);
        benchmark::DoNotOptimize(r.copyText.size());
        // The counters are overwritten on each pass, so the report shows the last one. The result
        // is also destroyed inside the loop, so freeing its texts is part of the time.
        state.counters["explain_chars"] = double(r.explain.size());
        state.counters["runs"] = double(r.runRows.size());
    }
    ReportMemory(state);
}
BENCHMARK(BM_Cron_RecalculateView50MB)->Unit(benchmark::kMillisecond);

void BM_Cron_BadItem50MB(benchmark::State& state)
{
    // The first field is one unbroken item without a comma, followed by four ordinary fields, so
    // the field count is still that of a standard expression.
    const QString text = QString(kBig, QLatin1Char('x')) + QStringLiteral(" * * * *");
    for (auto _ : state) {
        const auto r = CronViewLogic::Recalculate(text, 0, 2, 1, QStringLiteral("UTC"), 1749982542);
        benchmark::DoNotOptimize(r.explain.size());
    }
    ReportMemory(state);
}
BENCHMARK(BM_Cron_BadItem50MB)->Unit(benchmark::kMillisecond);

// The longest expression the parser takes: long lists in every field.
void BM_Cron_ParseAtLimit(benchmark::State& state)
{
    // The expression has seven fields, six of them lists of at most this length. With the seven
    // characters for the spaces and the "?", the total stays under six sevenths of kMaxLength.
    const int part = int(CronSchedule::kMaxLength / 7) - 2;
    const QString text = Repeat(QStringLiteral("*/7"), part) + QLatin1Char(' ') + Repeat(QStringLiteral("5-35/2,59"), part)
        + QLatin1Char(' ') + Repeat(QStringLiteral("1-23/4,0"), part) + QLatin1Char(' ') + Repeat(QStringLiteral("15W,L-3,LW"), part)
        + QLatin1Char(' ') + Repeat(QStringLiteral("jan-mar,Oct"), part) + QStringLiteral(" ? ") + Repeat(QStringLiteral("2030-2040"), part);
    for (auto _ : state) {
        const auto r = CronViewLogic::Recalculate(text, 0, 2, 1, QStringLiteral("UTC"), 1749982542);
        benchmark::DoNotOptimize(r.copyText.size());
        // Tells whether the text was accepted, so that the time of a quick rejection is not taken
        // for that of a full parse.
        state.counters["valid"] = r.explainIsError ? 0 : 1;
        state.counters["explain_chars"] = double(r.explain.size());
    }
    state.SetBytesProcessed(state.iterations() * qint64(text.size()) * 2);
    ReportMemory(state);
}
BENCHMARK(BM_Cron_ParseAtLimit)->Unit(benchmark::kMillisecond);

void BM_Cron_Detect50MB(benchmark::State& state)
{
    const QString text = BigStandard();
    for (auto _ : state)
        benchmark::DoNotOptimize(CronViewLogic::DetectScore(text));
    ReportMemory(state);
}
BENCHMARK(BM_Cron_Detect50MB)->Unit(benchmark::kMillisecond);

void BM_Cron_Recalculate(benchmark::State& state)
{
    // February 30 and 31 never come, so those schedules have no run to find. February 29 comes
    // only in leap years, and the 2037 entry names a single year.
    static const char* const expressions[] = {"*/15 9-17 * * 1-5", "0 0 29 2 *",     "0 0 30 2 *",
                                              "0 0 14 ? * 6#3",    "* * * 31 2 ?",   "0 0 9 LW * ?",
                                              "0 0 0 1 1 ? 2037",  "*/30 * * * * ?", "@daily"};
    const QString text = QString::fromLatin1(expressions[state.range(0)]);
    state.SetLabel(text.toStdString());
    for (auto _ : state) {
        const auto r = CronViewLogic::Recalculate(text, 0, 2, 2, QStringLiteral("America/New_York"), 1749982542);
        benchmark::DoNotOptimize(r.copyText.size());
    }
}
// The range is the list of indexes into the expressions array, 0 to 8 for its nine entries. It
// must change together with the array, or entries go unmeasured or the index runs past the end.
BENCHMARK(BM_Cron_Recalculate)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
