#pragma once
// The background thread that re-highlights an editor's changed lines: the
// lines on screen first, then the rest from the top, carrying a context
// left open at a line's end (a block comment, a string) on to the lines
// below until it closes.
#include "editor/syntax/HighlightDefinition.h"
#include "editor/text/IEditor.h"
#include "editor/text/LineManager.h"
#include "editor/text/Selections.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace SyntaxArea {

class LineHighlighter : public std::enable_shared_from_this<LineHighlighter> {
public:
    // Message kinds (info entry 1); type and sender are the highlighter.
    enum MessageKind : qint64 {
        AllDone = 0,       // info 2: the run; queued, delivered on the main thread
        LineDone = 1,      // info 2: the line; sent at once on the highlighting thread
        ScreenLinesDone = 2, // sent at once on the highlighting thread
    };

    // The editor, its set of changed lines and its line table must outlive
    // the highlighter's thread: the editor calls Stop() (or drops the
    // highlighter) before it lets go of them.
    static std::shared_ptr<LineHighlighter> Create(IEditor* owner, std::shared_ptr<HighlightDefinition> definition,
                                                   ModifiedLineRangeManager* changedLines,
                                                   std::shared_ptr<GapBuffer> buffer,
                                                   const std::shared_ptr<LineManager>& lines);
    LineHighlighter(IEditor* owner, std::shared_ptr<HighlightDefinition> definition,
                    ModifiedLineRangeManager* changedLines, std::shared_ptr<GapBuffer> buffer,
                    const std::shared_ptr<LineManager>& lines);
    // Stops and joins the thread.
    ~LineHighlighter();
    LineHighlighter(const LineHighlighter&) = delete;
    LineHighlighter& operator=(const LineHighlighter&) = delete;

    std::shared_ptr<HighlightDefinition> Definition() const;
    void SetDefinition(std::shared_ptr<HighlightDefinition> definition);

    // Starts the thread when it is not running and wakes it for new work.
    // Call after adding lines to the changed set. Each call asks for a new
    // run (see RequestedRun).
    void Start();
    // Asks the thread to stop and waits for it. Safe while the caller
    // holds the line table's lock: the thread never waits for that lock
    // once a stop is requested.
    void Stop();
    // True from Start until Stop (also while idle, waiting for work).
    bool IsRunning() const;
    // True while a run is busy with lines.
    bool IsBusy() const { return mBusy.load(); }
    // Runs are numbered from 1. Every Start() asks for a new run, and so does
    // the thread when it picks up lines added without one; a pass takes the
    // number of the latest run asked for when it begins, and its AllDone
    // carries that number. An AllDone whose run is lower than RequestedRun()
    // is stale: more work was asked for after its pass began.
    quint64 RequestedRun() const { return mRequestedRun.load(); }

    // Highlights one line and carries its open context on; any thread,
    // under the line table's lock (taken here).
    void HighlightLine(qint64 line);

    // Gives a line whose runs were dropped its runs back (the line at index;
    // a negative index looks it up by offset). Any thread; takes the line
    // table's lock. False when the line kept its runs.
    // Lines given their runs back are remembered: once 2 x kRecreatedLines
    // are, the older half drops its runs again where far from the screen.
    bool EnsureRuns(TextLine& line, qint64 index = -1);

    // The editor, or null once it is gone (which also asks the thread to stop).
    IEditor* Owner() const;

    // Nominal priority; the thread runs at the platform's normal priority.
    static constexpr int Priority = 10;
    // One HighlightLine re-colours at most this many following lines (and
    // looks at most at kWalkVisits) before it leaves the rest to the thread.
    static constexpr qint64 kWalkLines = 256;
    static constexpr qint64 kWalkVisits = 65536;
    // Lines more than this many screens above or below the visible range
    // keep only their state after highlighting; their runs are dropped.
    static constexpr qint64 kRunScreens = 2;
    static constexpr size_t kRecreatedLines = 2048;

private:
    class TryLock;
    void ThreadMain();
    void Wake();
    void Run(quint64 run);
    bool ProcessVisibleLines(LineManager& lines);
    bool ProcessDirtyLines(LineManager& lines);
    void LineHighlighted(qint64 line);
    // After the line's state is stored: lets its runs go when it is far
    // from the screen.
    void DropRunsIfFar(IEditor& owner, TextLine& line, qint64 index);
    void TrimRecreatedLines(LineManager& lines);
    void DoneWithScreenLines();
    void HighlightingDone(quint64 run);
    bool StopRequested() const { return mStopRequested.load(); }
    bool OnWorker() const;

    std::shared_ptr<GapBuffer> mBuffer;
    ModifiedLineRangeManager* mChangedLines;
    std::shared_ptr<HighlightDefinition> mDefinition;
    mutable std::mutex mDefinitionMutex;
    std::weak_ptr<LineManager> mLines;
    EditorRef mOwner;

    std::thread mThread;
    bool mThreadActive = false;
    mutable std::mutex mMutex;
    std::condition_variable mWakeCondition;
    bool mWake = false;
    mutable std::atomic<bool> mStopRequested{false};
    std::atomic<bool> mBusy{false};
    std::atomic<quint64> mRequestedRun{0}; // written under mMutex
    std::vector<std::weak_ptr<TextLine>> mRecreated; // under the line table's lock
};

using LineHighlighterPtr = std::shared_ptr<LineHighlighter>;

} // namespace SyntaxArea
