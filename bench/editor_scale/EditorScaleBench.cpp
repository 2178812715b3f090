// The code editor at scale, side by side with QPlainTextEdit in the same run:
// a generated pretty-printed JSON of varied records (GEARLOFT_BENCH_MB,
// default 66) and one 10 MB JSON line (GEARLOFT_BENCH_ONELINE_MB).
//
// - Open_*: open + first paint and RSS growth per character (also for
//   generated C++ source and multi-language prose, GEARLOFT_BENCH_OTHER_MB,
//   default 30). Each side runs
//   in a child process of its own (this program with --child=side,input),
//   so the figures of one side never include the other's heap.
// - Keys_*: typed keys (insert + repaint) at seven places of the text, each
//   place reached by a jump; median, worst, and worst first key after a jump.
//   The keys start right after the first paint, while the highlighter still
//   works through the rest of the text.
//   Keys_*_AfterPause: the same, but between the jump and the first key the
//   event loop runs until the editor's idle work for the jump is done, as
//   when a user clicks somewhere and then starts typing.
// - Open_Editor_* also waits for the highlighter to finish (at most 5 min)
//   and for far lines to settle, and reports the RSS growth then
//   (settled_bytes_per_char), what it added per line since the first paint
//   (settle_bytes_per_line), the line objects left and the shared states.
#include "ui/Appearance.h"
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include "editor/text/UndoManager.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <QThread>
#include <algorithm>
#include <numeric>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace SyntaxArea;

namespace {

// The generators compare the result with QString::size(), so a "MB" is 1048576 UTF-16 units and
// takes twice that many bytes in a QString. A fallback of 30 gives 31457280 units.
qint64 EnvMb(const char* name, qint64 fallback)
{
    const QByteArray v = qgetenv(name);
    return (v.isEmpty() ? fallback : v.toLongLong()) * 1024 * 1024;
}

// Small deterministic generator (xorshift).
struct Rng {
    // The fixed seed gives each generator the same sequence in every process, so both sides of a
    // comparison open identical text. The state must not be 0, because xorshift would then return
    // 0 forever.
    quint64 s = 0x9E3779B97F4A7C15ull;
    quint32 Next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return quint32(s >> 11);
    }
    // The result lies in 0 to n - 1; n must be positive, as it is the divisor.
    int Below(int n) { return int(Next() % quint32(n)); }
};

// Record pastes these between quotes without escaping them, so each entry must already be valid
// inside a JSON string. That is why quotes and backslashes carry their own JSON escapes here. A
// bare quote in a new entry would end the string early.
const QString kWords[] = {
    QStringLiteral("alpha"), QStringLiteral("Zoë"), QStringLiteral("Kraków"), QStringLiteral("naïve café"),
    QStringLiteral("日本語テキスト"), QStringLiteral("Ελληνικά"), QStringLiteral("quote \\\"inner\\\" here"),
    QStringLiteral("C:\\\\temp\\\\file.txt"), QStringLiteral("tab\\tand\\nnewline"), QStringLiteral("\\u00e9t\\u00e9"),
    QStringLiteral("emoji 🚀 ok"), QStringLiteral("Straße"), QStringLiteral("plain words in a longer sentence"),
    QStringLiteral("https://example.org/a?b=c&d=e"), QStringLiteral("Ünïcödé"), QStringLiteral("x"),
};

QString Word(Rng& r) { return kWords[r.Below(int(std::size(kWords)))]; }

// Picks one of four shapes with equal weight: a small integer, a negative number with two decimals
// (12345 becomes -123.45), an exponent form or a large integer. In the exponent form, draws of 3,
// 141 and 5 give 3.141e-5, since the exponent is the draw minus 10.
QString Number(Rng& r)
{
    switch (r.Below(4)) {
    case 0: return QString::number(r.Below(100000));
    case 1: return QString::number(-double(r.Below(100000)) / 100.0, 'f', 2);
    case 2: return QStringLiteral("%1.%2e%3").arg(r.Below(10)).arg(r.Below(1000)).arg(r.Below(20) - 10);
    default: return QString::number(r.Below(2000000000));
    }
}

