// Highlighting speed: one screen after a change, every line of a large
// JSON and C text, and the background highlighter over a whole document.
// Settling: what highlighted lines keep, with and without line objects.
#include "editor/syntax/LineHighlighter.h"
#include "../common/ProcStatus.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>

using namespace SyntaxArea;

namespace {

// Stands in for the editor widget: the text lives in a real GapBuffer and LineManager, while
// caret, selection and the editing calls are fixed values or empty bodies. Benchmarks that edit
// therefore work on Buffer and Lines directly.
class BenchEditor : public IEditor {
public:
    BenchEditor()
    {
        // StyleForToken ends its search on this entry, so it has to be in the table for an unknown
        // name to get a style at all.
        mStyles.SetValue(QStringLiteral("*default"), std::make_shared<TokenStyle>());
        for (const char* name : {"string", "number", "keyword", "comment", "directive", "escape", "identifier"})
            mStyles.SetValue(QString::fromLatin1(name), std::make_shared<TokenStyle>(0xFF336699, false, false, false,
                                                                                   0xFF000000, false));
        // Buffer comes first because the LineManager is built on it and shares it.
        Buffer = std::make_shared<GapBuffer>();
        Lines = std::make_shared<LineManager>(Buffer, 4);
    }
    qint64 CaretPos() const override { return 0; }
    void SetCaretPos(qint64) override {}
    bool EnableDefinitionExtensions() const override { return true; }
    void SetEnableDefinitionExtensions(bool) override {}
    bool EnableLineFolding() const override { return false; }
    void SetEnableLineFolding(bool) override {}
    bool IndentVisually() const override { return true; }
    void SetIndentVisually(bool) override {}
    void Insert(qint64, const Text&) override {}
    void InvalidateLine(qint64) override {}
    qint64 MaxVisibleLines() const override { return 60; }
    // Hands out a plain pointer; this object keeps the ownership, so the pointer is good only
    // while the editor lives.
    LineManager* PrivateLines() override { return Lines.get(); }
    void PrivateRemove(qint64, qint64, bool) override {}
    void PrivateReplace(qint64, qint64, const Text&, const ReplaceOptions&) override {}
    std::shared_ptr<HighlightDefinition> RaiseRequestDefinitionExtension(const QString&) override { return nullptr; }
    void RedrawCaret() override {}
    qint64 SelectionStart() const override { return 0; }
    void SetSelectionStart(qint64) override {}
    // Looks up the first name, then the second, then the default. With "lineComment" and "comment"
    // the first is not in the table, so the style of "comment" is returned.
    std::shared_ptr<TokenStyle> StyleForToken(const QString& a, const QString& b) override
    {
        if (auto s = mStyles.Lookup(a))
            return s;
        if (auto s = mStyles.Lookup(b))
            return s;
        return mStyles.Lookup(QStringLiteral("*default"));
    }
    Color TextColor() const override { return 0xFF000000; }
    void SetTextColor(Color) override {}
    qint64 TextLength() const override { return Buffer->Length(); }
    DataRange VisibleLineRange() const override { return DataRange(0, 60); }
    void SetVisibleLineRange(const DataRange&) override {}

    std::shared_ptr<GapBuffer> Buffer;
    std::shared_ptr<LineManager> Lines;
    // The benchmarks pass its address to the LineHighlighter, so the editor is declared before the
    // highlighter and is destroyed after it.
    ModifiedLineRangeManager Changed;

private:
    TokenStyleTable mStyles;
};

// A string ends at a quote without a backslash before it, or at the end of the line, so an
// unclosed string does not run into the next one. A block opens on a line that ends in a bracket
// and closes on a line that starts with one: "  {" opens, "  }," closes, and the "nested" line of
// JsonLines does neither.
const char* const kJsonDefinition = R"TOML(
name = "JSON"
engineVersion = "2.0.0"
[contexts]
caseSensitive = true
[contexts.string]
start = '"'
end = '(?<!\\)"|$'
[contexts.string.escape]
regex = '\\(?:["\\/bfnrt]|u[0-9a-fA-F]{4})'
[contexts.number]
regex = '-?\b\d+(?:\.\d+)?(?:[eE][+-]?\d+)?\b'
[contexts.keyword]
keywords = ["true", "false", "null"]
[blocks.object]
start = '[\{\[]\s*$'
end = '^\s*[\}\]]'
indent = 1
)TOML";

