// Keystroke latency of the code editor on large documents: typing,
// deleting, caret moves and selection keys on a pretty-printed JSON text
// (GEARLOFT_BENCH_MB, default 50) and on one 10 MB line with brackets (plain
// text), each key followed by a repaint. Reports the worst and the mean
// latency; GEARLOFT_BENCH_VERBOSE prints the worst per key, and
// GEARLOFT_BENCH_REPEAT repeats the script within an iteration.
#include "editor/core/CodeEditors.h"
#include "editor/control/Editor.h"
#include "editor/text/UndoManager.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>

using namespace SyntaxArea;

namespace {

qint64 SizeBytes()
{
    // The result is compared with QString::size(), so one "MB" here means 1048576 UTF-16 units:
    // with the variable unset the target is 50 * 1048576 = 52428800 units. A value that is not a
    // number parses as 0 and leaves only the frame of the document.
    const QByteArray mb = qgetenv("GEARLOFT_BENCH_MB");
    return (mb.isEmpty() ? 50 : mb.toLongLong()) * 1024 * 1024;
}

// The size is checked between objects, so the text runs over the target by at most one object and
// the tail. Each object ends with a comma, and the closing null gives the last comma an element to
// precede, which keeps the JSON valid.
QString PrettyJson(qint64 bytes)
{
    QString s;
    s.reserve(bytes + 100);
    s += QStringLiteral("[\n");
    for (qint64 i = 0; s.size() < bytes; ++i)
        s += QStringLiteral("  {\n    \"id\": %1,\n    \"list\": [1, 2, 3]\n  },\n").arg(i);
    s += QStringLiteral("  null\n]");
    return s;
}

// No newline is ever added, so the editor gets a single line. The array in each object puts
// brackets all along it.
QString OneLine(qint64 bytes)
{
    QString s;
    s.reserve(bytes + 100);
    s += QLatin1Char('[');
    for (qint64 i = 0; s.size() < bytes; ++i)
        s += QStringLiteral("{\"id\":%1,\"v\":[1,2]},").arg(i);
    s += QStringLiteral("null]");
    return s;
}

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    // 0 means the key code is sent. Otherwise this character is sent, and the key code only serves
    // the verbose output.
    char text;
};

// Keys pressed at the caret; text keys type a character.
const Key kScript[] = {
    {Qt::Key_Right, Qt::NoModifier, 0},    {Qt::Key_Left, Qt::NoModifier, 0},
    {Qt::Key_Down, Qt::NoModifier, 0},     {Qt::Key_Up, Qt::NoModifier, 0},
    {Qt::Key_Right, Qt::ControlModifier, 0}, {Qt::Key_Left, Qt::ControlModifier, 0},
    {Qt::Key_Right, Qt::ShiftModifier, 0}, {Qt::Key_Left, Qt::ShiftModifier, 0},
    {Qt::Key_End, Qt::NoModifier, 0},      {Qt::Key_Home, Qt::NoModifier, 0},
    {Qt::Key_A, Qt::NoModifier, 'a'},      {Qt::Key_ParenLeft, Qt::NoModifier, '('},
    {Qt::Key_BracketRight, Qt::NoModifier, ']'}, {Qt::Key_Backspace, Qt::NoModifier, 0},
    {Qt::Key_Backspace, Qt::NoModifier, 0}, {Qt::Key_Delete, Qt::NoModifier, 0},
    {Qt::Key_Return, Qt::NoModifier, 0},   {Qt::Key_Backspace, Qt::NoModifier, 0},
    {Qt::Key_PageDown, Qt::NoModifier, 0}, {Qt::Key_PageUp, Qt::NoModifier, 0},
    {Qt::Key_End, Qt::ControlModifier, 0}, {Qt::Key_Home, Qt::ControlModifier, 0},
};

// One editor serves all iterations of a run, so the edits of one pass are still in the text when
// the next pass starts.
void RunScript(benchmark::State& state, const QString& text, double caretFraction, const QString& language)
{
    Editor e;
    e.resize(1000, 700);
    e.SetUndoManager(std::make_shared<UndoCore::UndoManager>());
    CodeEditors::Setup(&e, language, QStringLiteral("Consolas"), 12, true, true);
    e.show();
    QElapsedTimer load;
    load.start();
    e.SetText(text);
    // Only SetText is counted here; the first paint comes after the reading.
    state.counters["load_ms"] = double(load.nsecsElapsed()) / 1e6;
    QApplication::processEvents();
    e.viewport()->repaint();
    double worst = 0, total = 0;
    qint64 keys = 0;
    const bool verbose = qEnvironmentVariableIsSet("GEARLOFT_BENCH_VERBOSE");
    std::vector<double> perKey(std::size(kScript), 0.0);
    std::vector<double> perKeyTotal(std::size(kScript), 0.0);
    // An unset or non-numeric variable reads as 0, which is raised to one pass.
    const int repeat = std::max(1, qEnvironmentVariableIntValue("GEARLOFT_BENCH_REPEAT"));
    for (auto _ : state) {
      for (int r = 0; r < repeat; ++r) {
        // The offset follows the current length, since earlier passes have edited the text. This
        // jump and its paint stay out of the per-key figures but do count in the iteration time.
        e.ChangeSelection(qint64(double(e.TextLength()) * caretFraction), 0);
        e.viewport()->repaint();
        for (size_t i = 0; i < std::size(kScript); ++i) {
            const Key& k = kScript[i];
            QElapsedTimer t;
            t.start();
            if (k.text)
                QTest::keyClick(&e, k.text, k.mods);
            else
                QTest::keyClick(&e, k.key, k.mods);
            // repaint() paints before it returns, while update() would only queue the paint and
            // leave it outside the timer.
            e.viewport()->repaint();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            worst = std::max(worst, ms);
            perKey[i] = std::max(perKey[i], ms);
            perKeyTotal[i] += ms;
            total += ms;
            ++keys;
        }
      }
    }
    // The mean divides by the number of passes, which is keys / 22 for the 22 script entries:
    // after 3 passes keys is 66, and the total is multiplied by 22 / 66.
    if (verbose)
        for (size_t i = 0; i < perKey.size(); ++i)
            fprintf(stderr, "key %zu (%d mods %d): worst %.2f ms, mean %.2f ms\n", i, int(kScript[i].key),
                    int(kScript[i].mods), perKey[i], keys ? perKeyTotal[i] * double(std::size(kScript)) / double(keys) : 0.0);
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = keys ? total / double(keys) : 0.0;
}

void BM_KeysPrettyJson(benchmark::State& state)
{
    static const QString text = PrettyJson(SizeBytes());
    RunScript(state, text, 0.5, QStringLiteral("json"));
}

void BM_KeysOneLine10MB(benchmark::State& state)
{
    static const QString text = OneLine(10 * 1024 * 1024);
    // Plain text: this measures the editor's own work on the line (caret
    // moves, bracket matching, edits), not the highlighter's.
    RunScript(state, text, double(state.range(0)) / 100.0, QStringLiteral("text"));
}

} // namespace

BENCHMARK(BM_KeysPrettyJson)->Unit(benchmark::kMillisecond)->Iterations(3);
// The argument is the caret position in percent: near the start, in the middle and near the end of
// the line.
BENCHMARK(BM_KeysOneLine10MB)->Arg(1)->Arg(50)->Arg(99)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // Qt picks the platform plugin when QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
