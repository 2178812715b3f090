// Load and keystroke costs of the editor text model on a 50 MB, 1M-line
// text, with QPlainTextEdit::setPlainText on the same text for comparison.
#include "editor/text/LineManager.h"
#include "../common/ProcStatus.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <string>

using namespace SyntaxArea;

namespace {

constexpr int kLines = 1000000;

const QString& BigText()
{
    static const QString text = [] {
        QString s;
        s.reserve(52 * kLines);
        for (int i = 0; i < kLines; ++i) {
            // Pretty-printed JSON-like lines of about 50 characters.
            s += QStringLiteral("    \"key_%1\": \"value text %2 of the line\",\n")
                     .arg(i, 7, 10, QLatin1Char('0'))
                     .arg(i % 9973, 4, 10, QLatin1Char('0'));
        }
        return s;
    }();
    return text;
}

void ResetPeak()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

struct LoadedModel {
    std::shared_ptr<GapBuffer> Buffer = std::make_shared<GapBuffer>();
    std::shared_ptr<LineManager> Lines = std::make_shared<LineManager>(Buffer, 4);
    void Load(const QString& text)
    {
        LinesLock guard(*Lines);
        Buffer->SetText(QStringView(text));
        Lines->SetText(Buffer->Length());
    }
    void Type(qint64 offset, const Text& t)
    {
        LinesLock guard(*Lines);
        Buffer->Replace(offset, 0, t);
        Lines->Replace(offset, 0, t, true);
    }
    void Erase(qint64 offset, qint64 n)
    {
        LinesLock guard(*Lines);
        if (Buffer->Remove(offset, n))
            Lines->Remove(offset, n);
    }
};

LoadedModel& Shared()
{
    static LoadedModel* m = [] {
        auto* model = new LoadedModel;
        model->Load(BigText());
        return model;
    }();
    return *m;
}

void BM_ModelSetText(benchmark::State& state)
{
    const QString& text = BigText();
    qint64 rssModel = 0, peak = 0, cells = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<LoadedModel>();
        const qint64 before = StatusKb("VmRSS:");
        ResetPeak();
        state.ResumeTiming();
        model->Load(text);
        state.PauseTiming();
        // Freed memory stays with the allocator: only the first load
        // measures what a model costs.
        if (rssModel == 0) {
            rssModel = (StatusKb("VmRSS:") - before) * 1024;
            peak = (StatusKb("VmHWM:") - before) * 1024;
        }
        cells = model->Buffer->CellBytes();
        benchmark::DoNotOptimize(model->Lines->Count());
        model.reset();
        state.ResumeTiming();
    }
    const double chars = static_cast<double>(CodePointCount(text));
    state.counters["chars"] = chars;
    state.counters["lines"] = kLines + 1;
    state.counters["model_MB"] = rssModel / 1e6;
    state.counters["peak_extra_MB"] = peak / 1e6;
    state.counters["bytes_per_char"] = rssModel / chars;
    state.counters["cell_bytes_per_char"] = cells / chars;
    state.counters["bytes_per_line_beyond_cells"] = (rssModel - double(cells)) / (kLines + 1);
    state.counters["sizeof_TextLine"] = sizeof(TextLine);
}
BENCHMARK(BM_ModelSetText)->Unit(benchmark::kMillisecond)->Iterations(3);

// Steady typing at one place (the gap is already there after the first).
void Keystroke(benchmark::State& state, double where)
{
    LoadedModel& m = Shared();
    const qint64 line = static_cast<qint64>(where * (m.Lines->Count() - 2));
    const qint64 at = m.Lines->LineOffset(line) + 8;
    const Text ch(U"x");
    m.Type(at, ch); // place the gap
    qint64 n = 0;
    for (auto _ : state) {
        m.Type(at + n, ch);
        ++n;
    }
    m.Erase(at, n + 1);
}
void BM_KeystrokeStart(benchmark::State& s) { Keystroke(s, 0.0); }
void BM_KeystrokeMiddle(benchmark::State& s) { Keystroke(s, 0.5); }
void BM_KeystrokeEnd(benchmark::State& s) { Keystroke(s, 1.0); }
BENCHMARK(BM_KeystrokeStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeMiddle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeEnd)->Unit(benchmark::kMicrosecond);