// One record; `nl` and `ind` give the pretty layout (empty for one line).
void Record(QString& s, Rng& r, qint64 id, bool pretty)
{
    const QString nl = pretty ? QStringLiteral("\n") : QString();
    auto in = [&](int depth) { return pretty ? QString(depth * 2, QLatin1Char(' ')) : QString(); };
    const QString sep = pretty ? QStringLiteral(": ") : QStringLiteral(":");
    s += in(1) + QLatin1Char('{') + nl;
    s += in(2) + QStringLiteral("\"id\"") + sep + QString::number(id) + QLatin1Char(',') + nl;
    s += in(2) + QStringLiteral("\"name\"") + sep + QLatin1Char('"') + Word(r) + QStringLiteral("\",") + nl;
    s += in(2) + QStringLiteral("\"score\"") + sep + Number(r) + QLatin1Char(',') + nl;
    s += in(2) + QStringLiteral("\"active\"") + sep + (r.Below(2) ? QStringLiteral("true") : QStringLiteral("false")) +
         QLatin1Char(',') + nl;
    // Zero to three tags. With none, the brackets close on the same line as [], so the line break
    // and the indent before the closing bracket are left out too.
    const int tags = r.Below(4);
    s += in(2) + QStringLiteral("\"tags\"") + sep + QLatin1Char('[') + (tags ? nl : QString());
    for (int t = 0; t < tags; ++t)
        s += in(3) + QLatin1Char('"') + Word(r) + QLatin1Char('"') + (t + 1 < tags ? QStringLiteral(",") : QString()) +
             nl;
    s += (tags ? in(2) : QString()) + QStringLiteral("],") + nl;
    // One record in three gets the nested object, which takes the pretty layout down to depth 4
    // and varies the number of lines per record.
    if (r.Below(3) == 0) {
        s += in(2) + QStringLiteral("\"address\"") + sep + QLatin1Char('{') + nl;
        s += in(3) + QStringLiteral("\"street\"") + sep + QLatin1Char('"') + Word(r) + QStringLiteral("\",") + nl;
        s += in(3) + QStringLiteral("\"geo\"") + sep + QLatin1Char('[') + nl;
        s += in(4) + Number(r) + QLatin1Char(',') + nl + in(4) + Number(r) + nl;
        s += in(3) + QLatin1Char(']') + nl;
        s += in(2) + QStringLiteral("},") + nl;
    }
    s += in(2) + QStringLiteral("\"note\"") + sep + (r.Below(4) ? QStringLiteral("null") : QLatin1Char('"') + Word(r) + QLatin1Char('"')) + nl;
    // No comma or line break follows the brace; MakeJson adds both between records.
    s += in(1) + QLatin1Char('}');
}

// Records are appended whole until the target is reached, so the text ends slightly above it, and
// the extra 1000 units reserved are there for that overrun. Without the pretty layout no line
// break is written at all, and the document is a single line.
QString MakeJson(qint64 chars, bool pretty)
{
    QString s;
    s.reserve(chars + 1000);
    Rng r;
    s += QLatin1Char('[');
    if (pretty)
        s += QLatin1Char('\n');
    for (qint64 id = 0; s.size() < chars; ++id) {
        Record(s, r, id, pretty);
        s += QLatin1Char(',');
        if (pretty)
            s += QLatin1Char('\n');
    }
    // The last record also has a comma after it, and JSON allows none before a closing bracket, so
    // null fills that place.
    s += pretty ? QStringLiteral("  null\n]\n") : QStringLiteral("null]");
    return s;
}

