// Throughput of the SQL engines on scripts up to 50 MB: formatting,
// minifying, splitting, and running a script of inserts into SQLite.
#include "tools/database/SqlFormatter.h"
#include "tools/database/SqlQueryRunner.h"
#include "tools/database/SqlSplitter.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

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
    return unit.repeated(qsizetype(bytes / unitBytes + 1));
}

QString Inserts(qint64 bytes)
{
    const QString unit = QString::fromUtf8(
        "insert into t (name, note, amount) values ('caf\xC3\xA9 \xF0\x9F\x98\x80', 'a;b -- not a comment', 12.5);\n");
    const qint64 unitBytes = unit.toUtf8().size();
    return unit.repeated(qsizetype(bytes / unitBytes + 1));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1 * kMB)->Arg(10 * kMB)->Arg(50 * kMB);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN)->Iterations(1);
}

void Done(benchmark::State& state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

void BM_Format(benchmark::State& state)
{
    const QString text = Script(state.range(0));
    for (auto _ : state) {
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
        auto db = SqlDatabase::OpenMemory();
        db->Execute(QStringLiteral("create table t (name, note, amount)"));
        benchmark::DoNotOptimize(SqlQueryRunner::Run(db.get(), QStringLiteral("begin;\n") + text + "\ncommit;"));
    }
    Done(state);
}
BENCHMARK(BM_RunInserts)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
