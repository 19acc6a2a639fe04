/*
 * Floors seconds to whole clock ticks and fetches the host's time.
 */
#include "platform/clock.h"

#include <cmath>

#include "platform/host.h"

namespace gravbox {

float wholeClockTicks(double seconds) {
  // 1.0 s is 18.2065 ticks, floored to 18, giving about 0.9887 s.
  return static_cast<float>(std::floor(seconds * clockTicksPerSecond) / clockTicksPerSecond);
}

float secondsSinceMidnight() { return host().secondsSinceMidnight(); }

}  // namespace gravbox
