// Throughput and scaling of the text utilities on inputs up to 50 MB.
// Run with --benchmark_filter as needed; complexity fits should report O(N).
#include "textutil/BackslashEscape.h"
#include "textutil/HtmlEntities.h"
#include "textutil/UnicodeUtil.h"

#include <benchmark/benchmark.h>
#include <QString>

namespace {

// The 64-bit type keeps the size arithmetic wide and matches the 64-bit values that Arg() takes
// and state.range(0) returns.
constexpr qint64 kMB = 1024 * 1024;

// Mixed text: ASCII prose with markup characters, quotes, accents, a euro
// sign, an emoji and line breaks. Size is in UTF-8 bytes, roughly.
QString SampleText(qint64 bytes)
{
    // The bytes are spelled out as UTF-8 and decoded explicitly. Each hex escape run is followed
    // by a space, because a hex digit there would be absorbed into the escape.
    const QString unit = QString::fromUtf8(
        "The caf\xC3\xA9 said \"<b>5 \xE2\x82\xAC & more</b>\" \xF0\x9F\x98\x80 it's\tdone\\ok.\n");
    const qint64 unitBytes = unit.toUtf8().size();
    // The + 1 rounds up, so the text is never shorter than requested. The unit is 56 UTF-8 bytes,
    // so 1 MB gives 1048576 / 56 + 1 = 18725 copies, or 1048600 bytes.
    return unit.repeated(qsizetype(bytes / unitBytes + 1));
}

// Call this after the timing loop, when iterations() holds the final count. The bytes value is the
// nominal size from the argument, and it also becomes the N that the complexity fit uses.
void SetBytes(benchmark::State& state, qint64 bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetComplexityN(bytes);
}

// Passed to Apply() at registration. Each Arg becomes state.range(0) in a separate run, and the
// fit needs several sizes to work with.
void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1 * kMB)->Arg(10 * kMB)->Arg(50 * kMB);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

void BM_HtmlEncodeNamed(benchmark::State& state)
{
    const QString text = SampleText(state.range(0));
    // Only the loop body is timed, so the input is built before it. DoNotOptimize keeps the
    // compiler from dropping a call whose result is unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(HtmlEntities::Encode(text, HtmlEntities::Named));
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_HtmlEncodeNamed)->Apply(Sizes);

void BM_HtmlDecode(benchmark::State& state)
{
    // Encoding happens outside the timed loop. The reported rate is relative to the size before
    // encoding, not to the length of the encoded string.
    const QString encoded = HtmlEntities::Encode(SampleText(state.range(0)), HtmlEntities::Named);
    for (auto _ : state)
        benchmark::DoNotOptimize(HtmlEntities::Decode(encoded));
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_HtmlDecode)->Apply(Sizes);

// Worst case for the reference search: nothing but ampersands.
void BM_HtmlDecodeAmpersands(benchmark::State& state)
{
    const QString text(qsizetype(state.range(0)), QLatin1Char('&'));
    for (auto _ : state)
        benchmark::DoNotOptimize(HtmlEntities::Decode(text));
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_HtmlDecodeAmpersands)->Apply(Sizes);

void BM_EscapeJson(benchmark::State& state)
{
    const QString text = SampleText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(BackslashEscape::Escape(text, BackslashEscape::Json, true, true));
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_EscapeJson)->Apply(Sizes);

void BM_UnescapeJson(benchmark::State& state)
{
    const QString escaped = BackslashEscape::Escape(SampleText(state.range(0)), BackslashEscape::Json, true, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(BackslashEscape::Unescape(escaped, BackslashEscape::Json, true));
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_UnescapeJson)->Apply(Sizes);

// Unfinished escapes everywhere: "\u{" never closes, "\uD800" never pairs.
void BM_UnescapeMalformed(benchmark::State& state)
{
    const QString unit = QStringLiteral("\\u{\\uD800\\x\\U12");
    // Division rounds down here. The unit has 15 characters, so 1 MB gives 69905 copies, or
    // 1048575 characters.
    const QString text = unit.repeated(qsizetype(state.range(0) / unit.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(BackslashEscape::Unescape(text, BackslashEscape::Json, false));
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_UnescapeMalformed)->Apply(Sizes);

void BM_EscapeSqlQuoted(benchmark::State& state)
{
    const QString text = SampleText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(BackslashEscape::Escape(text, BackslashEscape::Sql, false, true));
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_EscapeSqlQuoted)->Apply(Sizes);

void BM_CodePointsOfString(benchmark::State& state)
{
    const QString text = SampleText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(UnicodeUtil::CodePoints(QStringView(text)));
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_CodePointsOfString)->Apply(Sizes);

void BM_CodePointsOfBytes(benchmark::State& state)
{
    // The byte array must outlive the loop, since the view passed to CodePoints does not own its
    // data.
    const QByteArray bytes = SampleText(state.range(0)).toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(UnicodeUtil::CodePoints(QByteArrayView(bytes)));
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_CodePointsOfBytes)->Apply(Sizes);

void BM_FromCodePoints(benchmark::State& state)
{
    // The temporary QString lives until the end of this full expression, long enough for the view,
    // and the resulting u32string owns its own storage.
    const std::u32string cps = UnicodeUtil::CodePoints(QStringView(SampleText(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(UnicodeUtil::FromCodePoints(cps));
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_FromCodePoints)->Apply(Sizes);

void BM_CodePointCount(benchmark::State& state)
{
    const QString text = SampleText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(UnicodeUtil::CodePointCount(text));
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_CodePointCount)->Apply(Sizes);

void BM_LooksEscapedAndEncoded(benchmark::State& state)
{
    // One line with no escapes and no references: both scans read it all.
    const QString text(qsizetype(state.range(0)), QLatin1Char('\\'));
    for (auto _ : state) {
        benchmark::DoNotOptimize(BackslashEscape::LooksEscaped(text));
        benchmark::DoNotOptimize(HtmlEntities::LooksEncoded(text));
    }
    // Both scans run in each iteration but the size is counted once, so the rate describes the
    // pair together.
    SetBytes(state, state.range(0));
}
BENCHMARK(BM_LooksEscapedAndEncoded)->Apply(Sizes);

} // namespace

// Defines main(), so it must stay outside the anonymous namespace. The BENCHMARK registrations
// above are static initialisers and have already run by then.
BENCHMARK_MAIN();
