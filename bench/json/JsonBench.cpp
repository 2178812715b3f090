// Parse and pretty-print a generated ~50 MB document with the Gearloft
// reader and writer, nlohmann::json and RapidJSON (DOM), plus the JSON/CSV
// conversions. Counters: bytes_per_second, and dom_MB = heap held by the
// parsed tree (malloc statistics; Gearloft's tree also keeps the input
// buffer alive, which is shared, not copied, and not counted here).
#include "tools/json/JSONParser.h"
#include "tools/json/JsonCsv.h"
#include "tools/json/JsonViewerLogic.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <random>
#include <string>

namespace {

constexpr qsizetype kTargetBytes = 50 * 1024 * 1024;

// Builds one JSON array of user records until the target size is reached. The fixed seed makes
// each run with the same standard library produce the same bytes, so results can be compared
// between runs.
QByteArray Generate()
{
    std::mt19937_64 rng(42);
    std::uniform_int_distribution<int> word(0, 9);
    std::uniform_int_distribution<int> len(20, 60);
    // The words with a doubled backslash put JSON escapes into the text, which a reader must
    // decode, while the \x ones are raw UTF-8. The last literal is split because a hex escape
    // takes in all hex digits that follow, so 42 would otherwise become part of \xAC.
    static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "caf\\u00e9", "tab\\tbed",
                                         "quote\\\"d", "na\xC3\xAFve", "\xE2\x82\xAC" "42"};
    QByteArray out;
    // The size is tested before each record, so the last one may pass the target. A record stays
    // well below the 4096 spare bytes, which also hold the closing bracket.
    out.reserve(kTargetBytes + 4096);
    out += "[\n";
    for (qint64 id = 0; out.size() < kTargetBytes; ++id) {
        if (id)
            out += ",\n";
        // Values vary with id but keep their shape: id 10 scores 10 x 1.37 = 13.7000, and the zip
        // runs from 10000 to 99998, always five digits. Every third record, starting with id 0, is
        // inactive.
        out += "{\"id\":" + QByteArray::number(id) + ",\"name\":\"user_" + QByteArray::number(id)
            + "\",\"email\":\"user" + QByteArray::number(id) + "@example.com\",\"active\":"
            + (id % 3 ? "true" : "false") + ",\"score\":" + QByteArray::number(double(id % 10007) * 1.37, 'f', 4)
            + ",\"ratio\":-1.23e-4,\"tags\":[\"alpha\",\"beta\",\"gamma\"],"
              "\"address\":{\"street\":\"123 Main Street\",\"city\":\"Springfield\",\"zip\":\"" + QByteArray::number(10000 + id % 89999)
            + "\",\"geo\":{\"lat\":40.7128,\"lng\":-74.0060}},\"bio\":\"";
        const int n = len(rng);
        for (int w = 0; w < n; ++w) {
            if (w)
                out += ' ';
            out += words[word(rng)];
        }
        out += "\",\"history\":[";
        for (int k = 0; k < 10; ++k) {
            if (k)
                out += ',';
            out += QByteArray::number(qint64(rng() % 100000));
        }
        out += "],\"meta\":null}";
    }
    out += "\n]";
    return out;
}

const QByteArray& Document()
{
    // Built by whichever benchmark asks first. Callers fetch it before their timing loop, so
    // generation is not measured.
    static const QByteArray doc = Generate();
    return doc;
}

double HeapMB()
{
    // glibc counts blocks served from its arenas in uordblks and large blocks mapped directly in
    // hblkhd. Both are needed, or big buffers would be missing from the total.
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

void SetBytes(benchmark::State& state, qint64 perIteration)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * perIteration);
}

void BM_Parse_Gearloft(benchmark::State& state)
{
    const QByteArray& doc = Document();
    double dom = 0;
    for (auto _ : state) {
        // The baseline is taken before the parser exists and compared while the tree is still
        // alive, so the difference is what parsing left allocated. The tree is destroyed at the
        // end of each iteration, so the time includes freeing it.
        const double before = HeapMB();
        JSONParser parser;
        JSONNode root = parser.Parse(doc);
        dom = HeapMB() - before;
        benchmark::DoNotOptimize(root.Count());
    }
    SetBytes(state, doc.size());
    state.counters["dom_MB"] = dom;
}

void BM_Parse_Nlohmann(benchmark::State& state)
{
    const QByteArray& doc = Document();
    double dom = 0;
    for (auto _ : state) {
        const double before = HeapMB();
        // Takes a begin and end pointer, so the length is explicit. Invalid input would throw
        // here.
        nlohmann::json j = nlohmann::json::parse(doc.constData(), doc.constData() + doc.size());
        dom = HeapMB() - before;
        benchmark::DoNotOptimize(j.size());
    }
    SetBytes(state, doc.size());
    state.counters["dom_MB"] = dom;
}

