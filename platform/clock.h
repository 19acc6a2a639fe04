#pragma once

namespace gravbox {

// The clock of the time of day ticks 18.2065 times a second.
inline constexpr double clockTicksPerSecond = 18.2065;

// Seconds since midnight, cut down to the last whole clock tick, so that two
// starts within one tick see the same value.
float wholeClockTicks(double secondsSinceMidnight);

// The time of day as the host's clock gives it.
float secondsSinceMidnight();

}  // namespace gravbox
