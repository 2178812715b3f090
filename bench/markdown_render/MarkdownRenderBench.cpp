// Markdown to HTML: a large mixed document and the hostile inputs, each at
// two sizes (the second ten times the first) so that the growth of the time
// shows; cmark renders the same inputs in the same run for comparison. The
// technical documents are also converted once in a fresh process per side
// (fresh_process), which gives the first-conversion time and the growth of
// the peak resident memory.
// (Below about 10,000 repetitions the working set still fits in the caches,
// which makes any 10x step look worse than it is, for cmark as well.)
//
//   markdown_render_bench --benchmark_filter=Technical
//   markdown_render_bench --benchmark_filter=Document
//   markdown_render_bench --benchmark_filter=Pathological
#include "markdown/ToHTML.h"

#include <benchmark/benchmark.h>
#include <cmark.h>

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

const char* kReadme = R"(# Gearloft

Gearloft gathers **42 small developer tools** in one window: JSON, XML and SQL
formatters, *encoders*, hash generators and more. See [the guide](https://example.com/guide "Guide")
or the [FAQ][faq] for details, and write to <team@example.com>.

## Installing

1. Download the archive from <https://example.com/download>.
2. Unpack it somewhere on your `PATH`.
3. Run `gearloft` -- that's it!

> **Note:** the preview uses the system's web view. On some systems you
> need to install it first; see [the platform notes](https://example.com/platforms).

### Building from source

```bash
cmake -S . -B build -G Ninja
cmake --build build -j8
ctest --test-dir build
```

Options you may want:

* `GEARLOFT_TESTS` -- build the tests (on by default)
* `GEARLOFT_BENCH` -- build the benchmarks
  * needs Google Benchmark
  * and _optionally_ cmark

| Tool | Category | Shortcut |
|:-----|:--------:|---------:|
| JSON Formatter | Data | Ctrl+1 |
| Base64 | Encoding | Ctrl+2 |
| Hash Generator | Security | Ctrl+3 |

Text with &copy; entities, &#169; numeric references, escaped \*stars\* and
a hard line break  
right here. Some <span class="x">inline HTML</span> and an image:
![logo](logo.png "The logo").

    indented code
    block here

---

[faq]: https://example.com/faq "Frequently asked"

)";

std::string Document(int copies) { return Repeat(kReadme, copies); }

// Long technical documents: many fenced and indented code blocks, HTML
// blocks, link reference definitions, nested lists, emphasis and entities,
// with varied prose (some of it not ASCII). The same seed gives the same text.
std::string TechnicalDocuments(size_t bytes) {
    std::mt19937 rng(20261213);
    auto pick = [&rng](const std::vector<std::string>& v) -> const std::string& {
        return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
    };
    auto chance = [&rng](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    auto number = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::vector<std::string> words = {
        "buffer", "parser", "the", "a", "of", "request", "thread", "allocation", "index", "cache", "value",
        "stream", "handler", "returns", "when", "every", "line", "offset", "größe", "naïve", "café", "レンダラー",
        "文字列", "данные", "timeout", "queue", "retry", "and", "is", "with", "configuration", "socket",
        "file", "node", "encoder", "decoder", "UTF-8", "latency", "throughput", "memory", "mutex", "field"};
    const std::vector<std::string> entities = {"&amp;", "&lt;", "&gt;", "&copy;", "&mdash;", "&#8212;", "&#x2192;",
                                               "&nbsp;", "&quot;", "&hellip;", "&eacute;", "&#169;"};
    const std::vector<std::string> langs = {"cpp", "python", "json", "bash", "sql", "rust", "go", ""};
    const std::vector<std::string> code = {
        "for (size_t i = 0; i < n; ++i) {", "    total += values[i] * weight;", "}",
        "if (status != OK && retries-- > 0)", "    return Retry(request, backoff * 2);",
        "def load(path: str) -> dict:", "    with open(path, encoding=\"utf-8\") as f:",
        "        return json.load(f)", "SELECT id, name FROM users WHERE created_at > ? ORDER BY id;",
        "{\"id\": 42, \"tags\": [\"a\", \"b\"], \"ok\": true}", "let mut map = HashMap::new();",
        "echo \"$HOME\" | tr '[:lower:]' '[:upper:]' > out.txt", "x <- a < b && c > d; // *not* emphasis",
        "    <div class=\"raw\">&amp; stays</div>", "func (s *Server) Serve(ctx context.Context) error {"};
    int refCounter = 0;
    auto sentence = [&] {
        std::string s;
        const int n = number(6, 22);
        for (int i = 0; i < n; ++i) {
            if (i)
                s += ' ';
            const std::string& w = pick(words);
            const int r = number(0, 99);
            if (r < 6)
                s += "*" + w + "*";
            else if (r < 10)
                s += "**" + w + "**";
            else if (r < 13)
                s += "_" + w + "_";
            else if (r < 19)
                s += "`" + w + "()`";
            else if (r < 23)
                s += "[" + w + "](https://docs.example.com/" + w + "?v=" + std::to_string(number(1, 9)) + ")";
            else if (r < 27 && refCounter > 0)
                s += "[" + w + "][ref" + std::to_string(number(0, refCounter - 1)) + "]";
            else if (r < 31)
                s += pick(entities);
            else if (r < 32)
                s += "<kbd>Ctrl</kbd>+<kbd>" + w + "</kbd>";
            else if (r < 33)
                s += "\\*" + w + "\\*";
            else
                s += w;
        }
        return s + ".";
    };
    auto paragraph = [&] {
        std::string p;
        const int n = number(2, 6);
        for (int i = 0; i < n; ++i)
            p += sentence() + (i + 1 < n ? (chance(30) ? "\n" : " ") : "\n");
        return p;
    };
    std::string out;
    out.reserve(bytes + 4096);
    int section = 0;
    while (out.size() < bytes) {
        ++section;
        out += "# Chapter " + std::to_string(section) + ": " + pick(words) + " " + pick(words) + "\n\n";
        out += paragraph() + "\n";
        for (int block = 0; block < 14; ++block) {
            switch (number(0, 9)) {
            case 0: {
                const std::string fence = chance(80) ? "```" : "~~~";
                out += fence + pick(langs) + "\n";
                const int n = number(4, 30);
                for (int i = 0; i < n; ++i)
                    out += pick(code) + "\n";
                out += fence + "\n\n";
                break;
            }
            case 1: {
                const int n = number(3, 12);
                for (int i = 0; i < n; ++i)
                    out += "    " + pick(code) + "\n";
                out += "\n";
                break;
            }
            case 2:
                if (chance(50))
                    out += "<div class=\"note\">\n<p>" + sentence() + "</p>\n<pre>" + pick(code) + "</pre>\n</div>\n\n";
                else if (chance(50))
                    out += "<!-- " + sentence() + "\n" + sentence() + " -->\n\n";
                else
                    out += "<table>\n  <tr><td>" + pick(words) + "</td><td>" + pick(entities) +
                           "</td></tr>\n</table>\n\n";
                break;
            case 3: {
                const int n = number(2, 6);
                for (int i = 0; i < n; ++i) {
                    out += "[ref" + std::to_string(refCounter++) + "]: https://ref.example.com/" + pick(words) +
                           "/" + std::to_string(number(1, 999));
                    out += chance(50) ? " \"" + pick(words) + " " + pick(words) + "\"\n" : "\n";
                }
                out += "\n";
                break;
            }
            case 4:
            case 5: {
                const bool ordered = chance(40);
                const int n = number(2, 6);
                for (int i = 0; i < n; ++i) {
                    out += (ordered ? std::to_string(i + 1) + ". " : "- ") + sentence() + "\n";
                    const std::string pad = ordered ? "   " : "  ";
                    if (chance(40)) {
                        const int m = number(1, 4);
                        for (int j = 0; j < m; ++j) {
                            out += pad + "* " + sentence() + "\n";
                            if (chance(30))
                                out += pad + "  1. " + sentence() + "\n" + pad + "  2. " + sentence() + "\n";
                        }
                    }
                    if (chance(15))
                        out += "\n" + pad + sentence() + "\n\n" + pad + "```\n" + pad + pick(code) + "\n" + pad +
                               "```\n";
                }
                out += "\n";
                break;
            }
            case 6:
                out += "> " + sentence() + "\n> " + sentence() + "\n>\n> > " + sentence() + "\n\n";
                break;
            case 7:
                out += "## " + pick(words) + " " + pick(words) + " " + std::to_string(section) + "\n\n";
                break;
            default:
                out += paragraph() + "\n";
                break;
            }
        }
    }
    return out;
}

struct Pathological {
    const char* name;
    std::function<std::string(int)> make;
};

const std::vector<Pathological>& Cases() {
    static const std::vector<Pathological> cases = {
        {"NestedStrongEmph", [](int n) { return Repeat("*a **a ", n) + "b" + Repeat(" a** a*", n); }},
        {"EmphClosersNoOpeners", [](int n) { return Repeat("a_ ", n); }},
        {"EmphOpenersNoClosers", [](int n) { return Repeat("_a ", n); }},
        {"LinkClosersNoOpeners", [](int n) { return Repeat("a]", n); }},
        {"LinkOpenersNoClosers", [](int n) { return Repeat("[a", n); }},
        {"MismatchedOpenersClosers", [](int n) { return Repeat("*a_ ", n); }},
        {"OpenersClosersMultipleOf3", [](int n) { return "a**b" + Repeat("c* ", n); }},
        {"LinkOpenersEmphClosers", [](int n) { return Repeat("[ a_", n); }},
        {"BracketParenPattern", [](int n) { return Repeat("[ (](", n); }},
        {"ImageBracketPattern", [](int n) { return Repeat("![[]()", n); }},
        {"NestedBrackets", [](int n) { return Repeat("[", n) + "a" + Repeat("]", n); }},
        {"NestedBlockQuotes", [](int n) { return Repeat("> ", n) + "a\n"; }},
        {"DeepNestedLists",
         [](int n) {
             // Indentation grows with depth, so nest 100 deep and repeat.
             std::string block;
             for (int i = 0; i < 100; ++i)
                 block += std::string(static_cast<size_t>(i), ' ') + "* a\n";
             return Repeat(block + "\n", std::max(1, n / 500));
         }},
        {"DeepNestedListsOneBlock",
         [](int n) {
             std::string s;
             for (int i = 0; s.size() < static_cast<size_t>(n) * 20; ++i)
                 s += std::string(static_cast<size_t>(i), ' ') + "* a\n";
             return s;
         }},
        {"Backticks",
         [](int n) {
             std::string s;
             int len = 1;
             while (static_cast<int>(s.size()) < 6 * n)
                 s += "e" + std::string(static_cast<size_t>(len++ % 500 + 1), '`');
             return s;
         }},
        {"UnclosedLinksA", [](int n) { return Repeat("[a](<b", n); }},
        {"UnclosedLinksB", [](int n) { return Repeat("[a](b", n); }},
        {"UnclosedTitles", [](int n) { return Repeat("[a](b '", n); }},
        {"UnclosedComments", [](int n) { return "x </" + Repeat("<!--", n); }},
        {"UnclosedProcessing", [](int n) { return "x " + Repeat("<?", n); }},
        {"UnclosedDeclarations", [](int n) { return "x " + Repeat("<!A ", n); }},
        {"UnclosedCData", [](int n) { return "x " + Repeat("<![CDATA[", n); }},
        {"UnclosedAttribute", [](int n) { return "x " + Repeat("<a x=\"", n); }},
        {"RunOfAsterisks", [](int n) { return Repeat("*", n) + "a" + Repeat("*", n); }},
        {"NestedImages", [](int n) { return Repeat("![", n) + "a" + Repeat("](b)", n); }},
        {"Ampersands", [](int n) { return Repeat("&aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa &#1234567 ", n); }},
        {"Backslashes", [](int n) { return Repeat("\\", n) + "*a*"; }},
        {"WideTable", [](int n) { return "a\n" + Repeat("|-", n) + "\n" + Repeat("|x\n", 100); }},
        {"ManyReferences",
         [](int n) {
             std::string s;
             for (int i = 0; i < n; ++i)
                 s += "[" + std::to_string(i) + "]: /u" + std::to_string(i) + "\n";
             for (int i = 0; i < n; ++i)
                 s += "[" + std::to_string(i) + "] ";
             return s;
         }},
    };
    return cases;
}

void RunOurs(benchmark::State& state, const std::string& utf8) {
    const QString input = QString::fromUtf8(utf8);
    size_t outSize = 0;
    for (auto _ : state) {
        QString html = DozevazaDed::ToHTML(input);
        outSize = static_cast<size_t>(html.size());
        benchmark::DoNotOptimize(html);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
    state.counters["out_chars"] = static_cast<double>(outSize);
}

QByteArray OursUtf8(const std::string& utf8) {
    return DozevazaDed::ToHTML(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))).toUtf8();
}

// As a caller holding UTF-8 would: the conversions both ways are timed too.
// With warm, one untimed conversion first (as a preview that renders again
// and again): a first conversion in a process pays for fresh memory pages,
// which on a large text is most of its time, for cmark too.
void RunOursUtf8(benchmark::State& state, const std::string& utf8, bool warm) {
    if (warm)
        benchmark::DoNotOptimize(OursUtf8(utf8).size());
    size_t outSize = 0;
    for (auto _ : state) {
        const QByteArray html = OursUtf8(utf8);
        outSize = static_cast<size_t>(html.size());
        benchmark::DoNotOptimize(html.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
    state.counters["out_bytes"] = static_cast<double>(outSize);
}

void RunCmark(benchmark::State& state, const std::string& utf8, bool warm = false) {
    if (warm)
        std::free(cmark_markdown_to_html(utf8.data(), utf8.size(), CMARK_OPT_DEFAULT));
    for (auto _ : state) {
        char* html = cmark_markdown_to_html(utf8.data(), utf8.size(), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(html);
        std::free(html);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
}

// Resident and peak resident memory of this process, in kB.
long StatusKB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n);
    return 0;
}

// In a fresh process (the bench started again with --fresh-run=ours|cmark:MB):
// one conversion of the technical documents; prints its time in ms and the
// growth of the peak resident memory it caused, in kB.
int FreshRun(const std::string& spec) {
    const size_t colon = spec.find(':');
    const std::string side = spec.substr(0, colon);
    const std::string doc = TechnicalDocuments(size_t(std::atoi(spec.c_str() + colon + 1)) << 20);
    const long before = StatusKB("VmRSS:");
    const auto t0 = std::chrono::steady_clock::now();
    if (side == "ours") {
        benchmark::DoNotOptimize(OursUtf8(doc).size());
    } else {
        char* html = cmark_markdown_to_html(doc.data(), doc.size(), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(html);
        std::free(html);
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%f %ld\n", ms, StatusKB("VmHWM:") - before);
    return 0;
}

// First conversion in a fresh process, and the memory it takes, measured in a
// child process per side (so neither pays for the other's pages).
void RunFresh(benchmark::State& state, const std::string& side, int mb) {
    double ms = 0;
    long kb = 0;
    for (auto _ : state) {
        char self[4096] = {};
        if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) {
            state.SkipWithError("cannot find the benchmark's own path");
            return;
        }
        const std::string command = std::string("'") + self + "' --fresh-run=" + side + ":" + std::to_string(mb);
        FILE* child = popen(command.c_str(), "r");
        if (!child || std::fscanf(child, "%lf %ld", &ms, &kb) != 2) {
            state.SkipWithError("the child process failed");
            if (child)
                pclose(child);
            return;
        }
        pclose(child);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["peak_growth_MB"] = static_cast<double>(kb) / 1024.0;
    state.counters["bytes_per_source_byte"] = static_cast<double>(kb) * 1024.0 / static_cast<double>(size_t(mb) << 20);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--fresh-run=", 12) == 0)
            return FreshRun(argv[i] + 12);
    // First conversions in fresh processes, with the memory they take.
    for (int mb : {1, 8}) {
        for (const char* side : {"ToHTML", "cmark"}) {
            const std::string who = std::string(side) == "ToHTML" ? "ours" : "cmark";
            benchmark::RegisterBenchmark(("Technical/" + std::string(side) + "/" + std::to_string(mb) + "MB/fresh_process").c_str(),
                                         [who, mb](benchmark::State& s) { RunFresh(s, who, mb); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }
    // Technical documents of 1 and 8 MB (the second shows the growth), first
    // conversions in a fresh process state ("cold", one iteration) and
    // repeated ones ("warm").
    for (int mb : {1, 8}) {
        const auto doc = std::make_shared<const std::string>(TechnicalDocuments(size_t(mb) << 20));
        for (bool warm : {false, true}) {
            const std::string suffix = std::to_string(mb) + "MB/" + (warm ? "warm" : "cold");
            auto* ours = benchmark::RegisterBenchmark(("Technical/ToHTML/" + suffix).c_str(),
                                                      [doc, warm](benchmark::State& s) { RunOursUtf8(s, *doc, warm); });
            auto* cmark = benchmark::RegisterBenchmark(("Technical/cmark/" + suffix).c_str(),
                                                       [doc, warm](benchmark::State& s) { RunCmark(s, *doc, warm); });
            for (auto* b : {ours, cmark}) {
                b->Unit(benchmark::kMillisecond);
                if (!warm)
                    b->Iterations(1);
                else
                    b->MinTime(2.0); // several iterations: the steady state of repeated conversions
            }
        }
    }
    for (int copies : {20, 200}) {
        const std::string doc = Document(copies);
        benchmark::RegisterBenchmark(("Document/ToHTML/" + std::to_string(copies)).c_str(),
                                     [doc](benchmark::State& s) { RunOurs(s, doc); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Document/cmark/" + std::to_string(copies)).c_str(),
                                     [doc](benchmark::State& s) { RunCmark(s, doc); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const Pathological& p : Cases()) {
        for (int n : {10000, 100000}) {
            const std::string input = p.make(n);
            const std::string suffix = std::string(p.name) + "/" + std::to_string(n);
            benchmark::RegisterBenchmark(("Pathological/ToHTML/" + suffix).c_str(),
                                         [input](benchmark::State& s) { RunOurs(s, input); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Pathological/cmark/" + suffix).c_str(),
                                         [input](benchmark::State& s) { RunCmark(s, input); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