// C++-like source: functions, comments, string literals (a few non-ASCII).
QString MakeSource(qint64 chars)
{
    // The draws below use the literal 6 as the size of both this array and the strings array.
    // Change them together, or an entry is never used or the index runs past the end.
    const QString names[] = {QStringLiteral("count"), QStringLiteral("buffer"), QStringLiteral("offset"),
                             QStringLiteral("length"), QStringLiteral("item"), QStringLiteral("result")};
    const QString strings[] = {QStringLiteral("\"ready\""), QStringLiteral("\"Grüße aus Köln\""),
                               QStringLiteral("\"%1 of %2\""), QStringLiteral("\"→ next\""),
                               QStringLiteral("\"ok\""), QStringLiteral("\"naïve\"")};
    QString s;
    s.reserve(chars + 1000);
    Rng r;
    for (qint64 f = 0; s.size() < chars; ++f) {
        s += QStringLiteral("// Computes the %1 of the %2 (see below).\n").arg(names[r.Below(6)], names[r.Below(6)]);
        s += QStringLiteral("static int Compute%1(const std::vector<int>& %2, int %3)\n{\n").arg(f).arg(names[r.Below(6)],
                                                                                                   names[r.Below(6)]);
        // 3 to 14 body lines, each indented by 4, 8 or 12 spaces. Indent and statement are drawn
        // independently, so the braces in a body need not pair up.
        const int lines = 3 + r.Below(12);
        for (int k = 0; k < lines; ++k) {
            const int depth = 1 + r.Below(3);
            s += QString(depth * 4, QLatin1Char(' '));
            switch (r.Below(5)) {
            case 0: s += QStringLiteral("if (%1 > %2) {\n").arg(names[r.Below(6)]).arg(r.Below(1000)); break;
            case 1: s += QStringLiteral("%1 += %2[%3];\n").arg(names[r.Below(6)], names[r.Below(6)]).arg(r.Below(64)); break;
            // The two-argument form of arg() replaces both markers in one pass. Chained calls
            // would also fill the %1 and %2 inside the "%1 of %2" literal, which is meant to stay
            // in the text as it is.
            case 2: s += QStringLiteral("Log(%1, %2);\n").arg(strings[r.Below(6)], names[r.Below(6)]); break;
            case 3: s += QStringLiteral("}\n"); break;
            default: s += QStringLiteral("return %1 * %2 + %3; // %4\n").arg(names[r.Below(6)], names[r.Below(6)]).arg(r.Below(99)).arg(f); break;
            }
        }
        s += QStringLiteral("}\n\n");
    }
    return s;
}

// Paragraphs of prose, one per line (long lines), in several languages.
QString MakeProse(qint64 chars)
{
    // The literal 8 in the draws below is the size of this array.
    const QString sentences[] = {
        QStringLiteral("The quick brown fox jumps over the lazy dog near the riverbank."),
        QStringLiteral("Der Bäcker öffnet früh, und die Straße riecht nach frischem Brot."),
        QStringLiteral("Le café était plein ; on parlait de l'été à venir et des vacances."),
        QStringLiteral("Он открыл окно, и в комнату ворвался холодный осенний ветер."),
        QStringLiteral("El niño miró la montaña y sonrió: mañana subiría hasta la cima."),
        QStringLiteral("“Quoted text,” she said — and then, after a pause, “well…”"),
        QStringLiteral("東京の朝は早く、駅はすでに人であふれていた。"),
        QStringLiteral("Numbers like 3.14159, 2,718 and 1e-9 appear in technical prose."),
    };
    QString s;
    s.reserve(chars + 1000);
    Rng r;
    while (s.size() < chars) {
        // Most paragraphs stay in one language.
        const int lang = r.Below(8);
        // 3 to 17 sentences go into one paragraph without a line break, which is what makes the
        // lines long.
        const int count = 3 + r.Below(15);
        for (int k = 0; k < count; ++k) {
            // A quarter of the sentences are drawn from all eight, and one in eight of those hits
            // the paragraph's own language again. So 1/4 * 7/8, about 22%, differ from it.
            s += sentences[r.Below(4) == 0 ? r.Below(8) : lang];
            s += QLatin1Char(' ');
        }
        s += QStringLiteral("\n\n");
    }
    return s;
}

// Builds a text on its first use and keeps it until the process ends, so the returned reference
// stays valid and a child process only pays for the input it opens. A name that matches none of
// the three tests gets the pretty JSON.
const QString& Input(const QString& name)
{
    static QString pretty, oneLine, source, prose;
    if (name == QLatin1String("source")) {
        if (source.isEmpty())
            source = MakeSource(EnvMb("GEARLOFT_BENCH_OTHER_MB", 30));
        return source;
    }
    if (name == QLatin1String("prose")) {
        if (prose.isEmpty())
            prose = MakeProse(EnvMb("GEARLOFT_BENCH_OTHER_MB", 30));
        return prose;
    }
    if (name == QLatin1String("oneline")) {
        if (oneLine.isEmpty())
            oneLine = MakeJson(EnvMb("GEARLOFT_BENCH_ONELINE_MB", 10), false);
        return oneLine;
    }
    if (pretty.isEmpty())
        pretty = MakeJson(EnvMb("GEARLOFT_BENCH_MB", 66), true);
    return pretty;
}

