#include "editor/syntax/LineHighlighter.h"

#include <chrono>
#include <optional>
#include <thread>

namespace SyntaxArea {

// Takes the line table's lock, giving up when a stop is requested, so a
// Stop() from a thread that holds the lock cannot deadlock.
class LineHighlighter::TryLock {
public:
    TryLock(const LineManager& lines, const std::atomic<bool>& stop) : mMutex(&lines.LinesMutex())
    {
        int spins = 0;
        while (!mMutex->try_lock()) {
            if (stop.load()) {
                mMutex = nullptr;
                return;
            }
            if (++spins < 64)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    ~TryLock()
    {
        if (mMutex)
            mMutex->unlock();
    }
    TryLock(const TryLock&) = delete;
    TryLock& operator=(const TryLock&) = delete;
    bool Locked() const { return mMutex != nullptr; }

private:
    std::recursive_mutex* mMutex;
};

std::shared_ptr<LineHighlighter> LineHighlighter::Create(IEditor* owner, std::shared_ptr<HighlightDefinition> definition,
                                                         ModifiedLineRangeManager* changedLines,
                                                         std::shared_ptr<GapBuffer> buffer,
                                                         const std::shared_ptr<LineManager>& lines)
{
    return std::make_shared<LineHighlighter>(owner, std::move(definition), changedLines, std::move(buffer), lines);
}

LineHighlighter::LineHighlighter(IEditor* owner, std::shared_ptr<HighlightDefinition> definition,
                                 ModifiedLineRangeManager* changedLines, std::shared_ptr<GapBuffer> buffer,
                                 const std::shared_ptr<LineManager>& lines)
    : mBuffer(std::move(buffer)), mChangedLines(changedLines), mDefinition(std::move(definition)), mLines(lines)
{
    if (owner)
        mOwner = owner->WeakRef();
    if (!mBuffer && lines)
        mBuffer = lines->TextStorage();
}

LineHighlighter::~LineHighlighter()
{
    Stop();
}

std::shared_ptr<HighlightDefinition> LineHighlighter::Definition() const
{
    std::lock_guard<std::mutex> guard(mDefinitionMutex);
    return mDefinition;
}

void LineHighlighter::SetDefinition(std::shared_ptr<HighlightDefinition> definition)
{
    std::lock_guard<std::mutex> guard(mDefinitionMutex);
    mDefinition = std::move(definition);
}

IEditor* LineHighlighter::Owner() const
{
    IEditor* editor = IEditor::Resolve(mOwner);
    if (!editor)
        mStopRequested = true;
    return editor;
}

namespace {
// The highlighter whose thread is the current one.
thread_local const LineHighlighter* tCurrentHighlighter = nullptr;
} // namespace

bool LineHighlighter::OnWorker() const
{
    return tCurrentHighlighter == this;
}

void LineHighlighter::Start()
{
    std::lock_guard<std::mutex> guard(mMutex);
    mWake = true;
    ++mRequestedRun;
    if (!mThreadActive) {
        if (mThread.joinable())
            mThread.join(); // a thread that ended on its own (editor gone)
        mStopRequested = false;
        mThreadActive = true;
        mThread = std::thread([this] {
            tCurrentHighlighter = this;
            ThreadMain();
        });
    }
    mWakeCondition.notify_all();
}

void LineHighlighter::Stop()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(mMutex);
        if (!mThreadActive && !mThread.joinable())
            return;
        mStopRequested = true;
        mThreadActive = false;
        mWakeCondition.notify_all();
        thread = std::move(mThread);
    }
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach(); // stopped from inside the thread: it ends on its own
    else
        thread.join();
}

bool LineHighlighter::IsRunning() const
{
    std::lock_guard<std::mutex> guard(mMutex);
    return mThreadActive && !mStopRequested;
}

void LineHighlighter::ThreadMain()
{
    for (;;) {
        quint64 run = 0;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // Lines added without a Start() are picked up on the next tick.
            mWakeCondition.wait_for(lock, std::chrono::milliseconds(250), [this] {
                return mStopRequested.load() || mWake || (mChangedLines && !mChangedLines->IsEmpty());
            });
            if (mStopRequested) {
                mThreadActive = false;
                return;
            }
            if (!mWake && (!mChangedLines || mChangedLines->IsEmpty()))
                continue;
            if (!mWake)
                ++mRequestedRun; // lines added without a Start(): a run of their own
            mWake = false;
            run = mRequestedRun.load();
        }
        mBusy = true;
        Run(run);
        mBusy = false;
        if (StopRequested()) {
            std::lock_guard<std::mutex> lock(mMutex);
            mThreadActive = false;
            return;
        }
    }
}

