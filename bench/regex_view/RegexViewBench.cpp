// The RegExp Tester's window while it searches and shows a result with two
// million matches: test text "ab cd\n" x 500,000, pattern \w, so the
// replacement result has 1,000,000 units in 500,000 lines and the test text
// is coloured in 500,000 blocks. Measured: the longest gap between 5 ms ticks
// of the UI thread's loop from the pattern's change until the matches, the
// result and the colours are all shown (and the same while the test text
// itself is put in). For comparison, one plain setPlainText of the result in
// an area of the same kind.
//
// BM_EditDropsTheResult: a 50 M unit test text (50,000 lines of 999 `w`)
// with its result shown, then one character typed at its start. Measured:
// the UI thread's time for the edit itself (the old result and the colours
// on screen go there), and the longest gap until the old colours are off
// every block and the new result is shown. Variants: 0 one match over the
// whole text (every block coloured; its list is the whole text, so the
// search is held after the edit and only the colours are timed); 1 `w` ->
// `v` (500 listed matches, a 50 M unit replaced text to empty).
// Run: build/bench/regex_view/regex_view_bench (offscreen unless
// QT_QPA_PLATFORM is set, e.g. xcb under Xvfb).
#include "common/Memory.h"
#include "toolkit/BackgroundRunner.h"
#include "tools/text/ui/InputPause.h"
#include "tools/text/ui/RegExpUI.h"
#include "tools/text/ui/TextArea.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <malloc.h>

namespace {

struct Gap {
    qint64 longest = 0;
    int over50 = 0; // gaps of 50 ms or more
    int over100 = 0;
    qint64 total = 0;
    bool done = false;
};

// Runs the loop with a 5 ms tick from act() until ready() holds; the longest
// time between ticks is the longest the window could not answer.
Gap Watch(const std::function<void()>& act, const std::function<bool()>& ready)
{
    Gap gap;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 held = clock.elapsed() - last;
        gap.longest = qMax(gap.longest, held);
        gap.over50 += held >= 50 ? 1 : 0;
        gap.over100 += held >= 100 ? 1 : 0;
        last = clock.elapsed();
        if (ready()) {
            gap.done = true;
            loop.quit();
        }
    });
    QTimer::singleShot(0, [&] {
        last = clock.elapsed();
        tick.start();
        act();
    });
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    gap.longest = qMax(gap.longest, clock.elapsed() - last);
    gap.total = clock.elapsed();
    return gap;
}

bool Shown(RegExpUI* view, quint64 after)
{
    return view->Runner()->Generation() > after && !view->Runner()->IsBusy() && !view->ResultArea()->Loading()
           && !view->MatchesArea()->Loading() && !view->TestArea()->Loading() && !view->Highlighter()->Pending();
}

