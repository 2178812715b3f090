// Throughput of the SQL engines on scripts up to 50 MB: formatting,
// minifying, splitting, and running a script of inserts into SQLite.
#include "tools/database/SqlFormatter.h"
#include "tools/database/SqlQueryRunner.h"
#include "tools/database/SqlSplitter.h"

#include "../common/ProcStatus.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

// Measures how the SQL formatter, splitter and runner scale with input size. Script and Inserts
// repeat a fixed unit of SQL up to the size in the benchmark's argument, and Done turns that
// argument into the rate and the N of the complexity fit. Most rows take their sizes and the
// linear fit from Sizes. The peak rows instead wrap one call in PeakTimesInput, which resets the
// kernel's peak mark before the call and reads it afterwards.
constexpr qint64 kMB = 1024 * 1024;

// A mixed script: a CTE query with joins, CASE and a sub-query, an update,
// an insert with Unicode text, a table definition, comments and a long line.
QString Script(qint64 bytes)
{
    const QString unit = QString::fromUtf8(
        "-- monthly report for caf\xC3\xA9 owners\n"
        "with recent as (select id, customer_id, total, created_at from orders where created_at > '2026-01-01' "
        "and status in ('paid','shipped')) select c.name, count(*) as order_count, sum(r.total) as revenue, "
        "case when sum(r.total) > 1000 then 'vip' else 'regular' end as tier from customers c left join recent r "
        "on r.customer_id = c.id and r.total > 0 where c.active = 1 and (c.country = 'US' or c.country = 'CA') "
        "and c.id not in (select customer_id from blocked) group by c.name having count(*) > 1 order by revenue "
        "desc, c.name limit 20;\n"
        "update customers set last_seen = now(), visits = visits + 1 where id = :id;\n"
        "insert into notes (author, body) values ('J\xC3\xBCrgen', '\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 "
        "it''s; fine'), ('Zo\xC3\xAB', /* inline */ 'x = -1');\n"
        "create table if not exists t_log (id integer primary key, msg varchar (200) not null, at timestamp);\n");
    const qint64 unitBytes = unit.toUtf8().size();
    // Rounds up by whole units, so a script never ends inside a statement. With a unit of 1,000
    // bytes, 1,048,576 / 1,000 + 1 gives 1,049 copies, at most one unit more than asked.
    return unit.repeated(qsizetype(bytes / unitBytes + 1));
}

QString Inserts(qint64 bytes)
{
    // The quoted note holds a semicolon and a comment mark, so splitting at each semicolon without
    // tracking quotes would break the statement.
    const QString unit = QString::fromUtf8(
        "insert into t (name, note, amount) values ('caf\xC3\xA9 \xF0\x9F\x98\x80', 'a;b -- not a comment', 12.5);\n");
    const qint64 unitBytes = unit.toUtf8().size();
    return unit.repeated(qsizetype(bytes / unitBytes + 1));
}

// Peak memory of one call beyond what the process held before it, as a
// multiple of the input's UTF-8 size. Freed memory stays with the allocator,
// so only the first iteration is measured.
template <typename F>
double PeakTimesInput(const QString& input, F&& run)
{
    // Writing 5 makes Linux reset VmHWM to the current resident size. The temporary stream closes
    // at the end of this statement, so the reset is done before the next line reads.
    std::ofstream("/proc/self/clear_refs") << "5";
    const qint64 before = StatusKb("VmRSS:");
    run();
    const qint64 peak = StatusKb("VmHWM:") - before;
    // The UTF-8 copy is made after the peak has been read, so it does not count. Growth of 102,400
    // kB on an input of 10,485,760 bytes gives 10.
    return double(peak) * 1024.0 / double(input.toUtf8().size());
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1 * kMB)->Arg(10 * kMB)->Arg(50 * kMB);
    // The linear fit needs the N that Done sets; a benchmark that applies Sizes must therefore
    // call Done.
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(1);
}

