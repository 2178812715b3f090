// Block phase of the Markdown parser: a large mixed document and hostile inputs at two
// sizes (the larger is 10x the smaller; the time should grow about 10x).
#include "markdown/MKParser.h"
#include <benchmark/benchmark.h>
#include <QString>
#ifdef GEARLOFT_HAVE_CMARK
#include <cmark.h>
#endif

using namespace DozevazaDed;

namespace {

QString MixedDocument(int copies)
{
    // One sample of each common block kind. It ends in a blank line, so the next copy starts a new
    // block and does not continue the last one. The [ref] definition recurs in every copy, which
    // also exercises duplicate labels.
    const QString part = QStringLiteral(
        "# Project title\n\n"
        "Some *introductory* text with `code` and a [link](http://example.com \"title\").\n"
        "A second line of the same paragraph.\n\n"
        "> A quote\n> over two lines\nwith a lazy one.\n\n"
        "- item one\n- item two\n  continued\n\n  second paragraph\n- item three\n\n"
        "1. first\n2. second\n   - nested\n   - nested too\n\n"
        "```cpp\nint main() {\n    return 0;\n}\n```\n\n"
        "    indented code\n    more code\n\n"
        "| Name | Value |\n| :--- | ---: |\n| a | 1 |\n| b | 2 |\n\n"
        "<div class=\"note\">\nraw html\n</div>\n\n"
        "[ref]: http://example.com/ref 'Reference'\n\n"
        "Setext heading\n--------------\n\n***\n\n");
    QString out;
    out.reserve(part.size() * copies);
    for (int i = 0; i < copies; ++i) out += part;
    return out;
}

// Shared timing loop for the parser rows. One parser object is reused for all iterations, and each
// result is released inside the loop, so the time includes destroying the tree.
void ParseBlocksOnly(benchmark::State& state, const QString& source)
{
    MKParser parser;
    parser.RunInlinePhase = false;
    for (auto _ : state) {
        auto doc = parser.ParseSource(source);
        benchmark::DoNotOptimize(doc.get());
    }
    // A QString holds two bytes per UTF-16 unit, so the rate is in UTF-16 bytes, about twice the
    // UTF-8 size for this ASCII text.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * source.size() * 2);
}

void BM_BlockMixed(benchmark::State& state)
{
    ParseBlocksOnly(state, MixedDocument(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_BlockMixed)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

#ifdef GEARLOFT_HAVE_CMARK
void BM_CmarkMixed(benchmark::State& state)
{
    // Converted before the loop, as cmark reads UTF-8. cmark_parse_document also parses inlines,
    // so this row covers more work than the block-only rows.
    const QByteArray utf8 = MixedDocument(static_cast<int>(state.range(0))).toUtf8();
    for (auto _ : state) {
        cmark_node* doc = cmark_parse_document(utf8.constData(), static_cast<size_t>(utf8.size()), CMARK_OPT_DEFAULT);
        benchmark::DoNotOptimize(doc);
        // The caller owns the returned tree. Without this call each iteration would leak a whole
        // document.
        cmark_node_free(doc);
    }
}
BENCHMARK(BM_CmarkMixed)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
#endif

QString Repeat(const QString& s, qint64 n)
{
    QString out;
    out.reserve(s.size() * n);
    for (qint64 i = 0; i < n; ++i) out += s;
    return out;
}

void BM_DeepQuotes(benchmark::State& state)
{
    // The first line opens n nested quotes. The second has no marker, so it is a lazy continuation
    // of the paragraph at the deepest level.
    ParseBlocksOnly(state, Repeat(QStringLiteral(">"), state.range(0)) + QStringLiteral(" a\nb\n"));
}
BENCHMARK(BM_DeepQuotes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DeepLists(benchmark::State& state)
{
    // Each "- " opens a list inside the item before it, so a single line nests n lists deep.
    ParseBlocksOnly(state, Repeat(QStringLiteral("- "), state.range(0)) + QStringLiteral("x\n"));
}
BENCHMARK(BM_DeepLists)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NestedListLines(benchmark::State& state)
{
    // each line opens one level more, with the indentation that needs
    QString s;
    const qint64 n = state.range(0);
    // Line i is indented 2i spaces, the content column of the item above it, and so nests one
    // deeper. The lines total n x n + 3n characters: 90,900 for 300 and 903,448 for 949, hence the
    // odd second argument.
    for (qint64 i = 0; i < n; ++i) s += QString(static_cast<qsizetype>(2 * i), u' ') + QStringLiteral("- x\n");
    ParseBlocksOnly(state, s);
}
BENCHMARK(BM_NestedListLines)->Arg(300)->Arg(949)->Unit(benchmark::kMillisecond);   // ~10x characters

void BM_ManyDefinitions(benchmark::State& state)
{
    QString s;
    // A single arg call replaces both %1 markers, so i = 7 gives [label7]: /url7 'title'. All
    // labels differ, so the table of definitions keeps growing.
    for (qint64 i = 0; i < state.range(0); ++i) s += QStringLiteral("[label%1]: /url%1 'title'\n").arg(i);
    ParseBlocksOnly(state, s);
}
BENCHMARK(BM_ManyDefinitions)->Arg(10000)->Arg(30000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_WideTable(benchmark::State& state)
{
    const qint64 n = state.range(0);
    const QString header = Repeat(QStringLiteral("a|"), n);
    const QString delimiter = Repeat(QStringLiteral("-|"), n);
    // The text grows linearly, about 6n characters, but it describes n columns and n rows of one
    // bar each. Filling short rows out to the header's width would cost n x n cells: 900 million
    // at n = 30,000.
    ParseBlocksOnly(state, header + QLatin1Char('\n') + delimiter + QLatin1Char('\n') + Repeat(QStringLiteral("|\n"), n));
}
BENCHMARK(BM_WideTable)->Arg(3000)->Arg(30000)->Unit(benchmark::kMillisecond);

void BM_LongParagraph(benchmark::State& state)
{
    // No blank line separates the lines, so they all join one paragraph.
    ParseBlocksOnly(state, Repeat(QStringLiteral("word word word word word word word\n"), state.range(0)));
}
BENCHMARK(BM_LongParagraph)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ThematicBreakLookalikes(benchmark::State& state)
{
    // The line looks like a thematic break until its final asterisk, which does not match the
    // dashes. A check that scanned to the end again at every nesting level would take quadratic
    // time.
    ParseBlocksOnly(state, Repeat(QStringLiteral("- "), state.range(0)) + QStringLiteral("*\n"));
}
BENCHMARK(BM_ThematicBreakLookalikes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UnclosedTitles(benchmark::State& state)
{
    // A title opened on one line can close only at the quote ending the next, so it has to span a
    // line break.
    ParseBlocksOnly(state, Repeat(QStringLiteral("[a]: /u '\n"), state.range(0)));
}
BENCHMARK(BM_UnclosedTitles)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
