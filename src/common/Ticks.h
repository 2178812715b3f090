#pragma once
// The tick counter: 60 ticks a second, read from one replaceable clock so
// tests can drive time by hand.
#include <QtGlobal>
#include <functional>

namespace Ticks {

qint64 Now();
// Replace the clock (tests); an empty function restores the real one.
void SetClock(std::function<qint64()> clock);

} // namespace Ticks
