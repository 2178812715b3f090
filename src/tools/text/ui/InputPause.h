#pragma once
// When a text view runs its logic: at once after a change of a small input,
// after a pause in typing for a large one. Reading a large text area and
// starting a run on every key would make typing lag.
#include <QObject>
#include <QtGlobal>

#include <functional>

class KitView;
class QTimer;

class InputPause : public QObject {
    Q_OBJECT
public:
    static constexpr int DelayMs = 300;

    // threshold: sizes from here on wait for the pause (UTF-16 units).
    // view: its runner's run in progress is over an input that no longer
    // exists, so a change waiting for the pause cancels it; when the pause
    // ends its status line says "Working…" before the large text is read.
    InputPause(QObject* parent, qsizetype threshold, std::function<void()> run, KitView* view = nullptr);

    // The input changed; size is its length (QTextDocument::characterCount
    // is cheap). Runs now, or cancels the run in progress and restarts the
    // pause.
    void Changed(qsizetype size);
    // A run is starting anyway: the pending one is not needed.
    void Stop();
    // The pause ended: runs.
    void TimerFired();
    QTimer* Timer() const { return mTimer; }

private:
    qsizetype mThreshold;
    std::function<void()> mRun;
    KitView* mView;
    QTimer* mTimer;
};