// Reads the current resident size, not the peak, so it can fall again after memory is given back.
// The line holds a label, padding, a number and a unit: substr(6) drops the label, and stoll skips
// the padding and stops at the unit. A value of 2048 kB gives 2097152 bytes. Without the file or
// the line the result is 0.
qint64 RssBytes()
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// Child process: open one input in one widget, print "seconds rss_growth
// chars lines [settled_rss_growth settle_seconds]".
int RunChild(const QString& side, const QString& input)
{
    // The text is built before any timer or memory reading, so neither its cost nor its memory
    // shows up in the figures.
    const QString& text = Input(input);
    const qint64 chars = text.size(); // UTF-16 units; the inputs hold few surrogate pairs
    // Gives pages freed while building the text back to the system. If they stayed resident, the
    // widget could reuse them and its growth would come out too small.
    malloc_trim(0);
    if (side == QLatin1String("plain")) {
        QPlainTextEdit edit;
        edit.resize(1000, 700);
        edit.show();
        // Handles the events of showing the empty window now, so that work does not fall into the
        // timed part.
        QApplication::processEvents();
        malloc_trim(0);
        const qint64 before = RssBytes();
        QElapsedTimer t;
        t.start();
        edit.setPlainText(text);
        edit.viewport()->repaint();
        const double secs = double(t.nsecsElapsed()) / 1e9;
        // Drops what loading allocated and freed again, so the growth covers what the widget still
        // holds.
        malloc_trim(0);
        // Four fields and no more: OpenSide takes the missing rest as the sign that nothing was
        // settled on this side.
        std::printf("%.6f %lld %lld %d\n", secs, (long long)(RssBytes() - before), (long long)chars,
                    edit.document()->blockCount());
        return 0;
    }
    Editor e;
    e.resize(1000, 700);
    e.SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    CodeEditors::Setup(&e, QStringLiteral("json"), QStringLiteral("Consolas"), 12, true, true);
    e.show();
    QApplication::processEvents();
    malloc_trim(0);
    // Taken after the empty editor is set up and shown, so the growth covers the document and not
    // the widget itself.
    const qint64 before = RssBytes();
    QElapsedTimer t;
    t.start();
    e.SetText(text);
    if (qEnvironmentVariableIsSet("GEARLOFT_BENCH_TRACE"))
        std::fprintf(stderr, "set text %.1f ms\n", double(t.nsecsElapsed()) / 1e6);
    e.viewport()->repaint();
    const double secs = double(t.nsecsElapsed()) / 1e9;
    malloc_trim(0);
    // Has to be read before the wait below, as the difference between this and the later reading
    // is what settling added.
    const qint64 grown = RssBytes() - before;
    // Let the background highlighter finish (bounded) and measure again.
    QElapsedTimer settle;
    settle.start();
    // GEARLOFT_BENCH_NO_SETTLE skips the wait (first-paint figures only).
    const qint64 settleLimit = qEnvironmentVariableIsSet("GEARLOFT_BENCH_NO_SETTLE") ? 0 : 300000;
    // Done means three things at once: no modified lines left, no busy highlighter task (a null
    // task counts as idle) and no pending settling. The events must be processed in each round,
    // since work queued for this thread would otherwise never run. The sleep leaves the processor
    // to the background work and makes the measured time coarse by about 20 ms.
    while (settle.elapsed() < settleLimit) {
        QApplication::processEvents();
        auto h = e.HighLighterTask(false);
        if (e.ModifiedLines().IsEmpty() && (!h || !h->IsBusy()) && !e.SettlePending())
            break;
        QThread::msleep(20);
    }
    const double settleSecs = double(settle.elapsed()) / 1000.0;
    malloc_trim(0);
    qint64 made = 0, states = 0;
    {
        LinesLock lock(*e.Lines());
        made = e.Lines()->MadeLineCount();
        states = e.Lines()->LineStates().Count();
    }
    // OpenSide reads these fields by position, so the order is a contract between parent and
    // child, and a new field belongs at the end. The second memory reading is taken here, after
    // the trim above.
    std::printf("%.6f %lld %lld %lld %lld %.3f %lld %lld\n", secs, (long long)grown, (long long)chars,
                (long long)e.LineCount(), (long long)(RssBytes() - before), settleSecs, (long long)made,
                (long long)states);
    // The highlighter can still be busy if the wait ran into its limit, so it is stopped before
    // the editor goes out of scope.
    e.StopHighlighter();
    return 0;
}

