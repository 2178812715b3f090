// Compares the Markdown engine with cmark on the same texts (a local check, not
// a test: cmark is not linked into the tests).
//
//   markdown_compare --html < in.md          our HTML
//   markdown_compare --cmark < in.md         cmark's HTML (raw HTML kept)
//   markdown_compare --diff < in.md          both, normalised, and whether they agree
//   markdown_compare --repeat [--count=N] < in.md   N conversions in one process, with
//                                            the CPU time and page faults of each
//   markdown_compare --repeat-cmark [--count=N] < in.md   the same with cmark
//   markdown_compare --random=N [--seed=S] [--show=K] [--quiet]
//       N random documents from a seed; prints the first K that differ (their
//       Markdown and both outputs, normalised) and the count. Two builds run with
//       the same seed list the same documents, so a new difference shows.
//
// Normalised: the forms the project writes on purpose in its own way (a line
// feed after "<li>" and before "</li>", which characters of a link destination
// are percent-encoded, "&#x27;" for an apostrophe in an attribute) are brought
// to one form on both sides. Documents with a pipe table (which cmark does not
// read) or a "•" bullet are left out.
#include "markdown/ToHTML.h"

#include <cmark.h>

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

std::string Ours(const std::string& md) {
    return DozevazaDed::ToHTML(QString::fromUtf8(md.data(), qsizetype(md.size()))).toStdString();
}

std::string Cmark(const std::string& md) {
    char* html = cmark_markdown_to_html(md.data(), md.size(), CMARK_OPT_UNSAFE);
    std::string out(html);
    std::free(html);
    return out;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size()))
        s.replace(i, from.size(), to);
}

int Hex(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecoded(const std::string& v) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '%' && i + 2 < v.size() && Hex(v[i + 1]) >= 0 && Hex(v[i + 2]) >= 0) {
            out += char(Hex(v[i + 1]) * 16 + Hex(v[i + 2]));
            i += 2;
        } else {
            out += v[i];
        }
    }
    return out;
}

std::string Normalised(std::string html) {
    ReplaceAll(html, "\n</li>", "</li>");
    ReplaceAll(html, "<li>\n", "<li>");
    for (const char* attr : {" href=\"", " src=\""}) {
        const std::string a(attr);
        for (size_t i = html.find(a); i != std::string::npos; i = html.find(a, i + 1)) {
            const size_t from = i + a.size();
            const size_t to = html.find('"', from);
            if (to == std::string::npos)
                break;
            std::string value = html.substr(from, to - from);
            ReplaceAll(value, "&#x27;", "'");
            value = PercentDecoded(value);
            html.replace(from, to - from, value);
        }
    }
    return html;
}

// Random documents over a small alphabet of Markdown's pieces, so that
// constructs meet in every combination.
std::string RandomDocument(std::mt19937& rng) {
    static const std::vector<std::string> pieces = {
        "a", "b", "foo", " ", " ", "  ", "\n", "\n", "\n", "\n\n", "\t", "    ", "*", "**", "_", "[", "]", "[x]",
        "[ref]", "(", ")", "(/u)", "!", "#", "# ", "## ", "`", "``", "```", "~~~", ">", "> ", "- ", "* ", "+ ",
        "1. ", "2) ", "<l>", "<div>", "</div>", "<!-- c -->", "&amp;", "&copy;", "\\", "\\*", ":", "[x]: /u",
        "[ref]: /url \"t\"", "\n[x]: /u\n", "=", "===", "---", "***", "\"", "'", "<http://a.b>", "/x?&c=1",
        "]:", "  \n", "\\\n", "a # #", " #", "\n  ```\n", "\n    ```\n", "![i](/p.png)", "![", "](/i)",
        "\n- ", "\n> ", "\n1. ", "\n    "};
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 40);
    std::string doc;
    for (int n = length(rng); n > 0; --n)
        doc += pieces[pick(rng)];
    return doc;
}

