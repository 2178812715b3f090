// The preview pages at the 50 MB input limit: what the Markdown preview
// computes off the UI thread for one render (the fragment, the page or the
// update script, and the counts), and what the HTML preview computes on it
// (the page source and the counts). Peak memory is reported as a counter.
//
//   preview_bench --benchmark_filter=Markdown
// (Save and Open in Browser of the HTML preview: preview_save_bench.)
#include "tools/preview/PreviewLogic.h"

#include "../common/ProcStatus.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <fcntl.h>
#include <malloc.h>
#include <random>
#include <unistd.h>
#include <sys/resource.h>

namespace {

constexpr qsizetype kTarget = 50 * 1000 * 1000;

// A varied document: headings, paragraphs with emphasis, code spans, links
// and non-ASCII text, lists, quotes, fenced code, tables and long lines.
const QString& MarkdownInput()
{
    static const QString text = [] {
        std::mt19937_64 rng(42);
        const QStringList words = {
            QStringLiteral("gearloft"), QStringLiteral("preview"), QStringLiteral("render"), QStringLiteral("tool"),
            QStringLiteral("caf\u00e9"), QStringLiteral("na\u00efve"), QStringLiteral("\u65e5\u672c\u8a9e"),
            QStringLiteral("\u0436\u0443\u0440\u043d\u0430\u043b"), QStringLiteral("\U0001F600"),
            QStringLiteral("**strong**"), QStringLiteral("*emphasis*"), QStringLiteral("`code()`"),
            QStringLiteral("[link](https://example.com/a?b=c)"), QStringLiteral("<span>inline</span>"),
            QStringLiteral("a&amp;b"), QStringLiteral("under_score"), QStringLiteral("x<y"), QStringLiteral("done.")};
        auto sentence = [&](int n) {
            QString s;
            for (int i = 0; i < n; ++i) {
                if (i)
                    s += QLatin1Char(' ');
                s += words[int(rng() % words.size())];
            }
            return s;
        };
        QString out;
        out.reserve(kTarget + 4096);
        int section = 0;
        while (out.size() < kTarget) {
            ++section;
            out += QStringLiteral("# Section %1\n\n").arg(section);
            out += sentence(60) + QLatin1Char('\n') + sentence(40) + QStringLiteral("\n\n");
            out += QStringLiteral("## Details\n\n");
            for (int i = 0; i < 5; ++i)
                out += QStringLiteral("- ") + sentence(8) + QLatin1Char('\n');
            out += QStringLiteral("\n1. First\n2. ") + sentence(6) + QStringLiteral("\n\n> ") + sentence(20)
                + QStringLiteral("\n\n```json\n{ \"name\": \"Gearloft\", \"tools\": 42, \"ok\": true }\n```\n\n");
            out += QStringLiteral("| a | b |\n|---|---|\n| ") + sentence(3) + QStringLiteral(" | ") + sentence(3)
                + QStringLiteral(" |\n\n");
            // A long line, as pasted logs and minified text have.
            out += sentence(400) + QStringLiteral("\n\n---\n\n");
        }
        return out;
    }();
    return text;
}

// Sets the peak resident memory back to what the process holds now, so
// VmHWM shows what one call takes on top.
void ResetPeak()
{
    malloc_trim(0);
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return;
    [[maybe_unused]] const auto written = ::write(fd, "5", 1);
    ::close(fd);
}

double PeakMegabytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void BM_MarkdownFirstPage(benchmark::State& state)
{
    const QString& text = MarkdownInput();
    for (auto _ : state) {
        PreviewLogic::MarkdownRender r = PreviewLogic::RenderMarkdown(text, false);
        benchmark::DoNotOptimize(r.page.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
    state.counters["input_MB"] = double(text.size()) * 2 / 1e6;
    state.counters["peak_RSS_MB"] = PeakMegabytes();
}
BENCHMARK(BM_MarkdownFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MarkdownUpdateScript(benchmark::State& state)
{
    const QString& text = MarkdownInput();
    for (auto _ : state) {
        PreviewLogic::MarkdownRender r = PreviewLogic::RenderMarkdown(text, true);
        benchmark::DoNotOptimize(r.script.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
    state.counters["peak_RSS_MB"] = PeakMegabytes();
}
BENCHMARK(BM_MarkdownUpdateScript)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MarkdownCountsOnly(benchmark::State& state)
{
    const QString& text = MarkdownInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(PreviewLogic::MarkdownStatus(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
}
BENCHMARK(BM_MarkdownCountsOnly)->Unit(benchmark::kMillisecond);

// The HTML preview's work on the UI thread: the worst case has no mark, so
// all three are searched through the whole text.
void BM_HtmlPageSourceAndStatus(benchmark::State& state)
{
    const QString& text = MarkdownInput();
    for (auto _ : state) {
        const QString source = PreviewLogic::HtmlPageSource(text, false);
        const QByteArray utf8 = source.toUtf8();
        benchmark::DoNotOptimize(utf8.size());
        benchmark::DoNotOptimize(PreviewLogic::HtmlStatus(text));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size() * 2);
    state.counters["peak_RSS_MB"] = PeakMegabytes();
}
BENCHMARK(BM_HtmlPageSourceAndStatus)->Unit(benchmark::kMillisecond);

// What leaves the HTML preview on Save and Open in Browser: the loaded
// text's breaks kept and the typed ones made LF, on ~50 M characters of
// HTML whose lines end in LF, CR LF and lone CR, after edits of each kind.
const QString& HtmlLines()
{
    static const QString text = [] {
        std::mt19937_64 rng(7);
        const QStringList pieces = {
            QStringLiteral("<div class=\"row\">"), QStringLiteral("<p>Gearloft preview</p>"),
            QStringLiteral("<span>caf\u00e9 \u65e5\u672c</span>"), QStringLiteral("<a href=\"/x?y=1\">link</a>"),
            QStringLiteral("  <li>item</li>"), QStringLiteral("</div>"), QString(), QStringLiteral("<td>42</td>")};
        const QString breaks[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
        QString out;
        out.reserve(kTarget + 4096);
        qint64 line = 0;
        while (out.size() < kTarget) {
            const int parts = int(rng() % 4);
            for (int i = 0; i < parts; ++i)
                out += pieces[int(rng() % pieces.size())];
            out += QString::number(++line);
            out += breaks[rng() % 3];
        }
        return out;
    }();
    return text;
}

// The floor for an output that differs: one fresh copy of the text.
void BM_TextCopyFloor(benchmark::State& state)
{
    const QString& given = HtmlLines();
    for (auto _ : state) {
        ResetPeak();
        QString out = given;
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TextCopyFloor)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