// Path of this executable, set in main before the benchmarks run, because OpenSide starts it again
// as the child.
QString gSelf;

// Starts this program as a child for one side and one input, then turns the line it prints into
// the iteration time and the counters.
void OpenSide(benchmark::State& state, const char* side, const char* input)
{
    for (auto _ : state) {
        QProcess p;
        p.start(gSelf, {QStringLiteral("--child=%1,%2").arg(QLatin1String(side), QLatin1String(input))});
        // -1 waits without a limit. The default of 30 seconds would give up on a child that is
        // still settling.
        p.waitForFinished(-1);
        const QStringList f = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A child that did not start or crashed early leaves fewer than the four fields both sides
        // print.
        if (f.size() < 4) {
            state.SkipWithError("child failed");
            return;
        }
        const double secs = f[0].toDouble();
        const double chars = f[2].toDouble();
        // Only the child's own open and paint time counts; process start, text generation and
        // settling stay out.
        state.SetIterationTime(secs);
        state.counters["rss_mb"] = f[1].toDouble() / 1048576.0;
        // A plain UTF-16 copy of the text costs 2.0 on this scale, so anything above that is
        // overhead of the widget.
        state.counters["bytes_per_char"] = f[1].toDouble() / chars;
        state.counters["lines"] = f[3].toDouble();
        // Only the editor side prints these fields. As an example of the per-line figure, growth
        // of 100,000,000 bytes at the first paint and 140,000,000 when settled, over 2,000,000
        // lines, gives 20 bytes a line. It turns negative if memory was given back meanwhile.
        if (f.size() >= 6) {
            state.counters["settled_bytes_per_char"] = f[4].toDouble() / chars;
            state.counters["highlight_s"] = f[5].toDouble();
            // What highlighting added per line after the first paint: line
            // objects, their state, the invalid-line list.
            state.counters["settle_bytes_per_line"] = (f[4].toDouble() - f[1].toDouble()) / f[3].toDouble();
        }
        if (f.size() >= 8) {
            state.counters["made_lines"] = f[6].toDouble();
            state.counters["line_states"] = f[7].toDouble();
        }
    }
}

void BM_Open_Editor_Pretty(benchmark::State& s) { OpenSide(s, "editor", "pretty"); }
void BM_Open_PlainTextEdit_Pretty(benchmark::State& s) { OpenSide(s, "plain", "pretty"); }
void BM_Open_Editor_OneLine(benchmark::State& s) { OpenSide(s, "editor", "oneline"); }
void BM_Open_PlainTextEdit_OneLine(benchmark::State& s) { OpenSide(s, "plain", "oneline"); }
void BM_Open_Editor_Source(benchmark::State& s) { OpenSide(s, "editor", "source"); }
void BM_Open_PlainTextEdit_Source(benchmark::State& s) { OpenSide(s, "plain", "source"); }
void BM_Open_Editor_Prose(benchmark::State& s) { OpenSide(s, "editor", "prose"); }
void BM_Open_PlainTextEdit_Prose(benchmark::State& s) { OpenSide(s, "plain", "prose"); }

