/*
 * Counts sixtieths of a second from the first reading, or asks the replacement clock when one is
 * set.
 */
#include "common/Ticks.h"
#include <QElapsedTimer>

namespace Ticks {
namespace {
std::function<qint64()>& Clock()
{
    static std::function<qint64()> clock;
    return clock;
}
} // namespace

qint64 Now()
{
    if (auto& c = Clock())
        return c();
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    // 16 ms give 960 / 1000 = 0 ticks, 17 ms give 1.
    return timer.elapsed() * 60 / 1000;
}

void SetClock(std::function<qint64()> clock)
{
    Clock() = std::move(clock);
}

} // namespace Ticks