// The block comment has no end-of-line alternative, unlike the string, so it stays open over lines
// and exercises the context handed from line to line. The function symbol must start in the first
// column: "static int function_7(" captures function_7, while the indented printf call does not
// match.
const char* const kCDefinition = R"TOML(
name = "C"
engineVersion = "2.0.0"
[contexts]
caseSensitive = true
[contexts.comment]
start = '/\*'
end = '\*/'
[contexts.comment.todo]
regex = 'TODO|FIXME'
[contexts.lineComment]
regex = '//.*$'
fallback = 'comment'
[contexts.directive]
regex = '^\s*#\s*\w+'
[contexts.string]
start = '"'
end = '(?<!\\)"|$'
[contexts.string.escape]
regex = '\\.'
[contexts.number]
regex = '\b(?:0x[0-9a-fA-F]+|\d+(?:\.\d+)?)[uUlLfF]*\b'
[contexts.keyword]
keywords = ["if", "else", "for", "while", "return", "int", "char", "void", "struct", "static", "const", "unsigned", "sizeof", "switch", "case", "break"]
[contexts.identifier]
regex = '\b[A-Za-z_]\w*\b'
[symbols.function]
regex = '^\w[\w\s\*]*\s(\w+)\s*\('
)TOML";

// Adds whole records of seven lines until the count is reached, then the closing bracket, so the
// result can be longer than asked. For 2000 it is 1 + 286 * 7 + 1 = 2004 lines.
QStringList JsonLines(int count)
{
    QStringList lines{QStringLiteral("[")};
    int i = 0;
    while (lines.size() < count) {
        lines << QStringLiteral("  {")
              << QStringLiteral("    \"id\": %1,").arg(i)
              << QStringLiteral("    \"name\": \"item \\\"%1\\\" caf\u00E9\",").arg(i)
              << QStringLiteral("    \"price\": %1.25e2,").arg(i % 997)
              << QStringLiteral("    \"tags\": [\"a\", \"b\", null, true, false],")
              << QStringLiteral("    \"nested\": {\"x\": -1.5, \"y\": \"\\u00e9\\n\"}")
              << QStringLiteral("  },");
        ++i;
    }
    lines << QStringLiteral("]");
    return lines;
}

// Adds whole groups of eight lines, so a count that is a multiple of eight is met exactly: 100,000
// takes 12,500 groups. The second and third line of a group share one comment, which leaves a
// context open between them.
QStringList CLines(int count)
{
    QStringList lines;
    int i = 0;
    while (lines.size() < count) {
        lines << QStringLiteral("#include <stdio.h>")
              << QStringLiteral("/* A block comment that spans")
              << QStringLiteral("   two lines. TODO: tidy */")
              << QStringLiteral("static int function_%1(const char *text, unsigned n) {").arg(i)
              << QStringLiteral("    if (n > 0x%1u) return sizeof(struct item); // fast path").arg(i, 0, 16)
              << QStringLiteral("    printf(\"value %d\\n\", n * %1);").arg(i)
              << QStringLiteral("    return 0;")
              << QStringLiteral("}");
        ++i;
    }
    return lines;
}

std::shared_ptr<HighlightDefinition> Definition(BenchEditor& editor, const char* doc)
{
    // The definition is created with a pointer to the editor, so callers declare the editor first
    // and let it outlive the definition.
    auto def = HighlightDefinition::Create(&editor);
    def->LoadFromTOML(QString::fromUtf8(doc));
    return def;
}

