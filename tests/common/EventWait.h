#pragma once
// Waiting for background work by its own events. These waits have no time
// limit of their own, so a busy machine only makes them longer; a wait that
// never ends is the test's TIMEOUT to catch.
#include <QSignalSpy>
#include <QTest>

// Returns once the spied signal has come again since the call. Always true,
// so that it reads like QSignalSpy::wait in an assertion.
inline bool WaitForNext(QSignalSpy& spy)
{
    const qsizetype before = spy.size();
    while (spy.size() == before)
        spy.wait(60000); // a slice: only the signal ends the wait
    return true;
}

// Returns once the condition holds, looked at again as events are handled.
// Always true.
template <typename Condition>
bool WaitUntilTrue(Condition condition)
{
    while (!condition())
        (void)QTest::qWaitFor(condition, 60000); // a slice: only the condition ends the wait
    return true;
}