// Backspace at one place.
void BM_BackspaceMiddle(benchmark::State& state)
{
    LoadedModel& m = Shared();
    const qint64 at = m.Lines->LineOffset(m.Lines->Count() / 2) + 30;
    qint64 n = 0;
    for (auto _ : state) {
        m.Erase(at - n, 1);
        ++n;
        if (n == 20) {
            state.PauseTiming();
            m.Type(at - n, Text(20, U'y'));
            n = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BackspaceMiddle)->Unit(benchmark::kMicrosecond);

// Enter (a line split) at the start: the line table grows by one line.
void BM_EnterStart(benchmark::State& state)
{
    LoadedModel& m = Shared();
    const qint64 at = m.Lines->LineOffset(1) + 5;
    for (auto _ : state)
        m.Type(at, Text(U"\n"));
    m.Erase(at, static_cast<qint64>(state.iterations()));
}
BENCHMARK(BM_EnterStart)->Unit(benchmark::kMicrosecond);

// Typing and backspace on the longest line (the longest line shrinks on
// every second key), each followed by the row query a repaint makes.
void BM_TypeAndBackspaceOnLongestLine(benchmark::State& state)
{
    LoadedModel& m = Shared();
    const qint64 at = m.Lines->LineOffset(m.Lines->Count() / 2) + 12;
    bool type = true;
    for (auto _ : state) {
        if (type)
            m.Type(at, Text(U"x"));
        else
            m.Erase(at, 1);
        type = !type;
        LinesLock guard(*m.Lines);
        benchmark::DoNotOptimize(m.Lines->InvisibleLines());
        benchmark::DoNotOptimize(m.Lines->LongestLineIdx());
    }
    if (!type)
        m.Erase(at, 1);
}
BENCHMARK(BM_TypeAndBackspaceOnLongestLine)->Unit(benchmark::kMicrosecond);

// Enter then Backspace in the middle (the line count changes on every key),
// each followed by the row query a repaint makes.
void BM_EnterAndJoinMiddle(benchmark::State& state)
{
    LoadedModel& m = Shared();
    const qint64 at = m.Lines->LineOffset(m.Lines->Count() / 2) + 20;
    bool split = true;
    for (auto _ : state) {
        if (split)
            m.Type(at, Text(U"\n"));
        else
            m.Erase(at, 1);
        split = !split;
        LinesLock guard(*m.Lines);
        benchmark::DoNotOptimize(m.Lines->InvisibleLines());
        benchmark::DoNotOptimize(m.Lines->GetNumberOfVisibleLinesUpToLine(m.Lines->Count() / 2));
    }
    if (!split)
        m.Erase(at, 1);
}
BENCHMARK(BM_EnterAndJoinMiddle)->Unit(benchmark::kMicrosecond);

// Delete a word then type a character, again and again: the gap widens by
// the removal and is used again by the typing.
void BM_DeleteWordThenType(benchmark::State& state)
{
    LoadedModel& m = Shared();
    const qint64 at = m.Lines->LineOffset(m.Lines->Count() / 3) + 10;
    for (auto _ : state) {
        m.Type(at, Text(U"word "));
        m.Erase(at, 5);
        m.Type(at, Text(U"y"));
        m.Erase(at, 1);
    }
}
BENCHMARK(BM_DeleteWordThenType)->Unit(benchmark::kMicrosecond);

// The first keystroke after loading (moves the gap from the middle).
void FirstKeystroke(benchmark::State& state, double where)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<LoadedModel>();
        model->Load(BigText());
        const qint64 line = static_cast<qint64>(where * (model->Lines->Count() - 2));
        const qint64 at = model->Lines->LineOffset(line) + 8;
        state.ResumeTiming();
        model->Type(at, Text(U"x"));
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
}
void BM_FirstKeystrokeStart(benchmark::State& s) { FirstKeystroke(s, 0.0); }
void BM_FirstKeystrokeMiddle(benchmark::State& s) { FirstKeystroke(s, 0.5); }
void BM_FirstKeystrokeEnd(benchmark::State& s) { FirstKeystroke(s, 1.0); }
BENCHMARK(BM_FirstKeystrokeStart)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FirstKeystrokeMiddle)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FirstKeystrokeEnd)->Unit(benchmark::kMillisecond)->Iterations(2);

// Worst case: every keystroke far from the previous one (the gap travels
// across the whole text).
void BM_KeystrokeAlternatingEnds(benchmark::State& state)
{
    LoadedModel& m = Shared();
    bool front = true;
    for (auto _ : state) {
        const qint64 at = front ? 3 : m.Buffer->Length() - 3;
        m.Type(at, Text(U"q"));
        front = !front;
    }
}
BENCHMARK(BM_KeystrokeAlternatingEnds)->Unit(benchmark::kMillisecond)->Iterations(20);

void PlainTextEdit(benchmark::State& state, bool shown)
{
    const QString& text = BigText();
    for (auto _ : state) {
        state.PauseTiming();
        auto edit = std::make_unique<QPlainTextEdit>();
        if (shown) {
            edit->resize(800, 600);
            edit->show();
            QApplication::processEvents();
        }
        const qint64 before = StatusKb("VmRSS:");
        state.ResumeTiming();
        edit->setPlainText(text);
        if (shown)
            QApplication::processEvents(); // layout and paint of the first page
        state.PauseTiming();
        state.counters["widget_MB"] = (StatusKb("VmRSS:") - before) * 1024 / 1e6;
        edit.reset();
        state.ResumeTiming();
    }
}
void BM_QPlainTextEditSetPlainText(benchmark::State& s) { PlainTextEdit(s, false); }
void BM_QPlainTextEditSetPlainTextShown(benchmark::State& s) { PlainTextEdit(s, true); }
BENCHMARK(BM_QPlainTextEditSetPlainText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QPlainTextEditSetPlainTextShown)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
