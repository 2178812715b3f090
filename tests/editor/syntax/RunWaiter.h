#pragma once
// Waiting for a background highlighting run in the highlighter tests: the
// waiter listens for the highlighter's AllDone messages and runs the event
// loop (where they are delivered) until the latest run asked for reports,
// with no changed line left. A pass that later work overtook reports an
// older run and does not end the wait.
#include "editor/syntax/LineHighlighter.h"

#include <QEventLoop>
#include <gtest/gtest.h>

#include <vector>

namespace SyntaxTest {

class RunWaiter : public SyntaxArea::MessageReceiver {
public:
    RunWaiter(SyntaxArea::LineHighlighter& highlighter, SyntaxArea::ModifiedLineRangeManager& changed)
        : mHighlighter(highlighter), mChanged(changed)
    {
        SyntaxArea::RegisterForMessage(this, &highlighter);
    }
    ~RunWaiter() override { SyntaxArea::ForgetReceiver(this); }

    void ReceiveMessage(SyntaxArea::Message& m) override
    {
        if (m.Kind() != SyntaxArea::LineHighlighter::AllDone)
            return; // the other kinds arrive on the highlighter's thread
        mRuns.push_back(m.Info(2).toULongLong());
        if (mLoop && Finished())
            mLoop->exit(0);
    }

    // Waits for the run asked for last (the one the caller's Start() began,
    // or a later one). No time limit of its own: a run that never reports
    // is the test's TIMEOUT to catch. Always true.
    bool Wait()
    {
        mTarget = mHighlighter.RequestedRun();
        if (Finished())
            return true;
        QEventLoop loop;
        mLoop = &loop;
        loop.exec();
        mLoop = nullptr;
        return true;
    }

    // The runs reported so far, in order of delivery.
    const std::vector<quint64>& Runs() const { return mRuns; }

private:
    bool Finished() const
    {
        return !mRuns.empty() && mRuns.back() >= mTarget && mRuns.back() == mHighlighter.RequestedRun()
               && mChanged.IsEmpty();
    }

    SyntaxArea::LineHighlighter& mHighlighter;
    SyntaxArea::ModifiedLineRangeManager& mChanged;
    std::vector<quint64> mRuns;
    quint64 mTarget = 0;
    QEventLoop* mLoop = nullptr;
};

} // namespace SyntaxTest
