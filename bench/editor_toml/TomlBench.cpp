// Reading a 5 MB TOML document: our reader against toml++.
#include "editor/toml/TomlCodec.h"

#include <benchmark/benchmark.h>

#ifdef HAVE_TOMLPLUSPLUS
#include <toml++/toml.h>
#endif

#include <QCoreApplication>

namespace {

// Tables of mixed values, arrays of tables, inline tables, dates, comments
// and multi-line strings, repeated to about 5 MB.
const QByteArray& Document()
{
    // The lambda runs once, on the first call. main makes that call before the benchmarks start,
    // so building the text is never part of a timing, and the returned reference stays valid until
    // exit.
    static const QByteArray doc = [] {
        QByteArray out;
        // The loop tests the size before each section, so the text overshoots 5,000,000 bytes by
        // at most one section of a few hundred bytes. The extra 300,000 reserved here holds it
        // without a reallocation.
        out.reserve(5'300'000);
        int i = 0;
        while (out.size() < 5'000'000) {
            out += "# section " + QByteArray::number(i) + "\n";
            // The running number keeps each table name unique. TOML forbids defining the same
            // table twice, so repeating a fixed name would make the document invalid.
            out += "[server_" + QByteArray::number(i) + "]\n";
            out += "name = \"host-" + QByteArray::number(i) + ".example.com\" # the host\n";
            out += "port = " + QByteArray::number(8000 + i % 1000) + "\n";
            out += "ratio = " + QByteArray::number(i * 0.125, 'f', 3) + "\n";
            out += "enabled = " + QByteArray(i % 2 ? "true" : "false") + "\n";
            out += "tags = [\"alpha\", \"beta\", \"gamma\", 'delta']\n";
            out += "ports = [ 8001, 8002, 8003, 0x1F90, 0o17, 1_000_000 ]\n";
            out += "owner = { name = \"Tom\", id = " + QByteArray::number(i) + ", admin = false }\n";
            out += "created = 1979-05-27T07:32:00Z\n";
            // The document receives single backslashes. They must stay in a single-quoted TOML
            // literal string, because inside double quotes \U would start a Unicode escape.
            out += "path = 'C:\\Users\\nodejs\\templates'\n";
            out += "escaped = \"tab\\tquote\\\"unicode\\u00E9\"\n";
            // The backslash at the line end makes TOML drop the newline and the indentation after
            // it, giving "line two continued".
            out += "notes = \"\"\"\nline one\nline two \\\n  continued\n\"\"\"\n";
            // Keys belong to the latest header, so the server's own keys have to be written before
            // this one.
            out += "[[server_" + QByteArray::number(i) + ".children]]\n";
            out += "id = " + QByteArray::number(i * 10) + "\n";
            out += "weight = 1.5e3\n\n";
            ++i;
        }
        return out;
    }();
    return doc;
}

void BM_GearloftParseBytes(benchmark::State& state)
{
    const QByteArray& doc = Document();
    for (auto _ : state) {
        auto root = TomlCodec::ParseTOML(doc);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size());
}
BENCHMARK(BM_GearloftParseBytes)->Unit(benchmark::kMillisecond);

void BM_GearloftParseText(benchmark::State& state)
{
    // Converted outside the loop, so only the QString overload is timed. The text is pure ASCII,
    // so its character count equals the UTF-8 byte count reported below.
    const QString text = QString::fromUtf8(Document());
    for (auto _ : state) {
        auto root = TomlCodec::ParseTOML(text);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Document().size());
}
BENCHMARK(BM_GearloftParseText)->Unit(benchmark::kMillisecond);

#ifdef HAVE_TOMLPLUSPLUS
void BM_TomlPlusPlusParse(benchmark::State& state)
{
    const QByteArray& doc = Document();
    // The view owns nothing. It relies on the static document outliving the loop.
    const std::string_view view(doc.constData(), size_t(doc.size()));
    for (auto _ : state) {
        toml::table root = toml::parse(view);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size());
}
BENCHMARK(BM_TomlPlusPlusParse)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Both readers must accept the document before they are timed.
    TomlCodec::ParseTOML(Document());
#ifdef HAVE_TOMLPLUSPLUS
    (void)toml::parse(std::string_view(Document().constData(), size_t(Document().size())));
#endif
    // Google Benchmark removes the flags it recognises from argc and argv here, so this must come
    // before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
