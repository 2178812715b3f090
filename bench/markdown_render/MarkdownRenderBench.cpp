// Markdown to HTML: a large mixed document and the hostile inputs, each at
// two sizes (the second ten times the first) so that the growth of the time
// shows; cmark renders the same inputs in the same run for comparison.
// (Below about 10,000 repetitions the working set still fits in the caches,
// which makes any 10x step look worse than it is, for cmark as well.)
//
//   markdown_render_bench --benchmark_filter=Document
//   markdown_render_bench --benchmark_filter=Pathological
#include "markdown/ToHTML.h"

#include <benchmark/benchmark.h>
#include <cmark.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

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

void RunCmark(benchmark::State& state, const std::string& utf8) {
    for (auto _ : state) {
        char* html = cmark_markdown_to_html(utf8.data(), utf8.size(), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(html);
        std::free(html);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
}

} // namespace

int main(int argc, char** argv) {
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