// Takes a copy, so sorting leaves the caller's order alone. With an even count it returns the
// upper of the two middle values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Keys(benchmark::State& state, const char* input, bool pause)
{
    const QString& text = Input(QLatin1String(input));
    const bool verbose = qEnvironmentVariableIsSet("GEARLOFT_BENCH_VERBOSE");
    // Fractions of the text length, ordered so that each jump crosses at least 44% of the text
    // (0.31 to 0.75 is the shortest).
    const double places[] = {0.5, 0.02, 0.97, 0.31, 0.75, 0.12, 0.6};
    // Five keys at seven places make 35 keys per iteration. The '\b' is a marker for Backspace and
    // is sent as a key code below.
    const char typed[] = {'a', '"', '1', '\b', 'z'};
    for (auto _ : state) {
        Editor e;
        e.resize(1000, 700);
        e.SetUndoManager(std::make_shared<UndoCore::UndoManager>());
        CodeEditors::Setup(&e, QStringLiteral("json"), QStringLiteral("Consolas"), 12, true, true);
        e.show();
        QApplication::processEvents();
        e.SetText(text);
        e.viewport()->repaint();
        std::vector<double> all, first, jumps;
        for (double place : places) {
            QElapsedTimer t;
            t.start();
            // A jump: caret somewhere else, into view, one paint.
            const qint64 offset = qint64(double(e.TextLength()) * place);
            e.ChangeSelection(offset, 0);
            e.RevealOffset(offset);
            e.viewport()->repaint();
            jumps.push_back(double(t.nsecsElapsed()) / 1e6);
            // A user's pause between the click and the first key: the event
            // loop runs until the editor's idle work for the jump is done.
            for (int i = 0; pause && i < 100000 && e.GapPlacementPending(); ++i)
                QApplication::processEvents();
            for (size_t k = 0; k < std::size(typed); ++k) {
                // Restarted here so that neither the jump nor the pause counts towards the first
                // key. Without the pause no events are processed in between, and the key meets
                // whatever work the jump left queued.
                t.restart();
                if (typed[k] == '\b')
                    QTest::keyClick(&e, Qt::Key_Backspace);
                else
                    QTest::keyClick(&e, typed[k]);
                e.viewport()->repaint();
                const double ms = double(t.nsecsElapsed()) / 1e6;
                all.push_back(ms);
                if (k == 0)
                    first.push_back(ms);
                if (verbose)
                    std::fprintf(stderr, "place %.2f key %zu: %.2f ms\n", place, k, ms);
            }
            // Work queued by the keys runs here, outside all timings, before the next jump.
            QApplication::processEvents();
        }
        // The iteration time is the sum of the key latencies alone, converted from milliseconds:
        // 35 keys of 4 ms give 0.14 s. Loading, jumps and pauses are not part of it.
        state.SetIterationTime(std::accumulate(all.begin(), all.end(), 0.0) / 1000.0);
        state.counters["median_ms"] = Median(all);
        state.counters["worst_ms"] = *std::max_element(all.begin(), all.end());
        state.counters["worst_first_ms"] = *std::max_element(first.begin(), first.end());
        state.counters["worst_jump_ms"] = *std::max_element(jumps.begin(), jumps.end());
        state.counters["keys"] = double(all.size());
        // Each iteration has its own editor, so its highlighter is stopped before that editor is
        // destroyed.
        e.StopHighlighter();
    }
}

void BM_Keys_Editor_Pretty(benchmark::State& s) { Keys(s, "pretty", false); }
void BM_Keys_Editor_Pretty_AfterPause(benchmark::State& s) { Keys(s, "pretty", true); }
void BM_Keys_Editor_OneLine(benchmark::State& s) { Keys(s, "oneline", false); }
void BM_Keys_Editor_Prose_AfterPause(benchmark::State& s) { Keys(s, "prose", true); }

} // namespace

// UseManualTime makes the library take the value from SetIterationTime; without it the whole life
// of the child would be measured. One iteration means one child process per benchmark.
BENCHMARK(BM_Open_Editor_Pretty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_PlainTextEdit_Pretty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_Editor_OneLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_PlainTextEdit_OneLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_Editor_Source)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_PlainTextEdit_Source)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_Editor_Prose)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open_PlainTextEdit_Prose)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keys_Editor_Pretty)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keys_Editor_Pretty_AfterPause)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keys_Editor_OneLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Keys_Editor_Prose_AfterPause)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must precede QApplication, which loads the platform plugin. The offscreen plugin needs no
    // display, and child processes pass through here as well.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes before the child branch, so both sides of a comparison run with the same appearance.
    Appearance::ForceAppearance(1);
    // applicationFilePath() needs the application object, so this cannot move above it.
    gSelf = QCoreApplication::applicationFilePath();
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--child="))) {
            // The prefix is 8 characters long: "--child=plain,prose" leaves "plain" and "prose".
            // value() returns an empty string for a missing part, which RunChild treats as the
            // editor side and Input as the pretty JSON.
            const QStringList p = a.mid(8).split(QLatin1Char(','));
            // Returns before the benchmark library starts, so a child runs no benchmarks and its
            // standard output holds only the result line.
            return RunChild(p.value(0), p.value(1));
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
