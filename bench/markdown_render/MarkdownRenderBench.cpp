// Markdown to HTML against cmark (and md4c, tables on, when installed), in one
// process: five shapes of technical text (long technical documents, READMEs,
// API references, example-heavy reference text, and text in the shape of the
// CommonMark reference document, repeated) at 1 and 8 MB, repeated (warm; on a busy
// machine compare the CPU column), and once per side in a fresh process
// (fresh_process: first-conversion time, its CPU time and the growth of the
// peak resident memory). Memory/: large texts of one kind (prose, prose as one
// paragraph, "[x] ", "*a"), once per side in a fresh process, for the peak
// memory against cmark's. A mixed document and the hostile inputs run at two
// sizes (the second ten times the first) so that the growth of the time shows,
// with cmark on the same inputs.
// (Below about 10,000 repetitions the working set still fits in the caches,
// which makes any 10x step look worse than it is, for cmark as well.)
//
//   markdown_render_bench --benchmark_filter="(Technical|Readmes|ApiDocs|SpecExamples|SpecText)/"
//   markdown_render_bench --benchmark_filter=Memory
//   markdown_render_bench --benchmark_filter=Document
//   markdown_render_bench --benchmark_filter=Pathological
#include "markdown/ToHTML.h"

#include "../common/ProcStatus.h"

#include <benchmark/benchmark.h>
#include <cmark.h>
#if GEARLOFT_HAVE_MD4C
#include <md4c-html.h>
#endif