void LineHighlighter::Run(quint64 run)
{
    IEditor* owner = Owner();
    std::shared_ptr<LineManager> lines = mLines.lock();
    if (!owner || !lines || !mChangedLines)
        return;
    std::optional<TryLock> outer;
    if (!owner->IndentVisually()) {
        outer.emplace(*lines, mStopRequested);
        if (!outer->Locked())
            return;
    }
    for (;;) {
        if (!ProcessVisibleLines(*lines) || !ProcessDirtyLines(*lines))
            return; // stopped, or the editor is gone
        if (mChangedLines->IsEmpty()) {
            HighlightingDone(run);
            return;
        }
        std::this_thread::yield();
    }
}

bool LineHighlighter::ProcessVisibleLines(LineManager& lines)
{
    TryLock lock(lines, mStopRequested);
    if (!lock.Locked())
        return false;
    IEditor* owner = Owner();
    if (!owner)
        return false;
    const DataRange visible = owner->VisibleLineRange();
    const qint64 first = std::max<qint64>(0, visible.Offset());
    const qint64 count = std::max<qint64>(owner->MaxVisibleLines(), visible.Length());
    const qint64 end = std::min(first + count, lines.Count());
    bool highlighted = false;
    for (qint64 i = first; i < end; ++i) {
        if (StopRequested())
            return false;
        if (mChangedLines->RemoveLine(i)) {
            HighlightLine(i);
            highlighted = true;
        }
    }
    if (highlighted)
        DoneWithScreenLines();
    return true;
}

bool LineHighlighter::ProcessDirtyLines(LineManager& lines)
{
    using Clock = std::chrono::steady_clock;
    for (;;) {
        if (StopRequested())
            return false;
        {
            TryLock lock(lines, mStopRequested);
            if (!lock.Locked())
                return false;
            // Lines are taken one by one, but the lock is let go only about
            // once a millisecond: often enough for edits and repaints to get
            // their turn, rarely enough not to cost more than the lines. A
            // thread waiting for the lock cuts the batch short.
            const Clock::time_point until = Clock::now() + std::chrono::milliseconds(1);
            do {
                if (StopRequested())
                    return false;
                qint64 line = 0;
                if (!mChangedLines->RemoveNextLine(line))
                    return true;
                if (line < lines.Count())
                    HighlightLine(line);
            } while (Clock::now() < until && !lines.LockWanted());
        }
        // The mutex is not fair: step aside until a waiting thread got it.
        for (int spins = 0; lines.LockWanted() && spins < 2000 && !StopRequested(); ++spins)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        std::this_thread::yield();
    }
}

void LineHighlighter::HighlightLine(qint64 a)
{
    std::shared_ptr<LineManager> lines = mLines.lock();
    if (!lines)
        return;
    LinesLock guard(*lines);
    IEditor* owner = Owner();
    if (!owner)
        return;
    const bool folding = owner->EnableLineFolding();
    TextLinePtr line = lines->GetLine(a);
    if (!line)
        return;
    const std::shared_ptr<HighlightDefinition> definition = Definition();
    const GapBuffer& buffer = *mBuffer;
    TextLinePtr above = a > 0 ? lines->GetLine(a - 1) : nullptr;
    const HighlightContextPtr start = above ? above->Context : nullptr;
    const HighlightContextPtr old = line->Context;
    const HighlightContextPtr context = line->Highlight(definition.get(), buffer, start, 0);

    if (folding && (line->IsBlockStart() || line->Folded)) {
        const qint64 end = lines->NextBlockEndLine(a, true);
        if (TextLinePtr endLine = end >= 0 ? lines->GetLine(end) : nullptr) {
            if (line->Folded != !endLine->Visible || (line->Folded && !line->IsBlockStart()))
                lines->ToggleLineFolding(a);
        }
    }
    LineHighlighted(a);
    DropRunsIfFar(*owner, *line, a);

    // The walks below stop after a bounded amount of work and hand the rest
    // to the changed set, so that opening a comment at the top of a huge
    // text never holds the line lock (and the editor) for seconds; the
    // next pass goes on from the line where the walk stopped.
    const bool worker = OnWorker();
    qint64 budget = kWalkLines;
    auto deferFrom = [&](qint64 next) {
        mChangedLines->AddRange(next, 1);
        if (!worker)
            Wake();
    };
    if (context) {
        // The line ends inside a context: colour the lines below until it closes.
        HighlightContextPtr running = context;
        qint64 visited = 0;
        while (running) {
            if ((worker && StopRequested()) || budget <= 0 || ++visited > kWalkVisits) {
                if (lines->GetLine(a + 1))
                    deferFrom(a + 1);
                return;
            }
            ++a;
            TextLinePtr next = lines->GetLine(a);
            if (!next)
                break;
            if (next->Context != running) {
                running = next->Highlight(definition.get(), buffer, running, 0);
                LineHighlighted(a);
                DropRunsIfFar(*owner, *next, a);
                --budget;
            }
        }
        if (lines->GetLine(a + 1)) {
            owner->InvalidateLine(a + 1);
            mChangedLines->AddRange(a + 1, 1);
        }
    } else if (old) {
        // The line used to end inside a context: the lines that still carry
        // it are coloured again from a closed context.
        HighlightContextPtr running;
        ++a;
        TextLinePtr next;
        while ((next = lines->GetLine(a)) && next->Context == old) {
            if ((worker && StopRequested()) || budget <= 0) {
                deferFrom(a);
                return;
            }
            running = next->Highlight(definition.get(), buffer, running, 0);
            LineHighlighted(a);
            DropRunsIfFar(*owner, *next, a);
            --budget;
            ++a;
        }
        if (next) {
            mChangedLines->AddRange(a, 1);
            owner->InvalidateLine(a);
        }
    }
}