void BM_ShowTwoMillionMatches(benchmark::State& state)
{
    const QString text = QStringLiteral("ab cd\n").repeated(500000);
    for (auto _ : state) {
        RegExpUI view;
        view.resize(744, 716);
        view.show();
        view.Open();
        view.ArrangeControls();
        QApplication::processEvents();

        quint64 before = view.Runner()->Generation();
        const Gap input = Watch([&] { view.ReceiveText(text); },
                                [&] { return !view.TestArea()->Loading() && !view.Runner()->IsBusy(); });

        before = view.Runner()->Generation();
        const Gap run = Watch([&] { view.PatternField()->setText(QStringLiteral("\\w")); },
                              [&] { return Shown(&view, before); });

        state.SetIterationTime(double(run.total) / 1000.0);
        state.counters["longest_gap_ms"] = double(run.longest);
        state.counters["gaps_over_50ms"] = run.over50;
        state.counters["gaps_over_100ms"] = run.over100;
        state.counters["shown_ms"] = double(run.total);
        state.counters["shown"] = run.done ? 1 : 0;
        state.counters["input_longest_gap_ms"] = double(input.longest);
        state.counters["result_units"] = double(view.ResultArea()->Text().size());
        state.counters["status_ok"] = view.StatusLabel()->text() == QStringLiteral("500 matches. (Showing the first 500.)");

        // What showing the result used to be: one setPlainText.
        const QString replaced = view.ResultArea()->Text();
        QPlainTextEdit plain;
        plain.setFont(view.ResultArea()->font());
        plain.resize(view.ResultArea()->size());
        plain.show();
        QApplication::processEvents();
        QElapsedTimer once;
        once.start();
        plain.setPlainText(replaced);
        state.counters["plain_settext_ms"] = double(once.elapsed());
    }
}
BENCHMARK(BM_ShowTwoMillionMatches)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EditDropsTheResult(benchmark::State& state)
{
    const QString text = (QString(999, QLatin1Char('w')) + QLatin1Char('\n')).repeated(50000);
    const bool everyBlock = state.range(0) == 0;
    for (auto _ : state) {
        RegExpUI view;
        view.resize(744, 716);
        view.show();
        view.Open();
        view.ArrangeControls();
        QApplication::processEvents();
        if (everyBlock)
            view.DotAllCheck()->setChecked(true);
        else
            view.ReplaceField()->setText(QStringLiteral("v"));
        quint64 before = view.Runner()->Generation();
        Watch([&] { view.ReceiveText(text); }, [&] { return !view.TestArea()->Loading() && !view.Runner()->IsBusy(); });
        before = view.Runner()->Generation();
        const Gap found = Watch(
            [&] { view.PatternField()->setText(everyBlock ? QStringLiteral(".+") : QStringLiteral("w")); },
            [&] { return Shown(&view, before); });

        bool shownSignal = false;
        QObject::connect(&view, &RegExpUI::Shown, [&] { shownSignal = true; });
        auto shownAfterEdit = [&] {
            return shownSignal && !view.ResultArea()->Loading() && !view.MatchesArea()->Loading()
                   && !view.Highlighter()->Pending();
        };
        qint64 editMs = 0;
        bool searching = false;
        // The edit, until the old colours are off every block.
        const Gap uncolour = Watch(
            [&] {
                QElapsedTimer edit;
                edit.start();
                QTextCursor cursor(view.TestArea()->document());
                cursor.insertText(QStringLiteral("x"));
                editMs = edit.elapsed();
                // One match's list is the whole text, 50 M units going in
                // for seconds: the search is held to time the colours alone.
                if (everyBlock)
                    view.Pause()->Stop();
                searching = view.StatusLabel()->text() == RegExpUI::SearchingText()
                            && view.MatchesArea()->document()->isEmpty() && view.ResultArea()->document()->isEmpty();
            },
            [&] { return !view.Highlighter()->Pending(); });
        // Then until the new result is all shown.
        const Gap after = everyBlock ? Gap{} : Watch([] {}, shownAfterEdit);
        state.SetIterationTime(double(uncolour.total + after.total) / 1000.0);
        // Showing the result before the edit, for reference.
        state.counters["first_shown_ms"] = double(found.total);
        state.counters["first_longest_gap_ms"] = double(found.longest);
        state.counters["edit_ms"] = double(editMs);
        state.counters["dropped_at_edit"] = searching ? 1 : 0;
        state.counters["uncoloured_ms"] = double(uncolour.total);
        state.counters["uncolour_longest_gap_ms"] = double(uncolour.longest);
        state.counters["longest_gap_ms"] = double(std::max(uncolour.longest, after.longest));
        state.counters["gaps_over_50ms"] = uncolour.over50 + after.over50;
        state.counters["shown_ms"] = double(uncolour.total + after.total);
        state.counters["shown"] = after.done || everyBlock ? 1 : 0;
        state.counters["result_units"] = double(view.ResultArea()->Text().size());
        state.counters["status_ok"] = view.StatusLabel()->text()
                                      == (everyBlock ? RegExpUI::SearchingText()
                                                     : QStringLiteral("500 matches. (Showing the first 500.)"));
    }
}
BENCHMARK(BM_EditDropsTheResult)->Arg(0)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The allocator settings the program starts with.
    Gearloft::TuneAllocator();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