bool Skipped(const std::string& md, const std::string& ours) {
    return ours.find("<table") != std::string::npos || md.find("\xE2\x80\xA2") != std::string::npos;
}

std::string ReadAll(FILE* f) {
    std::string s;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

void Show(const std::string& md, const std::string& ours, const std::string& cmark) {
    std::printf("---- markdown\n%s\n---- ours\n%s---- cmark\n%s", md.c_str(), ours.c_str(), cmark.c_str());
}

} // namespace

int main(int argc, char** argv) {
    long count = 0;
    unsigned seed = 48;
    long show = 5;
    bool quiet = false;
    std::string mode;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--count=", 0) == 0) {
            count = std::atol(a.c_str() + 8);
        } else if (a.rfind("--random=", 0) == 0) {
            mode = "random";
            count = std::atol(a.c_str() + 9);
        } else if (a.rfind("--seed=", 0) == 0) {
            seed = unsigned(std::atol(a.c_str() + 7));
        } else if (a.rfind("--show=", 0) == 0) {
            show = std::atol(a.c_str() + 7);
        } else if (a == "--quiet") {
            quiet = true;
        } else {
            mode = a;
        }
    }
    if (mode == "--html" || mode == "--cmark") {
        const std::string md = ReadAll(stdin);
        const std::string html = mode == "--html" ? Ours(md) : Cmark(md);
        std::fwrite(html.data(), 1, html.size(), stdout);
        return 0;
    }
    if (mode == "--repeat" || mode == "--repeat-cmark") {
        // Converts stdin count times (default 5) in this process and prints, for each
        // conversion, its user and system CPU time and the page faults it caused.
        const std::string md = ReadAll(stdin);
        for (long k = 0; k < (count > 0 ? count : 5); ++k) {
            rusage a{}, b{};
            getrusage(RUSAGE_SELF, &a);
            const size_t n = mode == "--repeat" ? Ours(md).size() : Cmark(md).size();
            getrusage(RUSAGE_SELF, &b);
            auto ms = [](const timeval& x, const timeval& y) {
                return (double(y.tv_sec - x.tv_sec) * 1e6 + double(y.tv_usec - x.tv_usec)) / 1000.0;
            };
            std::printf("user %.0f ms, sys %.0f ms, minor faults %ld (%zu bytes out)\n", ms(a.ru_utime, b.ru_utime),
                        ms(a.ru_stime, b.ru_stime), b.ru_minflt - a.ru_minflt, n);
        }
        return 0;
    }
    if (mode == "--diff") {
        const std::string md = ReadAll(stdin);
        const std::string ours = Normalised(Ours(md));
        const std::string cmark = Normalised(Cmark(md));
        Show(md, ours, cmark);
        std::printf("==== %s\n", ours == cmark ? "same" : "DIFFERENT");
        return ours == cmark ? 0 : 1;
    }
    if (mode != "random") {
        std::fprintf(stderr, "usage: markdown_compare --html|--cmark|--diff < in.md, or --random=N [--seed=S] [--show=K]\n");
        return 2;
    }
    std::mt19937 rng(seed);
    long differ = 0;
    long skipped = 0;
    for (long k = 0; k < count; ++k) {
        const std::string md = RandomDocument(rng);
        const std::string oursRaw = Ours(md);
        if (Skipped(md, oursRaw)) {
            ++skipped;
            continue;
        }
        const std::string ours = Normalised(oursRaw);
        const std::string cmark = Normalised(Cmark(md));
        if (ours == cmark)
            continue;
        ++differ;
        if (quiet) {
            std::printf("%ld\n", k);
        } else if (differ <= show) {
            std::printf("==== document %ld\n", k);
            Show(md, ours, cmark);
        }
    }
    std::printf("%ld of %ld documents differ (%ld left out)\n", differ, count, skipped);
    return differ ? 1 : 0;
}
