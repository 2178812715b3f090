// Opening a large JSON document in the code editor: time to the first
// paint, the repaint of one screen and memory, for a pretty-printed text of
// about 2M lines and for one huge line, with QPlainTextEdit::setPlainText on
// the pretty text for comparison. GEARLOFT_BENCH_MB sets the size (50).
#include "ui/Appearance.h"
#include "editor/core/CodeEditors.h"
#include "editor/core/EditorCore.h"
#include "../common/ProcStatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QThread>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <fstream>
#include <vector>
#include <string>

using namespace SyntaxArea;

namespace {

qint64 SizeBytes()
{
    const QByteArray mb = qgetenv("GEARLOFT_BENCH_MB");
    return (mb.isEmpty() ? 50 : mb.toLongLong()) * 1024 * 1024;
}

// Pretty-printed JSON: an array of small objects, about 25 bytes a line.
const QString& PrettyJson()
{
    static const QString text = [] {
        QString s;
        const qint64 target = SizeBytes();
        s.reserve(target + 100);
        s += QStringLiteral("[\n");
        for (qint64 i = 0; s.size() < target; ++i)
            s += QStringLiteral("  {\n    \"id\": %1,\n    \"ok\": true\n  },\n").arg(i);
        s += QStringLiteral("  null\n]");
        return s;
    }();
    return text;
}

// The same kind of document on one line.
const QString& OneLineJson(qint64 bytes)
{
    static QString text;
    if (text.size() != bytes) {
        text.clear();
        text.reserve(bytes + 100);
        text += QLatin1Char('[');
        for (qint64 i = 0; text.size() < bytes; ++i)
            text += QStringLiteral("{\"id\":%1,\"ok\":true},").arg(i);
        text += QStringLiteral("null]");
    }
    return text;
}

double Paint(EditorCore& editor)
{
    QElapsedTimer t;
    t.start();
    editor.viewport()->repaint();
    return double(t.nsecsElapsed()) / 1e9;
}

void OpenAndPaint(benchmark::State& state, const QString& text)
{
    for (auto _ : state) {
        const qint64 before = StatusKb("VmRSS:");
        EditorCore editor;
        editor.resize(900, 700);
        CodeEditors::Setup(&editor, QStringLiteral("json"), QStringLiteral("Consolas"), 12.0f, true, true);
        editor.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        editor.SetText(text);
        editor.viewport()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.counters["rss_mb"] = double(StatusKb("VmRSS:") - before) / 1024.0;
        // Let the background highlighter finish (bounded), then measure repaints.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 120000) {
            QApplication::processEvents();
            auto h = editor.HighLighterTask(false);
            if (editor.ModifiedLines().IsEmpty() && (!h || !h->IsBusy()))
                break;
            QThread::msleep(10);
        }
        state.counters["highlight_s"] = double(idle.elapsed()) / 1000.0;
        // One screen again, everything invalid (a scroll or theme change).
        std::vector<double> times;
        for (int i = 0; i < 11; ++i) {
            editor.InvalidateAllLines();
            times.push_back(Paint(editor));
        }
        state.counters["first_repaint_ms"] = times.front() * 1000.0;
        std::sort(times.begin(), times.end());
        state.counters["repaint_ms"] = times[times.size() / 2] * 1000.0;
        // A caret blink: nothing invalid.
        state.counters["blink_ms"] = Paint(editor) * 1000.0;
        editor.ScrollToEnd();
        state.counters["end_ms"] = Paint(editor) * 1000.0;
        editor.StopHighlighter();
    }
}

void BM_PrettyFirstPaint(benchmark::State& state)
{
    OpenAndPaint(state, PrettyJson());
    state.counters["lines"] = double(PrettyJson().count(QLatin1Char('\n')) + 1);
}

void BM_OneLineFirstPaint(benchmark::State& state)
{
    const QByteArray kb = qgetenv("GEARLOFT_BENCH_ONELINE_KB");
    OpenAndPaint(state, OneLineJson((kb.isEmpty() ? state.range(0) * 1024 : kb.toLongLong()) * 1024));
}

void BM_PlainTextEditSetPlainText(benchmark::State& state)
{
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.resize(900, 700);
        edit.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        edit.setPlainText(PrettyJson());
        edit.viewport()->repaint();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

} // namespace

BENCHMARK(BM_PrettyFirstPaint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLineFirstPaint)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTextEditSetPlainText)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Appearance::ForceAppearance(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