void BM_Parse_RapidJSON(benchmark::State& state)
{
    const QByteArray& doc = Document();
    double dom = 0;
    for (auto _ : state) {
        const double before = HeapMB();
        rapidjson::Document d;
        // This overload leaves the source unchanged and copies strings into the document's own
        // allocator, so dom_MB includes the string data.
        d.Parse(doc.constData(), size_t(doc.size()));
        dom = HeapMB() - before;
        if (d.HasParseError())
            state.SkipWithError("RapidJSON parse error");
        // Size() is valid only on an array, which is what Generate writes at the top level.
        benchmark::DoNotOptimize(d.Size());
    }
    SetBytes(state, doc.size());
    state.counters["dom_MB"] = dom;
}

void BM_Pretty_Gearloft(benchmark::State& state)
{
    JSONParser parser;
    // Parsed once outside the loop, so only writing is timed.
    const JSONNode root = parser.Parse(Document());
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out = root.ToJSONUtf8("  ", false);
        // The rate is based on bytes written, not on the input. Indentation makes the output
        // larger than the source, so these rates do not compare directly with the parse rows.
        bytes = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    SetBytes(state, bytes);
}

void BM_Pretty_Nlohmann(benchmark::State& state)
{
    const QByteArray& doc = Document();
    const nlohmann::json j = nlohmann::json::parse(doc.constData(), doc.constData() + doc.size());
    qint64 bytes = 0;
    for (auto _ : state) {
        // An indent of 2 matches the two-space string and the SetIndent call used for the other
        // writers, which keeps their work alike.
        const std::string out = j.dump(2);
        bytes = qint64(out.size());
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, bytes);
}

void BM_Pretty_RapidJSON(benchmark::State& state)
{
    const QByteArray& doc = Document();
    rapidjson::Document d;
    d.Parse(doc.constData(), size_t(doc.size()));
    qint64 bytes = 0;
    for (auto _ : state) {
        // A new buffer in each iteration makes its growth part of the cost, as it is for the
        // writers that return a new string.
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 2);
        d.Accept(writer);
        bytes = qint64(buffer.GetSize());
        benchmark::DoNotOptimize(buffer.GetString());
    }
    SetBytes(state, bytes);
}

// The formatter's whole job: read and write back indented, QString output included.
void BM_ParseAndPretty_Gearloft(benchmark::State& state)
{
    const QByteArray& doc = Document();
    for (auto _ : state) {
        JSONParser parser;
        const JSONNode root = parser.Parse(doc);
        const QByteArray out = root.ToJSONUtf8("  ", false);
        benchmark::DoNotOptimize(out.constData());
    }
    // Counted on the input read, unlike the write-only rows, which count their output.
    SetBytes(state, Document().size());
}

void BM_JsonToCsv_Gearloft(benchmark::State& state)
{
    const QByteArray& doc = Document();
    for (auto _ : state) {
        const QByteArray csv = JsonCsv::ToCSVUtf8(doc, ",", true);
        benchmark::DoNotOptimize(csv.constData());
    }
    SetBytes(state, doc.size());
}

void BM_CsvToJson_Gearloft(benchmark::State& state)
{
    // The CSV is made from the JSON document once and kept, so the loop times only the way back.
    // The rate below counts CSV bytes, which differ from the JSON size.
    static const QByteArray csv = JsonCsv::ToCSVUtf8(Document(), ",", true);
    for (auto _ : state) {
        const QByteArray json = JsonCsv::ToJSONUtf8(csv, ",", true, true, "  ");
        benchmark::DoNotOptimize(json.constData());
    }
    SetBytes(state, csv.size());
}

// The viewer's search over the whole tree, for a needle found nowhere.
void BM_ViewerFind_Gearloft(benchmark::State& state)
{
    JSONParser parser;
    const JSONNode root = parser.Parse(Document());
    for (auto _ : state) {
        const QStringList hits = JsonViewerLogic::CollectMatches(root, QStringLiteral("zz-not-there"));
        benchmark::DoNotOptimize(hits.size());
    }
    SetBytes(state, Document().size());
}

} // namespace

BENCHMARK(BM_Parse_Gearloft)->Unit(benchmark::kMillisecond)->Iterations(5);
// Each registration fixes its iteration count, since every pass handles the whole document. Three
// or five passes keep the full run short.
BENCHMARK(BM_Parse_Nlohmann)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Parse_RapidJSON)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Pretty_Gearloft)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Pretty_Nlohmann)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pretty_RapidJSON)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ParseAndPretty_Gearloft)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JsonToCsv_Gearloft)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CsvToJson_Gearloft)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_ViewerFind_Gearloft)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
