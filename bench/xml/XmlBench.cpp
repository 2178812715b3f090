// XML Formatter engine timings: a single element whose attributes fill the
// input (the duplicate-attribute check must stay linear), an ordinary large
// document of records, many small elements that take namespaced attribute
// defaults (a few, or many per element), prefixed attributes in one long
// namespace, many namespace names built from one long entity, and how soon
// documents that multiply that work are refused.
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

// `count` empty elements under an attribute list of `defaults` namespaced
// defaults: half declare a prefix, half are attributes in it.
QString DefaultsPerElement(int count, int defaults)
{
    QString list;
    for (int i = 0; i < defaults / 2; ++i)
        list += QStringLiteral(" xmlns:n%1 CDATA 'urn:example:n%1' n%1:a CDATA 'v'").arg(i);
    return QStringLiteral("<!DOCTYPE r [<!ATTLIST p") + list + QStringLiteral(">]>\n<r>")
        + QStringLiteral("<p/>").repeated(count) + QStringLiteral("</r>");
}

void BM_XmlDefaultsPerElement(benchmark::State& state)
{
    const QString text = DefaultsPerElement(int(state.range(0)), int(state.range(1)));
    Reformat(state, text, true);
}

// `count` elements, each binding a prefix to a different namespace name
// made of one entity of `units` characters and a number.
QString EntityNamespaceNames(int count, int units)
{
    QString out = QStringLiteral("<!DOCTYPE r [<!ENTITY u 'urn:") + QString(qsizetype(units - 4), QLatin1Char('u'))
        + QStringLiteral("'>]>\n<r>");
    for (int i = 0; i < count; ++i)
        out += QStringLiteral("<a xmlns:p='&u;/%1'/>").arg(i);
    return out + QStringLiteral("</r>");
}

void BM_XmlEntityNamespaceNames(benchmark::State& state)
{
    const QString text = EntityNamespaceNames(int(state.range(0)), int(state.range(1)));
    Reformat(state, text, true);
}

// Documents whose namespace work grows faster than their text: 0, a
// namespace name of 2^40 entity expansions; 1, 2,000 namespaced defaults
// checked again under new bindings on each of `count` elements; 2, an entity
// with 2,000 prefixes bound where it is used, used `count` times under new
// bindings. Each must be refused.
QString Amplifying(int kind, int count)
{
    if (kind == 0) {
        QString dtd = QStringLiteral("<!DOCTYPE r [<!ENTITY e0 'urn:x'>");
        for (int i = 1; i <= 40; ++i)
            dtd += QStringLiteral("<!ENTITY e%1 '&e%2;&e%2;'>").arg(i).arg(i - 1);
        return dtd + QStringLiteral("]><r xmlns:p='&e40;'/>");
    }
    QString dtd = QStringLiteral("<!DOCTYPE r [<!ATTLIST a");
    QString bindings;
    QString entity = QStringLiteral("<!ENTITY e '<b");
    for (int i = 0; i < 2000; ++i) {
        dtd += QStringLiteral(" p%1:x CDATA 'v'").arg(i);
        bindings += QStringLiteral(" xmlns:p%1='urn:%1'").arg(i);
        entity += QStringLiteral(" p%1:y=\"\"").arg(i);
    }
    dtd += QStringLiteral(">") + entity + QStringLiteral("/>'>]><r") + bindings + QStringLiteral(">");
    const QString use = kind == 1 ? QStringLiteral("<c xmlns:z='urn:z'><a/></c>") : QStringLiteral("<c xmlns:z='urn:z'>&e;</c>");
    return dtd + use.repeated(count) + QStringLiteral("</r>");
}

void BM_XmlAmplificationRefused(benchmark::State& state)
{
    const QString text = Amplifying(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        const auto r = XmlFormatterLogic::Reformat(text, 0, true, false, false);
        if (!r.isError)
            state.SkipWithError("accepted");
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.toUtf8().size()));
}

} // namespace

BENCHMARK(BM_XmlAmplificationRefused)
    ->Args({0, 0})
    ->Args({1, 6000})
    ->Args({1, 600000})
    ->Args({2, 6000})
    ->Args({2, 600000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlDefaultsPerElement)->Args({2500, 100})->Args({100 * 1000, 40})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlEntityNamespaceNames)->Args({300, 5000})->Unit(benchmark::kMillisecond);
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