void LineHighlighter::DropRunsIfFar(IEditor& owner, TextLine& line, qint64 index)
{
    if (!line.IsHighlighted() || line.HasPlaceholders())
        return;
    const DataRange visible = owner.VisibleLineRange();
    const qint64 first = std::max<qint64>(0, visible.Offset());
    const qint64 shown = std::max<qint64>(owner.MaxVisibleLines(), visible.Length());
    const qint64 margin = kRunScreens * shown;
    if (index < first - margin || index >= first + shown + margin)
        line.DropRuns();
}

bool LineHighlighter::EnsureRuns(TextLine& line, qint64 index)
{
    std::shared_ptr<LineManager> lines = mLines.lock();
    if (!lines)
        return false;
    LinesLock guard(*lines);
    if (!line.RunsDropped())
        return false;
    TextLinePtr self = index >= 0 && index < lines->Count() ? lines->GetLine(index) : nullptr;
    if (self.get() != &line) {
        index = lines->GetLineNumberForOffset(line.Offset(), 0);
        self = lines->GetLine(index);
    }
    const TextLinePtr above = index > 0 ? lines->GetLine(index - 1) : nullptr;
    const std::shared_ptr<HighlightDefinition> definition = Definition();
    if (!line.RecreateRuns(definition.get(), *mBuffer, above ? above->Context : nullptr))
        return false;
    if (self.get() == &line) {
        mRecreated.push_back(self);
        if (mRecreated.size() >= 2 * kRecreatedLines)
            TrimRecreatedLines(*lines);
    }
    return true;
}

void LineHighlighter::TrimRecreatedLines(LineManager& lines)
{
    // Only the older half: the newer one holds the lines being painted now,
    // possibly before the visible range moved to them. Older lines still
    // near the screen stay remembered.
    IEditor* owner = Owner();
    const size_t older = mRecreated.size() / 2;
    std::vector<std::weak_ptr<TextLine>> kept;
    for (size_t i = 0; i < older && owner; ++i) {
        const TextLinePtr line = mRecreated[i].lock();
        if (!line || line->RunsDropped())
            continue;
        const qint64 index = lines.GetLineNumberForOffset(line->Offset(), 0);
        if (lines.GetLine(index) != line)
            continue;
        DropRunsIfFar(*owner, *line, index);
        if (!line->RunsDropped())
            kept.push_back(line);
    }
    mRecreated.erase(mRecreated.begin(), mRecreated.begin() + std::ptrdiff_t(older));
    if (kept.size() < kRecreatedLines / 2) // else a trim would follow every call
        mRecreated.insert(mRecreated.end(), kept.begin(), kept.end());
}

void LineHighlighter::Wake()
{
    std::lock_guard<std::mutex> guard(mMutex);
    if (mThreadActive) {
        mWake = true;
        ++mRequestedRun;
        mWakeCondition.notify_all();
    }
}

void LineHighlighter::LineHighlighted(qint64 line)
{
    MessagePtr m = Message::Create(this);
    m->AddInfo(1, qint64(LineDone));
    m->AddInfo(2, line);
    MessageCentre::SendMessage(m);
}

void LineHighlighter::DoneWithScreenLines()
{
    if (MessageCentre::IsMessageInQueue(this, 1, qint64(ScreenLinesDone)))
        return;
    MessagePtr m = Message::Create(this);
    m->AddInfo(1, qint64(ScreenLinesDone));
    MessageCentre::SendMessage(m);
}

void LineHighlighter::HighlightingDone(quint64 run)
{
    // Not folded into an AllDone already waiting in the queue: that one
    // belongs to an earlier run, and its receiver drops it as stale.
    // No keep-alive: the editor's Stop() must end the thread when it drops
    // the highlighter, whatever waits in the queue.
    MessagePtr m = Message::Create(this);
    m->AddInfo(1, qint64(AllDone));
    m->AddInfo(2, run);
    MessageCentre::QueueMessage(m);
}

} // namespace SyntaxArea
