// XML Formatter engine timings: a single element whose attributes fill the
// input (the duplicate-attribute check must stay linear), an ordinary large
// document of records, many small elements that take namespaced attribute
// defaults, and prefixed attributes in one long namespace.
#include "tools/text/XmlFormatter.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <random>

namespace {

// <a x0="1" x1="1" ... /> of about `units` characters.
QString OneElement(qsizetype units)
{
    QString out = QStringLiteral("<a");
    out.reserve(units + 64);
    for (qsizetype i = 0; out.size() < units; ++i)
        out += QStringLiteral(" x%1=\"1\"").arg(i);
    out += QStringLiteral("/>");
    return out;
}

// About 20 MB of records: attributes, namespaces, text, references,
// comments and CDATA sections, indented as people write them.
const QString& Document()
{
    static const QString text = [] {
        std::mt19937 rng(5);
        QString out = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE catalog [\n  <!ENTITY pub \"Gearloft Press\">\n]>\n"
            "<catalog xmlns=\"urn:example:catalog\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" updated=\"2024-05-01\">\n");
        out.reserve(20 * 1024 * 1024 + 4096);
        int id = 0;
        while (out.size() < 20 * 1024 * 1024) {
            ++id;
            out += QStringLiteral("  <book id=\"bk%1\" lang=\"en\" dc:format=\"paper\">\n"
                                  "    <dc:title>Gears and Levers, volume %1</dc:title>\n"
                                  "    <author first=\"Ada\" last=\"Lovelace\"/>\n"
                                  "    <price currency=\"EUR\">%2.95</price>\n")
                       .arg(id)
                       .arg(int(rng() % 90) + 10);
            if (rng() % 3 == 0)
                out += QStringLiteral("    <description><![CDATA[Covers <gears> & <levers>.]]></description>\n");
            if (rng() % 4 == 0)
                out += QStringLiteral("    <!-- reprinted -->\n");
            out += QStringLiteral("    <publisher>&pub; &amp; sons &#169; %1</publisher>\n  </book>\n").arg(1900 + id % 120);
        }
        out += QStringLiteral("</catalog>\n");
        return out;
    }();
    return text;
}

// Formats (or minifies) `text` once per iteration; a refused text ends the
// benchmark with its message.
void Reformat(benchmark::State& state, const QString& text, bool minify)
{
    for (auto _ : state) {
        const auto r = XmlFormatterLogic::Reformat(text, 0, minify, false, false);
        if (r.isError)
            state.SkipWithError(r.status.toUtf8().constData());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.toUtf8().size()));
}

void BM_XmlOneElementAttributes(benchmark::State& state)
{
    const QString text = OneElement(qsizetype(state.range(0)));
    Reformat(state, text, false);
}

void BM_XmlDocument(benchmark::State& state)
{
    Reformat(state, Document(), state.range(0) != 0);
}

// `count` empty elements, each given four namespaced defaults.
QString ManyDefaults(int count)
{
    return QStringLiteral("<!DOCTYPE r [<!ATTLIST p xml:space (default|preserve) 'preserve' xml:lang CDATA 'en' "
                          "xlink:type CDATA 'simple' xlink:show CDATA 'embed'>]>\n"
                          "<r xmlns:xlink='http://www.w3.org/1999/xlink'>")
        + QStringLiteral("<p/>").repeated(count) + QStringLiteral("</r>");
}

void BM_XmlManyDefaults(benchmark::State& state)
{
    const QString text = ManyDefaults(int(state.range(0)));
    Reformat(state, text, true);
}

// One element: two prefixes bound to the same namespace name of `units`
// characters, and 20,000 attributes under each.
void BM_XmlLongNamespace(benchmark::State& state)
{
    const QString name = QStringLiteral("urn:") + QString(qsizetype(state.range(0)), QLatin1Char('n'));
    QString text = QStringLiteral("<r xmlns:p='") + name + QStringLiteral("' xmlns:q='") + name + QLatin1Char('\'');
    for (int i = 0; i < 20000; ++i)
        text += QStringLiteral(" p:a%1='' q:b%1=''").arg(i);
    text += QStringLiteral("/>");
    Reformat(state, text, true);
}

} // namespace

BENCHMARK(BM_XmlManyDefaults)->Arg(70 * 1000)->Arg(700 * 1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlLongNamespace)->Arg(1000)->Arg(100 * 1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlOneElementAttributes)->Arg(600 * 1000)->Arg(1200 * 1000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_XmlDocument)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
