// Opening a large JSON document in the code editor: time to the first
// paint, the repaint of one screen and memory, for a pretty-printed text of
// about 2M lines and for one huge line, with QPlainTextEdit::setPlainText on
// the pretty text for comparison. GEARLOFT_BENCH_MB sets the size (50).
// Also: loading the embedded definitions and themes for forty editors, and
// setting up forty editors over all languages.
#include "ui/Appearance.h"
#include "editor/core/CodeEditors.h"
#include "editor/core/EditorCore.h"
#include "editor/core/EmbeddedDefinitions.h"
#include "editor/core/EmbeddedThemes.h"
#include "../common/ProcStatus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QThread>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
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

// Forty editors set up as the tool views do, over the nine languages and
// plain text, each with a little text: the cost of definitions and themes.
void BM_SetupFortyEditors(benchmark::State& state)
{
    static const char* const kLanguages[] = {"json", "markdown", "html", "javascript", "xml",
                                             "php",  "java",     "c",    "sql",        "text"};
    const QString sample = QStringLiteral("{\n  \"name\": \"value\",\n  \"list\": [1, 2, 3]\n}\n");
    for (auto _ : state) {
        const qint64 before = StatusKb("VmRSS:");
        QElapsedTimer t;
        t.start();
        std::vector<std::unique_ptr<EditorCore>> editors;
        for (int i = 0; i < 40; ++i) {
            auto editor = std::make_unique<EditorCore>();
            CodeEditors::Setup(editor.get(), QString::fromLatin1(kLanguages[i % 10]), QStringLiteral("Consolas"),
                               12.0f, i % 2 == 0, true);
            editor->SetText(sample);
            editors.push_back(std::move(editor));
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.counters["rss_mb"] = double(StatusKb("VmRSS:") - before) / 1024.0;
        for (auto& editor : editors)
            editor->StopHighlighter();
    }
}

// One theme for forty editors: arg 0 parses the document each time, arg 1
// takes the shared theme.
void BM_FortyThemes(benchmark::State& state)
{
    const bool shared = state.range(0) != 0;
    for (auto _ : state)
        for (int i = 0; i < 40; ++i) {
            if (shared)
                benchmark::DoNotOptimize(EmbeddedThemes::Theme(i % 2 == 0));
            else
                benchmark::DoNotOptimize(EditorTheme::FromTOML(EmbeddedThemes::Document(i % 2 == 0)));
        }
}

// The definitions alone, forty times over the nine languages: arg 0 parses
// each document again, arg 1 loads from the shared parsed documents.
void BM_LoadFortyDefinitions(benchmark::State& state)
{
    const bool shared = state.range(0) != 0;
    const QStringList keys = EmbeddedDefinitions::Keys();
    EditorCore editor;
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i) {
            const QString& key = keys[i % keys.size()];
            auto definition = HighlightDefinition::Create(&editor);
            if (shared)
                definition->LoadDocument(*EmbeddedDefinitions::Parsed(key));
            else
                definition->LoadFromTOML(EmbeddedDefinitions::Document(key));
            benchmark::DoNotOptimize(definition);
        }
    }
}

} // namespace

BENCHMARK(BM_LoadFortyDefinitions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FortyThemes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupFortyEditors)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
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