void Done(benchmark::State& state)
{
    // Uses the requested size, not the real one, which differs by a few bytes up to about one
    // unit.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

void BM_Format(benchmark::State& state)
{
    const QString text = Script(state.range(0));
    for (auto _ : state) {
        // A new formatter in each iteration keeps state from an earlier call out of the
        // measurement.
        SqlFormatter f;
        benchmark::DoNotOptimize(f.Format(text, QStringLiteral("  "), 0));
    }
    Done(state);
}
BENCHMARK(BM_Format)->Apply(Sizes);

void BM_Minify(benchmark::State& state)
{
    const QString text = Script(state.range(0));
    for (auto _ : state) {
        SqlFormatter f;
        benchmark::DoNotOptimize(f.Minify(text, 0));
    }
    Done(state);
}
BENCHMARK(BM_Minify)->Apply(Sizes);

void BM_Split(benchmark::State& state)
{
    const QString text = Script(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SqlSplitter::Split(text));
    Done(state);
}
BENCHMARK(BM_Split)->Apply(Sizes);

void BM_RunInserts(benchmark::State& state)
{
    const QString text = Inserts(state.range(0));
    for (auto _ : state) {
        // A new database per iteration means the inserts always start from an empty table. Opening
        // it and creating the table are part of the measured time.
        auto db = SqlDatabase::OpenMemory();
        db->Execute(QStringLiteral("create table t (name, note, amount)"));
        // One transaction around the script spares SQLite a commit of its own for each insert.
        benchmark::DoNotOptimize(SqlQueryRunner::Run(db.get(), QStringLiteral("begin;\n") + text + "\ncommit;"));
    }
    Done(state);
}
BENCHMARK(BM_RunInserts)->Apply(Sizes);

// "select ((((...1))))": every bracket opens a context of its own.
void BM_FormatNestedParens(benchmark::State& state)
{
    // Half of the size goes to opening and half to closing brackets: 1 MB gives 524,288 of each,
    // nested that deep.
    const qsizetype depth = qsizetype(state.range(0) / 2);
    const QString text = QStringLiteral("select ") + QString(depth, u'(') + u'1' + QString(depth, u')');
    // A negative value means not measured yet, so only the first iteration goes through
    // PeakTimesInput.
    double peak = -1;
    for (auto _ : state) {
        SqlFormatter f;
        if (peak < 0)
            peak = PeakTimesInput(text, [&] { benchmark::DoNotOptimize(f.Format(text, QStringLiteral("  "), 0)); });
        else
            benchmark::DoNotOptimize(f.Format(text, QStringLiteral("  "), 0));
    }
    state.counters["peak_x_input"] = peak;
    Done(state);
}
BENCHMARK(BM_FormatNestedParens)->Arg(1 * kMB)->Arg(10 * kMB)->Unit(benchmark::kMillisecond)->Iterations(1);

// One trigger whose body holds statements up to the given size.
void BM_SplitTriggerBody(benchmark::State& state)
{
    // Each statement holds both an END and a semicolon, neither of which ends the trigger. At 35
    // bytes each, 100 KB takes 102,400 / 35 + 1 = 2,926 of them.
    const QString inner = QStringLiteral("SELECT CASE WHEN new.x THEN 1 END; ");
    const QString text = QStringLiteral("CREATE TRIGGER t AFTER INSERT ON a BEGIN ")
                         + inner.repeated(qsizetype(state.range(0) / inner.size() + 1)) + "END; SELECT 1;";
    for (auto _ : state)
        benchmark::DoNotOptimize(SqlSplitter::Split(text));
    Done(state);
}
BENCHMARK(BM_SplitTriggerBody)->Arg(100 * 1024)->Arg(1 * kMB)->Arg(10 * kMB)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN)->Iterations(1);

void BM_FormatPeak(benchmark::State& state)
{
    const QString text = Script(state.range(0));
    double peak = -1;
    for (auto _ : state) {
        SqlFormatter f;
        peak = PeakTimesInput(text, [&] { benchmark::DoNotOptimize(f.Format(text, QStringLiteral("  "), 0)); });
    }
    state.counters["peak_x_input"] = peak;
    Done(state);
}
// With a single iteration, the one call measured runs before the allocator can reuse memory freed
// by an earlier one.
BENCHMARK(BM_FormatPeak)->Arg(10 * kMB)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