#include <QString>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Joins n copies of s; n of 0 gives an empty string. n must not be negative, because the cast to
// size_t would turn it into a huge number and the reserve would throw. The one reservation up
// front keeps long inputs from being copied again as they grow.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The text has to stay exactly as written: the two spaces after "a hard line break" are the line
// break being tested, so an editor that strips trailing spaces changes the input. The blank line
// at the end separates the reference definition from the heading of the next copy when Document
// repeats the text. A closing parenthesis directly followed by a double quote would end the raw
// string early.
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
    // The fixed seed makes the text repeatable within one build. The draws form one sequence, so
    // adding, removing or moving a call to pick, chance or number changes the text from there on,
    // and timings from before and after such an edit are no longer for the same input.
    std::mt19937 rng(20261213);
    // Returns a reference into the given list, so the list must outlive the use of the result. The
    // list must not be empty, since size() - 1 would wrap round to the largest index.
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
    // Counts the link reference definitions written so far and is never reset, so the labels run
    // on as ref0, ref1, ref2 across chapters without a duplicate. The sentence lambda reads it by
    // reference and therefore names only labels that are already defined.
    int refCounter = 0;
    auto sentence = [&] {
        std::string s;
        const int n = number(6, 22);
        for (int i = 0; i < n; ++i) {
            if (i)
                s += ' ';
            const std::string& w = pick(words);
            // One draw from 0 to 99 picks the form of the word, and the limits below are
            // cumulative: 0 to 5 is emphasis, 6 to 9 strong, 10 to 12 underscores and so on, with
            // 33 to 99 left for the plain word. A draw of 25 before any definition exists fails
            // the reference test and falls through to the entity branch; that guard also keeps
            // number from getting an upper bound below its lower one.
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
    // Joins two to six sentences, with a line feed in about 30 of 100 gaps and a space in the
    // others. The last sentence ends with a single line feed, so callers add one more to make the
    // blank line that closes the paragraph.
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
    // The size is tested only between chapters, so the result runs past the requested bytes by up
    // to one chapter. The extra 4096 in the reservation leaves some room for that.
    while (out.size() < bytes) {
        ++section;
        out += "# Chapter " + std::to_string(section) + ": " + pick(words) + " " + pick(words) + "\n\n";
        out += paragraph() + "\n";
        for (int block = 0; block < 14; ++block) {
            // Ten equally likely draws: 4 and 5 both give a list and 8 and 9 both reach the
            // default paragraph, so those two come up twice as often as the other blocks. The
            // branches end with a blank line, which keeps the next block from being read as a
            // continuation of a paragraph.
            switch (number(0, 9)) {
            case 0: {
                // The same string opens and closes the block, as a backtick fence is not closed by
                // tildes. No entry of the code list starts with a fence, so the block cannot end
                // early.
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
                // The second chance is drawn only when the first fails, so the shares are about 50
                // in 100 for the div, 25 for the comment and 25 for the table.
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
                    // The counter goes up as the label is written, so sentences generated after
                    // this one may refer to it at once.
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
                    // The padding is the width of the marker, three columns for "1. " and two for
                    // "- ", which is what puts the following lines inside the item. It relies on
                    // one-digit numbers: n is at most 6, and an item numbered 10 would need four
                    // columns.
                    const std::string pad = ordered ? "   " : "  ";
                    if (chance(40)) {
                        const int m = number(1, 4);
                        for (int j = 0; j < m; ++j) {
                            out += pad + "* " + sentence() + "\n";
                            if (chance(30))
                                out += pad + "  1. " + sentence() + "\n" + pad + "  2. " + sentence() + "\n";
                        }
                    }
                    // A second paragraph and a fenced block inside the item. The blank lines
                    // before them are part of the item because the text after them is indented by
                    // pad; without that indentation the list would end there.
                    if (chance(15))
                        out += "\n" + pad + sentence() + "\n\n" + pad + "```\n" + pad + pick(code) + "\n" + pad +
                               "```\n";
                }
                out += "\n";
                break;
            }
            case 6:
                // Two lines of one quoted paragraph, then a bare ">" that ends the paragraph but
                // keeps the quote open, so the last line becomes a quote nested in the first one.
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

// Three more shapes of technical text besides TechnicalDocuments: READMEs,
// API references (pipe tables, signatures, parameter lists) and example-heavy
// reference text (many short paragraphs, numbered examples, code spans).
struct Words {
    // The whole state of a generator. Functions that take a Words by reference advance it, so the
    // number and order of their draws decide all the text that follows.
    std::mt19937 rng;
    explicit Words(unsigned seed) : rng(seed) {}
    // Both ends are included, and lo must not be greater than hi.
    int Number(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // The draw is 0 to 99, so 0 percent is never true and 100 percent is true each time. A draw is
    // used up in both cases.
    bool Chance(int percent) { return Number(0, 99) < percent; }
    // The list must not be empty, because size() - 1 would wrap round. The result refers to an
    // element of the list, so it must not be used after the list is gone.
    const std::string& Pick(const std::vector<std::string>& v) {
        return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
    }
};

// Built on the first call and kept for the life of the process, so references returned by Pick
// stay valid. The words hold no pipe character or white space, which lets the table generators put
// them in cells without splitting a row. Some are not ASCII, so byte counts and character counts
// of the texts differ.
const std::vector<std::string>& ProseWords() {
    static const std::vector<std::string> words = {
        "the", "a", "of", "to", "and", "is", "in", "for", "with", "on", "that", "this", "by", "as", "an", "be",
        "value", "option", "file", "path", "returns", "request", "response", "client", "server", "config",
        "default", "string", "number", "list", "field", "error", "token", "header", "build", "install", "run",
        "test", "module", "package", "version", "release", "command", "argument", "output", "input", "cache",
        "übersicht", "déjà", "配置", "ошибка", "naïve", "stream", "handler", "callback", "timeout", "retry"};
    return words;
}

// Writes lo to hi words, each marked up with the given probability, then a colon in about 15 of
// 100 cases or a full stop. lo must be at least 1, since the first byte is rewritten afterwards.
// With markupPercent at 20, each of the eight forms below is used for about 2.5 words in 100.
std::string Sentence(Words& w, int lo, int hi, int markupPercent) {
    std::string s;
    const int n = w.Number(lo, hi);
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ' ';
        const std::string& word = w.Pick(ProseWords());
        if (!w.Chance(markupPercent)) {
            s += word;
            continue;
        }
        switch (w.Number(0, 7)) {
        case 0: s += "*" + word + "*"; break;
        case 1: s += "**" + word + "**"; break;
        case 2: s += "`" + word + "`"; break;
        case 3: s += "`" + word + "." + w.Pick(ProseWords()) + "()`"; break;
        case 4: s += "[" + word + "](https://example.org/" + word + ")"; break;
        case 5: s += "_" + word + "_"; break;
        case 6: s += "<" + std::string("https://") + word + ".example.net/>"; break;
        default: s += word + " &amp; " + w.Pick(ProseWords()); break;
        }
    }
    // Only the first byte is changed: "value" becomes "Value", while a sentence that opens with
    // markup such as "*value*" keeps its lower case. The cast to unsigned char is needed because
    // toupper is undefined for negative values, which the bytes of a non-ASCII word can be. In the
    // default C locale such bytes come back unchanged, so the UTF-8 stays whole.
    s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s + (w.Chance(15) ? ":" : ".");
}

// Project READMEs one after the other: badges, install steps, option lists,
// shell and config blocks, a table of options, a changelog.
std::string Readmes(size_t bytes) {
    Words w(4301);
    const std::vector<std::string> shell = {"npm install --save example-lib", "pip install example-lib==2.1.0",
                                            "cargo add example-lib", "make && sudo make install",
                                            "docker run -p 8080:8080 example/app:latest", "export EXAMPLE_HOME=$HOME/.example"};
    std::string out;
    out.reserve(bytes + 8192);
    // The size is checked once per project, so the text ends with a complete README and is
    // somewhat longer than asked.
    for (int project = 0; out.size() < bytes; ++project) {
        // The running number makes the name unique even when the same word is drawn twice, so the
        // badge links and headings of two projects differ.
        const std::string name = w.Pick(ProseWords()) + "-" + std::to_string(project);
        out += "# " + name + "\n\n";
        out += "[![Build](https://ci.example.com/" + name + ".svg)](https://ci.example.com/" + name + ") "
               "[![Version](https://img.example.com/v/" + name + ".svg)](https://pkg.example.com/" + name + ")\n\n";
        out += Sentence(w, 8, 25, 20) + " " + Sentence(w, 8, 25, 20) + "\n" + Sentence(w, 5, 15, 20) + "\n\n";
        out += "## Features\n\n";
        // The count is drawn once, in the loop's initialiser. Counting down keeps it there; a draw
        // in the condition would be repeated on each pass and change both the length and the text
        // after it.
        for (int i = w.Number(3, 8); i > 0; --i)
            out += "- " + Sentence(w, 3, 12, 25) + "\n";
        out += "\n## Installation\n\n```sh\n";
        for (int i = w.Number(1, 4); i > 0; --i)
            out += w.Pick(shell) + "\n";
        out += "```\n\n" + Sentence(w, 6, 20, 15) + "\n\n## Usage\n\n";
        for (int i = w.Number(2, 4); i > 0; --i) {
            out += "### " + w.Pick(ProseWords()) + " " + w.Pick(ProseWords()) + "\n\n";
            out += Sentence(w, 6, 20, 20) + "\n\n```js\nconst " + w.Pick(ProseWords()) + " = require('" + name +
                   "');\n" + "client." + w.Pick(ProseWords()) + "({ timeout: " + std::to_string(w.Number(1, 60)) +
                   " }).then(r => console.log(r));\n```\n\n";
        }
        // The colons in the third column of the delimiter row ask for centred cells. The rows that
        // follow have the same four columns, and Sentence produces no pipe that could add a fifth.
        out += "## Options\n\n| Option | Type | Default | Description |\n|--------|------|:-------:|-------------|\n";
        for (int i = w.Number(3, 9); i > 0; --i)
            out += "| `" + w.Pick(ProseWords()) + "` | `" + (w.Chance(50) ? "string" : "number") + "` | `" +
                   std::to_string(w.Number(0, 100)) + "` | " + Sentence(w, 3, 10, 20) + " |\n";
        out += "\n> **Note**\n> " + Sentence(w, 6, 18, 15) + "\n\n## Changelog\n\n";
        for (int i = w.Number(2, 5); i > 0; --i) {
            out += "### v" + std::to_string(w.Number(0, 3)) + "." + std::to_string(w.Number(0, 20)) + ".0\n\n";
            for (int j = w.Number(1, 4); j > 0; --j)
                out += "* " + Sentence(w, 3, 12, 25) + " ([#" + std::to_string(w.Number(1, 999)) +
                       "](https://example.com/issues/" + std::to_string(w.Number(1, 999)) + "))\n";
            out += "\n";
        }
        out += "## License\n\nMIT &copy; " + name + " contributors. See [LICENSE](LICENSE).\n\n---\n\n";
    }
    return out;
}

// API reference pages: a heading per function with its signature, a
// parameter table, return value, an example, and see-also links.
std::string ApiDocs(size_t bytes) {
    Words w(4302);
    const std::vector<std::string> types = {"int", "size_t", "const char*", "bool", "double", "Buffer&",
                                            "std::string_view", "Options", "uint64_t", "Callback"};
    std::string out;
    out.reserve(bytes + 8192);
    // A module is written whole before the size is checked again, so the text may pass the
    // requested size by one module.
    for (int module = 0; out.size() < bytes; ++module) {
        out += "# Module `" + w.Pick(ProseWords()) + std::to_string(module) + "`\n\n" + Sentence(w, 10, 30, 15) +
               "\n\n";
        for (int f = w.Number(4, 10); f > 0; --f) {
            const std::string fn = w.Pick(ProseWords()) + "_" + w.Pick(ProseWords());
            out += "## " + fn + "()\n\n```c\n" + w.Pick(types) + " " + fn + "(";
            const int params = w.Number(0, 4);
            std::vector<std::string> names;
            for (int p = 0; p < params; ++p) {
                // The position is added to the word, so two parameters of one function cannot
                // share a name: drawing "value" twice gives, say, value0 and value2. The names are
                // kept so that the table below lists the parameters of the signature.
                names.push_back(w.Pick(ProseWords()) + std::to_string(p));
                out += (p ? ", " : "") + w.Pick(types) + " " + names.back();
            }
            out += ");\n```\n\n" + Sentence(w, 6, 24, 20) + "\n\n";
            // A function without parameters gets no table at all, rather than a header without
            // rows.
            if (params) {
                out += "| Parameter | Type | Description |\n| --- | --- | --- |\n";
                for (int p = 0; p < params; ++p)
                    out += "| `" + names[size_t(p)] + "` | `" + w.Pick(types) + "` | " + Sentence(w, 3, 12, 20) + " |\n";
                out += "\n";
            }
            out += "**Returns:** " + Sentence(w, 3, 12, 25) + "\n\n";
            if (w.Chance(40)) {
                out += "**Errors:**\n\n";
                for (int e = w.Number(1, 3); e > 0; --e)
                    out += "- `E" + std::to_string(w.Number(100, 999)) + "` &mdash; " + Sentence(w, 3, 10, 15) + "\n";
                out += "\n";
            }
            if (w.Chance(50))
                out += "Example:\n\n    " + w.Pick(types) + " r = " + fn + "(" + (params ? "x" : "") + ");\n    if (r < 0) return r;\n\n";
            // The reference label is one of ref0 to ref49, exactly the set defined below. It
            // resolves even in the first module, where the definitions come after their uses,
            // because Markdown collects the definitions of the whole document first.
            out += "See also: [" + w.Pick(ProseWords()) + "()](#" + w.Pick(ProseWords()) + "), [" +
                   w.Pick(ProseWords()) + "][ref" + std::to_string(w.Number(0, 49)) + "].\n\n";
        }
        // Modules 0, 5, 10 and so on write the same fifty definitions again. The first definition
        // of a label wins in CommonMark, so the later ones change no link but still have to be
        // parsed and recognised as duplicates. The blank line that ends the module's last
        // paragraph is required, because a definition cannot interrupt a paragraph.
        if (module % 5 == 0)
            for (int r = 0; r < 50; ++r)
                out += "[ref" + std::to_string(r) + "]: https://api.example.com/ref/" + std::to_string(r) + " \"Ref " +
                       std::to_string(r) + "\"\n";
        out += "\n";
    }
    return out;
}

// Example-heavy reference text: numbered examples (Markdown in one fence, the
// HTML in another), many short paragraphs with code spans and emphasis,
// short lists and block quotes.
std::string SpecExamples(size_t bytes) {
    Words w(4303);
    const std::vector<std::string> snippets = {"*foo*", "**bar**", "`code`", "[link](/url)", "<span>",
                                               "&amp;", "\\*not\\*", "foo  ", "- item", "1. first", "> quote",
                                               "# heading", "    indented", "***", "foo_bar_"};
    std::string out;
    out.reserve(bytes + 8192);
    int example = 0;
    for (int section = 1; out.size() < bytes; ++section) {
        out += "## " + std::to_string(section) + " " + w.Pick(ProseWords()) + " " + w.Pick(ProseWords()) + "\n\n";
        for (int k = w.Number(6, 16); k > 0; --k) {
            // Six equal draws, of which 0 and 1 both give a single-sentence paragraph, so a third
            // of the blocks are short paragraphs.
            switch (w.Number(0, 5)) {
            case 0:
            case 1:
                out += Sentence(w, 4, 14, 30) + "\n\n";
                break;
            case 2: {
                // The fence is far longer than any backtick run in the snippets, so "`code`"
                // inside cannot close it and the Markdown and HTML in it stay plain code. The
                // closing fence must be at least as long as this one.
                out += "```````````````````````````````` example\n";
                for (int i = w.Number(1, 4); i > 0; --i)
                    out += w.Pick(snippets) + " " + w.Pick(ProseWords()) + "\n";
                out += ".\n<p>" + w.Pick(ProseWords()) + " <em>" + w.Pick(ProseWords()) +
                       "</em></p>\n````````````````````````````````\n\n";
                out += "Example " + std::to_string(++example) + ": " + Sentence(w, 3, 10, 35) + "\n\n";
                break;
            }
            case 3:
                // The marker is drawn for each item. A change between "- " and "+ " starts a new
                // list in CommonMark, so one run of up to five items may become several short
                // lists.
                for (int i = w.Number(2, 5); i > 0; --i)
                    out += (w.Chance(50) ? "- " : "+ ") + Sentence(w, 2, 9, 35) + "\n";
                out += "\n";
                break;
            case 4:
                out += "> " + Sentence(w, 4, 12, 30) + "\n\n";
                break;
            default:
                out += Sentence(w, 3, 9, 40) + "\n" + Sentence(w, 3, 9, 40) + "\n\n";
                break;
            }
        }
    }
    return out;
}

// One copy of a text shaped like the CommonMark reference document (about 200 KB):
// sections of prose with code spans, emphasis, entities, inline links, anchors
// written as links to "@", and shortcut references to the terms it defines
// (labels that have no definition); about 650 numbered examples, each a fence of
// 32 backticks holding Markdown (definitions, lists, quotes, code, HTML) and the
// HTML it gives; lists; and, at the end, the definitions of the few labels the
// prose uses as real references. (No copy of that document is at hand
// here, so it is made up in its shape.)
std::string SpecTextCopy() {
    Words w(4306);
    // None of these terms is defined in the generated text, so "[list item]" fails its lookup and
    // stays as text with brackets. They must stay distinct from the labels in the next list, or
    // some of these failed lookups would turn into links.
    const std::vector<std::string> terms = {
        "paragraph", "paragraphs", "list item", "list items", "block quote", "link reference definition",
        "link reference definitions", "code span", "emphasis", "strong emphasis", "thematic break", "ATX heading",
        "setext heading", "fenced code block", "indented code block", "HTML block", "info string", "link label",
        "link destination", "link title", "left-flanking delimiter run", "right-flanking delimiter run",
        "character", "whitespace character", "Unicode whitespace", "punctuation character", "line ending",
        "blank line", "container block", "leaf block", "tab", "lazy continuation line", "list marker",
        "delimiter run", "autolink", "raw HTML", "hard line break", "soft line break", "textual content",
        "entity reference", "numeric character reference", "backslash escape", "open tag", "closing tag"};
    const std::vector<std::string> defined = {"CommonMark", "GFM", "Markdown.pl", "HTML spec", "URI",
                                              "email address", "Unicode", "ASCII", "XML spec", "pandoc"};
    // These are used only inside the long fences, so definitions such as "[foo]: /url" here define
    // nothing for the document. None of the entries has a backtick run long enough to close that
    // fence.
    const std::vector<std::string> examples = {
        "[foo]: /url \"title\"", "[foo]", "[Foo bar]:\n<my url>\n'title'", "[foo][bar]", "[bar]: /bar",
        "- a\n- b\n\n- c", "1. one\n2. two", "> # Foo\n> bar\n> baz", "    a simple\n      indented code block",
        "```\n<\n >\n```", "~~~ ruby\ndef foo\n~~~", "***\n---\n___", "# foo *bar* \\*baz\\*",
        "Foo *bar*\n=========", "<table><tr><td>\n<pre>\n**Hello**,\n</td></tr></table>", "<!-- foo -->*bar*",
        "`foo`", "`` foo ` bar ``", "*foo bar*", "**foo bar**", "__foo, __bar__, baz__", "[link](/uri \"title\")",
        "![foo](/url \"title\")", "<http://foo.bar.baz>", "&nbsp; &amp; &copy; &AElig;", "&#35; &#1234; &#X22;",
        "\\!\\\"\\#\\$\\%", "foo  \nbar", "foo\\\nbar", "- foo\n  - bar\n    - baz", "  - foo\n\n\tbar",
        "| a | b |", "[foo\nbar]: /url", "*foo`*`", "[foo`]`", "<a href=\"foo\nbar\">", "foo <!-- -->"};
    auto sentence = [&]() {
        std::string out;
        const int n = w.Number(8, 26);
        for (int i = 0; i < n; ++i) {
            if (i)
                out += ' ';
            // One draw shared out by rising limits: 9 in 100 are bracketed terms without a
            // definition, 2 are links to "@", 2 are references that do resolve, 5 are code spans,
            // and the 76 from 24 upwards are plain words.
            const int r = w.Number(0, 99);
            if (r < 9)
                out += "[" + w.Pick(terms) + "]";
            else if (r < 11)
                out += "[" + w.Pick(terms) + "](@)";
            else if (r < 13)
                out += "[" + w.Pick(defined) + "]";
            else if (r < 18)
                out += "`" + w.Pick(ProseWords()) + (w.Chance(30) ? "<>" : "") + "`";
            else if (r < 21)
                out += "*" + w.Pick(ProseWords()) + "*";
            else if (r < 22)
                out += "**" + w.Pick(ProseWords()) + "**";
            else if (r < 23)
                out += "U+00" + std::to_string(w.Number(10, 99));
            else if (r < 24)
                out += "&mdash;";
            else
                out += w.Pick(ProseWords());
        }
        return out + ".";
    };
    // Builds the sentences as one long line, then copies it word by word into wrapped lines and
    // ends it with a blank line.
    auto paragraph = [&]() {
        // Wrapped at about 72 characters, as that document is.
        std::string text;
        for (int k = w.Number(1, 4); k > 0; --k)
            text += sentence() + " ";
        std::string out;
        size_t col = 0;
        size_t start = 0;
        while (start < text.size()) {
            // Splitting at spaces can cut a term of several words, so "[list item]" may end up
            // with "[list" on one line and "item]" on the next. That is still one label, because a
            // line ending inside a label counts as white space.
            size_t end = text.find(' ', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string word = text.substr(start, end - start);
            // A word goes on a new line when it would bring the count past 72: at column 70 a word
            // of 5 bytes gives 75 and wraps. The joining space is not in the test, so 68 plus a
            // word of 4 passes and gives a line of 73. The count is in bytes, which makes lines
            // with non-ASCII words look shorter. Testing col first avoids an empty line before an
            // overlong first word.
            if (col > 0 && col + word.size() > 72) {
                out += '\n';
                col = 0;
            } else if (col > 0) {
                out += ' ';
                ++col;
            }
            out += word;
            col += word.size();
            start = end + 1;
        }
        return out + "\n\n";
    };
    std::string out = "---\ntitle: CommonMark Spec\nversion: '0.30'\nlicense: CC-BY-SA 4.0\n...\n\n";
    int example = 0;
    for (int section = 1; section <= 30; ++section) {
        out += "# " + w.Pick(terms) + "\n\n";
        for (int sub = w.Number(2, 5); sub > 0; --sub) {
            out += "## " + w.Pick(terms) + " " + std::to_string(section) + "." + std::to_string(sub) + "\n\n";
            for (int k = w.Number(5, 11); k > 0; --k) {
                // Twenty equal draws: 0 to 5 give a paragraph (30 in 100), 6 to 16 an example
                // (55), 17 and 18 a list (10), and 19 a sentence followed by indented code (5).
                const int r = w.Number(0, 19);
                if (r < 6) {
                    out += paragraph();
                } else if (r < 17) {
                    ++example;
                    out += "```````````````````````````````` example\n";
                    for (int i = w.Number(1, 3); i > 0; --i)
                        out += w.Pick(examples) + "\n";
                    out += ".\n<p>" + w.Pick(ProseWords()) + " <em>" + w.Pick(ProseWords()) +
                           "</em></p>\n<pre><code>&lt;a&gt;\n</code></pre>\n````````````````````````````````\n\n";
                } else if (r < 19) {
                    for (int i = w.Number(2, 5); i > 0; --i)
                        out += (w.Chance(60) ? "- " : "1.  ") + sentence() + "\n";
                    out += "\n";
                } else {
                    out += "The " + w.Pick(terms) + " is\n\n    " + w.Pick(ProseWords()) + " = `" +
                           w.Pick(ProseWords()) + "`\n\n";
                }
            }
        }
    }
    // The definitions can stand at the end because references are resolved once the whole document
    // has been read. The address is just the length of the label, so "GFM" and "URI" both lead to
    // /3. Each block above ends with a blank line, which these lines need so as not to be taken as
    // part of a paragraph.
    for (const std::string& label : defined)
        out += "[" + label + "]: https://example.org/" + std::to_string(label.size()) + " \"" + label + "\"\n";
    return out + "\n";
}

// The reference-document-like text repeated to the given size.
std::string SpecText(size_t bytes) {
    // Generated on the first call and kept, so the texts of 1 MB and 8 MB are made of the same
    // copy.
    static const std::string copy = SpecTextCopy();
    std::string out;
    out.reserve(bytes + copy.size());
    // Whole copies are added until the size is reached, so the result is rounded up to a multiple
    // of the copy. From the second copy on, the definitions are duplicates that CommonMark ignores
    // in favour of the first.
    while (out.size() < bytes)
        out += copy;
    return out;
}

// Shapes for the memory a conversion takes (fresh_process only): plain prose in
// paragraphs, the same prose as one paragraph, one paragraph of "[x] "
// (brackets that make no link) and one of "*a" (delimiter runs).
std::string Prose(size_t bytes) {
    Words w(4307);
    std::string out;
    out.reserve(bytes + 1024);
    while (out.size() < bytes) {
        for (int line = w.Number(3, 8); line > 0; --line) {
            std::string text;
            // Words are added until the line has at least 68 bytes, so a line ends with the word
            // that crosses that limit. After three to eight such lines a blank line closes the
            // paragraph.
            while (text.size() < 68)
                text += (text.empty() ? "" : " ") + w.Pick(ProseWords());
            out += text + "\n";
        }
        out += "\n";
    }
    return out;
}

// The same prose as one paragraph (no blank line).
std::string ProseParagraph(size_t bytes) {
    std::string out = Prose(bytes);
    std::string joined;
    joined.reserve(out.size());
    // Drops a line feed that follows another one, so "one\n\ntwo" becomes "one\ntwo" and no blank
    // line is left to end the paragraph. One byte goes for each paragraph of the source, so the
    // result can be slightly shorter than the requested size.
    for (size_t i = 0; i < out.size(); ++i)
        if (!(out[i] == '\n' && i > 0 && out[i - 1] == '\n'))
            joined += out[i];
    return joined;
}

// The unit is four bytes long, so 10 MB gives 2,621,440 repetitions. Repeat counts with an int,
// which limits how large a size can be asked for.
std::string Brackets(size_t bytes) { return Repeat("[x] ", int(bytes / 4)); }
std::string StarA(size_t bytes) { return Repeat("*a", int(bytes / 2)); }

// Ties a generator to the name used in the benchmark names and in the --fresh-run, --dump and
// --source arguments. A child process gets only that name and a size and builds the text again, so
// make must depend on nothing but the size.
struct Shape {
    const char* name;
    std::string (*make)(size_t bytes);
};

// Technical text, at 1 and 8 MB, for speed and memory.
const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {{"Technical", TechnicalDocuments},
                                              {"Readmes", Readmes},
                                              {"ApiDocs", ApiDocs},
                                              {"SpecExamples", SpecExamples},
                                              {"SpecText", SpecText}};
    return shapes;
}

// Like Shape, but with its own size in MB, as these texts are measured at one size each.
struct MemoryShape {
    const char* name;
    std::string (*make)(size_t bytes);
    int mb;
};

// Memory (fresh_process) on large texts of one kind.
const std::vector<MemoryShape>& MemoryShapes() {
    static const std::vector<MemoryShape> shapes = {
        {"Prose", Prose, 10}, {"ProseParagraph", ProseParagraph, 10}, {"Brackets", Brackets, 10}, {"StarA", StarA, 3}};
    return shapes;
}

// Searches the technical shapes first and the memory shapes second, so a name used in both lists
// would hide the second one. An unknown name is not reported: it gives an empty text, and --source
// then writes nothing.
std::string MakeShape(const std::string& name, size_t bytes) {
    for (const Shape& s : Shapes())
        if (name == s.name)
            return s.make(bytes);
    for (const MemoryShape& s : MemoryShapes())
        if (name == s.name)
            return s.make(bytes);
    return {};
}

// The argument of make is a repetition count, not a size in bytes, so two cases with the same n
// can differ a good deal in length.
struct Pathological {
    const char* name;
    std::function<std::string(int)> make;
};

// Repeated texts whose length grows about in proportion to n. This matters for reading the
// results: from one size to the next the input grows tenfold, so a time that grows much more than
// tenfold points to work that is not linear. A new case should keep this property.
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
             // Line i takes i + 4 bytes, so one block of 100 lines is 5,350 bytes. The number of
             // blocks grows with n instead of the depth: n of 10,000 gives 20 blocks and 100,000
             // gives 200, and max keeps one block when n is below 500.
             for (int i = 0; i < 100; ++i)
                 block += std::string(static_cast<size_t>(i), ' ') + "* a\n";
             return Repeat(block + "\n", std::max(1, n / 500));
         }},
        {"DeepNestedListsOneBlock",
         [](int n) {
             std::string s;
             // Stops on bytes, not on lines, because the length of the lines grows with i. For n
             // of 10,000 the limit of 200,000 bytes is reached after 629 lines, and for 100,000
             // the limit of 2,000,000 after 1,997, so ten times the text is only about three times
             // the lines.
             for (int i = 0; s.size() < static_cast<size_t>(n) * 20; ++i)
                 s += std::string(static_cast<size_t>(i), ' ') + "* a\n";
             return s;
         }},
        {"Backticks",
         [](int n) {
             std::string s;
             int len = 1;
             // The runs have 2, 3 and so on up to 500 backticks, then 1, and start again at 2,
             // since len begins at 1 and 1 % 500 + 1 is 2. Neighbouring runs differ in length, so
             // none closes the one just before it, and the remainder keeps a single run from
             // growing with n.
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
             // Writes n definitions first and then uses each label once in a single paragraph, so
             // the cost of storing n labels and of finding each one among them shows in the time.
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
    // Decoding happens once, outside the timed loop, so the result covers the conversion from
    // QString to QString only. RunOursUtf8 is the counterpart that times the decoding and encoding
    // as well.
    const QString input = QString::fromUtf8(utf8);
    size_t outSize = 0;
    for (auto _ : state) {
        QString html = DozevazaDed::ToHTML(input);
        outSize = static_cast<size_t>(html.size());
        benchmark::DoNotOptimize(html);
    }
    // Throughput is based on the UTF-8 length of the source, not on the QString length, so that
    // the rate can be set beside the one from RunCmark. The counter out_chars, by contrast, counts
    // UTF-16 units.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
    state.counters["out_chars"] = static_cast<double>(outSize);
}

// Decodes the UTF-8, converts it and encodes the HTML again, so input and output have the form
// that cmark and md4c use. The timed runs, FreshRun and Dump all go through this one path.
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
        // The result lives inside the loop body, so releasing its memory is part of the measured
        // time, as the free is in RunCmark.
        const QByteArray html = OursUtf8(utf8);
        outSize = static_cast<size_t>(html.size());
        benchmark::DoNotOptimize(html.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
    state.counters["out_bytes"] = static_cast<double>(outSize);
}

// cmark hands over a buffer that the caller has to free, both in the untimed first conversion and
// in each iteration. Leaving out the free in the loop would make the memory grow with the number
// of iterations.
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

#if GEARLOFT_HAVE_MD4C
// md4c delivers the HTML in many pieces that do not end with a zero byte, so the length must be
// used. userdata has to be the std::string whose address was given to md_html, because the cast is
// not checked.
void Md4cCollect(const MD_CHAR* text, MD_SIZE size, void* userdata) {
    static_cast<std::string*>(userdata)->append(text, size);
}

// md4c with its pipe tables on (the project renders them as well).
std::string Md4c(const std::string& utf8) {
    std::string html;
    // Reserves a quarter more than the source, 10 MB for a source of 8 MB, so that appending the
    // pieces causes few reallocations or none.
    html.reserve(utf8.size() + utf8.size() / 4);
    md_html(utf8.data(), MD_SIZE(utf8.size()), Md4cCollect, &html, MD_FLAG_TABLES, 0);
    return html;
}

// Follows the same steps as RunOursUtf8, including the untimed first conversion and the release of
// the result inside the loop, so that the two times cover the same kind of work.
void RunMd4c(benchmark::State& state, const std::string& utf8, bool warm) {
    if (warm)
        benchmark::DoNotOptimize(Md4c(utf8).size());
    size_t outSize = 0;
    for (auto _ : state) {
        const std::string html = Md4c(utf8);
        outSize = html.size();
        benchmark::DoNotOptimize(html.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(utf8.size()));
    state.counters["out_bytes"] = static_cast<double>(outSize);
}
#endif

// In a fresh process (the bench started again with
// --fresh-run=ours|cmark|md4c:Shape:MB): one conversion of a document; prints
// its time in ms and the growth of the peak resident memory it caused, in kB.
int FreshRun(const std::string& spec) {
    // Expects both colons, as RunFresh writes them: "ours:Prose:10" gives the side "ours", the
    // shape "Prose" and 10, which the shift by 20 turns into 10,485,760 bytes.
    const size_t colon = spec.find(':');
    const size_t colon2 = spec.find(':', colon + 1);
    const std::string side = spec.substr(0, colon);
    const std::string doc =
        MakeShape(spec.substr(colon + 1, colon2 - colon - 1), size_t(std::atoi(spec.c_str() + colon2 + 1)) << 20);
    // Taken after the document has been built, so that the memory the document occupies is in the
    // baseline and not charged to the conversion.
    const long long before = StatusKb("VmRSS:");
    const std::clock_t c0 = std::clock();
    const auto t0 = std::chrono::steady_clock::now();
    if (side == "ours") {
        benchmark::DoNotOptimize(OursUtf8(doc).size());
#if GEARLOFT_HAVE_MD4C
    } else if (side == "md4c") {
        benchmark::DoNotOptimize(Md4c(doc).size());
#endif
    } else {
        // Any side other than the ones named above ends up here, so a misspelt name measures
        // cmark. The same goes for "md4c" in a build without it.
        char* html = cmark_markdown_to_html(doc.data(), doc.size(), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(html);
        std::free(html);
    }
    // Both clocks are read before the memory status and before printing, so that neither of these
    // is counted in the times.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double cpuMs = 1000.0 * double(std::clock() - c0) / CLOCKS_PER_SEC;
    // Three numbers in the order wall time, memory in kB, CPU time. RunFresh reads them back with
    // a matching format, so both must be changed together, and the child must print nothing before
    // this line.
    std::printf("%f %lld %f\n", ms, StatusKb("VmHWM:") - before, cpuMs);
    return 0;
}

// First conversion in a fresh process, and the memory it takes, measured in a
// child process per side (so neither pays for the other's pages).
void RunFresh(benchmark::State& state, const std::string& side, const std::string& shape, int mb) {
    double ms = 0;
    double cpuMs = 0;
    long long kb = 0;
    for (auto _ : state) {
        char self[4096] = {};
        // One byte less than the buffer is offered because readlink does not write a terminating
        // zero; the zero comes from the initialiser of self.
        if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) {
            state.SkipWithError("cannot find the benchmark's own path");
            return;
        }
        // The path is put in single quotes because popen passes the command to a shell, which
        // would otherwise split a path at its spaces.
        const std::string command =
            std::string("'") + self + "' --fresh-run=" + side + ":" + shape + ":" + std::to_string(mb);
        FILE* child = popen(command.c_str(), "r");
        // All three numbers must be read, so a child that fails to start or ends early counts as a
        // failure instead of giving a time of zero. The pipe is closed on this path too, or the
        // child would be left unreaped.
        if (!child || std::fscanf(child, "%lf %lld %lf", &ms, &kb, &cpuMs) != 3) {
            state.SkipWithError("the child process failed");
            if (child)
                pclose(child);
            return;
        }
        pclose(child);
        // The child measures in milliseconds and the library expects seconds. The value is used
        // only because these benchmarks are registered with UseManualTime; otherwise starting the
        // process and building the document would be in the reported time.
        state.SetIterationTime(ms / 1000.0);
    }
    // The counters are set after the loop and so hold the values of the last child, while the
    // reported time is taken over all iterations.
    state.counters["peak_growth_MB"] = static_cast<double>(kb) / 1024.0;
    // Growth in bytes divided by the nominal size of the source: 20,480 kB for a text of 8 MB is
    // 20 MB over 8 MB, or 2.5.
    state.counters["bytes_per_source_byte"] = static_cast<double>(kb) * 1024.0 / static_cast<double>(size_t(mb) << 20);
    // The process CPU time of the conversion (the time column is wall time, which a
    // busy machine stretches).
    state.counters["cpu_ms"] = cpuMs;
}

// Random documents made of pieces of every construct (nested in quotes and
// list items at random), joined with a marker line between them.
std::string RandomDocuments(int count) {
    Words w(4304);
    const std::vector<std::string> pieces = {
        "# h *e*", "Setext\n===", "para `code` **b** _i_ [l](/u \"t\") ![i](/p)", "[ref]: /url 'title'",
        "[ref]", "[Ref][]", "[x][ref]", "- a\n- b\n\n- c", "1. one\n2) two", "> quote\nlazy", "```js\ncode <&>\n```",
        "    indented", "<div>\nhtml\n</div>", "<!-- c -->", "| a | b |\n|---|:-:|\n| 1 | 2 |", "***", "a  \nb\\\nc",
        "&copy; &#35; &#x22; &bogus;", "*a **b** c*", "__a_b__", "<https://x.y> <a@b.c>", "`` ` ``", "\\*x\\*",
        "[a](<b c>) [a](b(c))", "\t- tab", "  * * *", "[", "]", "*", "_", "`", "<span x='1'>", "foo\n---", "- [ ] task",
        "[b]: /b\n[c]: <c d>", "[b] [c][] ![b]", "- ```\n  x\n\n", "```\nopen", "", "[c]:\n/c\n'multi\nline'",
        "| [b] |\n| - |\n|", "1. [c]\n\n\n   more", "<div>\n[b]", "    [b]: /x"};
    std::string out;
    for (int d = 0; d < count; ++d) {
        for (int k = w.Number(1, 8); k > 0; --k) {
            const std::string& piece = w.Pick(pieces);
            // Three of the ten draws wrap the piece, in a quote, a bullet item or a numbered item;
            // the other seven leave it at the top level.
            const int wrap = w.Number(0, 9);
            std::string prefix = wrap == 0 ? "> " : wrap == 1 ? "- " : wrap == 2 ? "1. " : "";
            // What the later lines of the piece need to remain in the same container: the quote
            // marker again, or spaces as wide as the list marker. "Setext\n===" in a quote thus
            // becomes "> Setext\n> ===", where a bare second line would fall outside the quote.
            std::string cont = wrap == 0 ? "> " : wrap == 1 ? "  " : wrap == 2 ? "   " : "";
            std::string text = prefix;
            for (char c : piece) {
                text += c;
                if (c == '\n')
                    text += cont;
            }
            // In about 30 of 100 cases only one line feed follows, so the next piece touches this
            // one and may continue its paragraph or interrupt it.
            out += text + (w.Chance(70) ? "\n\n" : "\n");
        }
        // The marker does not close what is still open: a piece with an unclosed fence can take in
        // this line and the documents after it as code.
        out += "\n<!-- document " + std::to_string(d) + " -->\n\n";
    }
    return out;
}

// --dump=Shape:MB, --dump=Random:N, --dump=Pathological or --dump=file=PATH writes the HTML of
// those inputs, to compare the output of two builds byte for byte.
int Dump(const std::string& what) {
    std::string out;
    // Tested before any colon is looked for, so a path that contains a colon is kept whole. A file
    // that cannot be opened reads as an empty text.
    if (what.rfind("file=", 0) == 0) {
        std::ifstream in(what.substr(5), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        out = OursUtf8(text).toStdString();
    } else if (what == "Pathological") {
        // A fixed n of 1000 keeps the output small, and the separator line shows where the output
        // of one case ends.
        for (const Pathological& p : Cases())
            out += OursUtf8(p.make(1000)).toStdString() + "\n--\n";
    } else {
        const size_t colon = what.find(':');
        const std::string name = what.substr(0, colon);
        const int n = std::atoi(what.c_str() + colon + 1);
        if (name == "Random") {
            // One document at a time too, so that a difference shows where it is.
            Words w(4305);
            const std::string all = RandomDocuments(n);
            out += OursUtf8(all).toStdString();
            size_t from = 0;
            while (from < all.size()) {
                // Converts the same text once more in slices of 50 to 400 bytes, cut without
                // regard to where a document or construct begins, so many slices start or end in
                // the middle of one. The pieces are all ASCII, so a cut cannot split a character;
                // a non-ASCII piece would break that. min shortens the last slice to what is left.
                const size_t cut = std::min(all.size(), from + size_t(w.Number(50, 400)));
                out += "\n==\n" + OursUtf8(all.substr(from, cut - from)).toStdString();
                from = cut;
            }
        } else {
            out = OursUtf8(MakeShape(name, size_t(n) << 20)).toStdString();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

// --source=Shape:MB writes the Markdown of a shape (to run other tools on it).
int Source(const std::string& what) {
    const size_t colon = what.find(':');
    // The size is read as a decimal number, so --source=Readmes:0.5 asks for 524,288 bytes,
    // whereas --dump takes whole numbers only.
    const std::string text = MakeShape(what.substr(0, colon), size_t(std::atof(what.c_str() + colon + 1) * (1 << 20)));
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // These modes return before anything is registered. That is essential for --fresh-run:
    // registering builds all the documents in this process, which would add to the child's start
    // and memory, and the library's own flags are not involved here.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--fresh-run=", 12) == 0)
            return FreshRun(argv[i] + 12);
        else if (std::strncmp(argv[i], "--dump=", 7) == 0)
            return Dump(argv[i] + 7);
        else if (std::strncmp(argv[i], "--source=", 9) == 0)
            return Source(argv[i] + 9);
    // Four shapes of technical text, 8 MB each (1 MB too for the growth):
    // first conversions in a fresh process with the peak memory they add
    // (fresh_process), and repeated ones (warm; compare the CPU column on a
    // busy machine). The three sides of each document run one after the other.
#if GEARLOFT_HAVE_MD4C
    const std::vector<std::string> sides = {"ToHTML", "cmark", "md4c"};
#else
    const std::vector<std::string> sides = {"ToHTML", "cmark"};
#endif
    // Registration only stores the benchmarks, and they run in this order at the end of main. The
    // fresh-process ones hold a name and a size, as the child builds the text itself.
    for (const Shape& shape : Shapes()) {
        const std::string name = shape.name;
        for (int mb : {8}) {
            for (const std::string& side : sides) {
                // The side has one name in the results and another in the --fresh-run argument,
                // where FreshRun looks for "ours".
                const std::string who = side == "ToHTML" ? "ours" : side;
                benchmark::RegisterBenchmark((name + "/" + side + "/" + std::to_string(mb) + "MB/fresh_process").c_str(),
                                             [who, name, mb](benchmark::State& s) { RunFresh(s, who, name, mb); })
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(3);
            }
        }
        for (int mb : {1, 8}) {
            // One immutable text is shared by the two or three benchmarks of this size, which
            // saves a copy of up to 8 MB for each. The lambdas own it through the pointer, because
            // the loop variable is gone when they run. The text is built here even if the filter
            // later leaves the benchmark out.
            const auto doc = std::make_shared<const std::string>(shape.make(size_t(mb) << 20));
            const std::string suffix = std::to_string(mb) + "MB/warm";
            benchmark::RegisterBenchmark((name + "/ToHTML/" + suffix).c_str(),
                                         [doc](benchmark::State& s) { RunOursUtf8(s, *doc, true); })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/cmark/" + suffix).c_str(),
                                         [doc](benchmark::State& s) { RunCmark(s, *doc, true); })
                ->Unit(benchmark::kMillisecond);
#if GEARLOFT_HAVE_MD4C
            benchmark::RegisterBenchmark((name + "/md4c/" + suffix).c_str(),
                                         [doc](benchmark::State& s) { RunMd4c(s, *doc, true); })
                ->Unit(benchmark::kMillisecond);
#endif
        }
    }
    for (const MemoryShape& shape : MemoryShapes()) {
        const std::string name = shape.name;
        const int mb = shape.mb;
        // Only these two sides are measured for memory, and a single iteration is enough since
        // each one is a complete new process.
        for (const std::string& side : {std::string("ToHTML"), std::string("cmark")}) {
            const std::string who = side == "ToHTML" ? "ours" : side;
            benchmark::RegisterBenchmark(("Memory/" + name + "/" + side + "/" + std::to_string(mb) + "MB/fresh_process").c_str(),
                                         [who, name, mb](benchmark::State& s) { RunFresh(s, who, name, mb); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    // The two sizes are a factor of ten apart, like those of the cases below, so the growth of the
    // time can be read directly. The text is captured by value because doc ends with the loop
    // pass, long before the benchmark runs.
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
        // The smaller size comes first, so the two results of a case can be compared as a tenfold
        // step. Both libraries get the identical string, each through its own captured copy.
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
    // Initialize takes the flags it knows out of argv, so whatever remains is unknown and ends the
    // program with 1 before a long run starts. The project's own flags never get this far, as the
    // loop at the top of main returns for them.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