void HighlightAll(benchmark::State& state, const char* doc, const QStringList& lines)
{
    BenchEditor editor;
    auto def = Definition(editor, doc);
    std::vector<QString> texts;
    // The line texts, each with its delimiter, are built before the timed loop so that string
    // building is not measured.
    for (const QString& l : lines)
        texts.push_back(l + QLatin1Char('\r'));
    for (auto _ : state) {
        // Every pass starts with no open context. Within a pass the context returned for one line
        // is the input of the next, so the lines must go through in order.
        HighlightContextPtr open;
        for (const QString& t : texts) {
            // New lists for each line, so their allocation is part of the measured time.
            SegmentList segs;
            PlaceholderList phs;
            open = def->Highlight(t, segs, phs, open);
            benchmark::DoNotOptimize(segs.data());
        }
    }
    // Counts lines, which makes items_per_second lines per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}

void BM_HighlightJsonLines(benchmark::State& state)
{
    HighlightAll(state, kJsonDefinition, JsonLines(100'000));
}
BENCHMARK(BM_HighlightJsonLines)->Unit(benchmark::kMillisecond);

void BM_HighlightCLines(benchmark::State& state)
{
    HighlightAll(state, kCDefinition, CLines(100'000));
}
BENCHMARK(BM_HighlightCLines)->Unit(benchmark::kMillisecond);

// One screen (60 lines) through the line model, as after an edit.
void BM_VisibleScreenJson(benchmark::State& state)
{
    BenchEditor editor;
    auto def = Definition(editor, kJsonDefinition);
    editor.Buffer->SetText(ToText(JsonLines(2000).join(QLatin1Char('\r'))));
    // The line table is set from the buffer's length, so the buffer must hold the new text first.
    editor.Lines->SetText(editor.Buffer->Length());
    auto h = LineHighlighter::Create(&editor, def, &editor.Changed, editor.Buffer, editor.Lines);
    for (auto _ : state) {
        // Sixty lines from the middle of the 2004 that JsonLines returns; the item count below
        // uses the same 60.
        for (qint64 i = 1000; i < 1060; ++i)
            h->HighlightLine(i);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 60);
}
BENCHMARK(BM_VisibleScreenJson)->Unit(benchmark::kMicrosecond);

// One JSON line of state.range(0) characters (minified JSON), highlighted
// directly: the cost per character should not grow with the line.
QString OneJsonLine(qint64 length)
{
    QString s = QStringLiteral("[");
    // Both %1 markers in the record take the same number, as arg replaces every occurrence of the
    // lowest marker.
    for (qint64 i = 0; s.size() < length; ++i)
        s += QStringLiteral("{\"id\":%1,\"name\":\"item %1\",\"v\":[1,2.5,true]},").arg(i);
    // Cuts to the exact length, which may fall inside a record or a string.
    s.truncate(length);
    return s;
}

void BM_HighlightOneLongJsonLine(benchmark::State& state)
{
    BenchEditor editor;
    auto def = Definition(editor, kJsonDefinition);
    // Converted once, outside the loop, so only the highlighting is timed.
    const Text text = ToText(OneJsonLine(state.range(0)) + QLatin1Char('\r'));
    for (auto _ : state) {
        SegmentList segs;
        PlaceholderList phs;
        benchmark::DoNotOptimize(def->Highlight(text, segs, phs, nullptr));
    }
    // Items are characters here, not lines, so the rates for 4096 and 65536 can be compared
    // directly; equal rates mean a linear cost.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HighlightOneLongJsonLine)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// Keystrokes into a 10 MB single-line JSON while the background thread
// highlights it again after every key: the time to get the line lock and
// make the edit, as the editor does.
void BM_KeystrokeWhileHighlighting10MBLine(benchmark::State& state)
{
    BenchEditor editor;
    auto def = Definition(editor, kJsonDefinition);
    editor.Buffer->SetText(ToText(OneJsonLine(10 * 1024 * 1024)));
    editor.Lines->SetText(editor.Buffer->Length());
    auto h = LineHighlighter::Create(&editor, def, &editor.Changed, editor.Buffer, editor.Lines);
    // Gives the background thread the line before the first key, so that the first edit can
    // already meet a running pass.
    editor.Changed.AddRange(0, 1);
    h->Start();
    qint64 n = 0;
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            // Buffer, line table and changed range are updated under one lock, so a thread that
            // takes the same lock sees them agree. The scope ends before Start, so the lock is not
            // held while the highlighter is started again.
            LinesLock guard(*editor.Lines);
            const Text a(U"a");
            editor.Buffer->Replace(1000 + n, 0, a);
            editor.Lines->Replace(1000 + n, 0, a, true);
            editor.Changed.AddRange(0, 1);
        }
        h->Start();
        // The span covers the wait for the lock, the edit and the Start call. Nanoseconds divided
        // by 1e6 give milliseconds, and the maximum shows a single slow key that the average would
        // hide.
        worst = std::max(worst, double(t.nsecsElapsed()) / 1e6);
        ++n;
        // The pause is left out of the benchmark's time but gives the highlighter time to work on
        // the line before the next key.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // typing pace
        state.ResumeTiming();
    }
    h->Stop();
    state.counters["worst_ms"] = worst;
    // Delivers what is still queued while the editor and highlighter exist, rather than leaving it
    // for a later benchmark.
    while (MessageCentre::DeliverNextQueuedMessage()) {
    }
}
// Real time is needed because waiting for a lock uses hardly any CPU time on this thread.
BENCHMARK(BM_KeystrokeWhileHighlighting10MBLine)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The background thread over a whole document (lines/s in items_per_second).
void BackgroundWhole(benchmark::State& state, const char* doc, const QStringList& lines)
{
    BenchEditor editor;
    auto def = Definition(editor, doc);
    editor.Buffer->SetText(ToText(lines.join(QLatin1Char('\r'))));
    editor.Lines->SetText(editor.Buffer->Length());
    auto h = LineHighlighter::Create(&editor, def, &editor.Changed, editor.Buffer, editor.Lines);
    for (auto _ : state) {
        editor.Changed.AddRange(0, editor.Lines->Count());
        h->Start();
        // An empty changed range is not enough to end the wait; the highlighter must also report
        // that it is idle. The poll interval can add a little to each pass, which is small against
        // a pass over 200,000 lines.
        while (!editor.Changed.IsEmpty() || h->IsBusy())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    h->Stop();
    state.SetItemsProcessed(int64_t(state.iterations()) * editor.Lines->Count());
    while (MessageCentre::DeliverNextQueuedMessage()) {
    }
}

void BM_BackgroundJson(benchmark::State& state)
{
    BackgroundWhole(state, kJsonDefinition, JsonLines(int(state.range(0))));
}
// Measured in real time, since the work is done on another thread while this one mostly sleeps.
BENCHMARK(BM_BackgroundJson)->Arg(200'000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BackgroundC(benchmark::State& state)
{
    BackgroundWhole(state, kCDefinition, CLines(int(state.range(0))));
}
BENCHMARK(BM_BackgroundC)->Arg(200'000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the lines of a pretty JSON keep once highlighted (context, block
// state, dropped runs) while each has its line object, and once the table
// let the objects go (ReleaseLines, 16 K lines a slice as the editor's
// settle steps): RSS growth per line over the loaded table, the time per
// released line and the worst slice.
void BM_SettleJsonLines(benchmark::State& state)
{
    // For 1,000,000 requested lines JsonLines returns 1,000,001, which makes 61 full slices and a
    // last one of 577 lines.
    constexpr qint64 kSlice = 16384;
    for (auto _ : state) {
        BenchEditor editor;
        auto def = Definition(editor, kJsonDefinition);
        editor.Buffer->SetText(ToText(JsonLines(int(state.range(0))).join(QLatin1Char('\r'))));
        editor.Lines->SetText(editor.Buffer->Length());
        LinesLock lock(*editor.Lines);
        const qint64 count = editor.Lines->Count();
        // Returns freed heap memory to the system before each reading. Without it, temporaries
        // from loading or highlighting would be counted as memory the lines keep.
        malloc_trim(0);
        const double loaded = double(StatusKb("VmRSS:"));
        HighlightContextPtr previous;
        QString blockState;
        // Context and block state both pass from one line to the next, so the lines are handled in
        // order from the first.
        for (qint64 i = 0; i < count; ++i) {
            TextLinePtr line = editor.Lines->GetLine(i);
            previous = line->Highlight(def.get(), *editor.Buffer, previous, 0);
            // Block state from the text after the indentation, as the editor does.
            Text text = editor.Buffer->GetText(line->Offset(), line->Length() - line->DelimiterLength);
            // On a blank or empty line the search finds nothing and returns the largest size
            // value; the minimum limits that to the text's length, so the whole text is erased.
            text.erase(0, std::min(text.find_first_not_of(U" \t"), text.size()));
            line->UpdateIndentationState(def.get(), blockState, TextView(text));
            blockState = line->IndentationStateOut();
            line->DropRuns();
        }
        malloc_trim(0);
        const double highlighted = double(StatusKb("VmRSS:"));
        double worst = 0, total = 0;
        for (qint64 first = 0; first < count; first += kSlice) {
            QElapsedTimer t;
            t.start();
            editor.Lines->ReleaseLines(first, first + kSlice);
            const double ms = double(t.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            total += ms;
        }
        malloc_trim(0);
        const double settled = double(StatusKb("VmRSS:"));
        // StatusKb reports kilobytes, hence the factor 1024. Both memory counters subtract the
        // same loaded value: a growth of 100,000 kB over 1,000,001 lines gives about 102 bytes a
        // line.
        state.counters["objects_bytes_per_line"] = (highlighted - loaded) * 1024.0 / double(count);
        state.counters["settled_bytes_per_line"] = (settled - loaded) * 1024.0 / double(count);
        // The total is in milliseconds, so 1e6 turns it into nanoseconds: 50 ms over a million
        // lines is about 50 ns each.
        state.counters["release_ns_per_line"] = total * 1e6 / double(count);
        state.counters["worst_slice_ms"] = worst;
        // Read after the last slice, so it counts the line objects that remain once the release is
        // done.
        state.counters["made_lines"] = double(editor.Lines->MadeLineCount());
        state.counters["line_states"] = double(editor.Lines->LineStates().Count());
    }
}
BENCHMARK(BM_SettleJsonLines)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The application object keeps a reference to argc, which therefore has to live as long as it
    // does; both last until main returns.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
