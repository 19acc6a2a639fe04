// roundToInt as the module compiles it (the rounded value taken from the
// sum's low bits) against the plain rounding and conversion, under node:
// every quarter from beyond one end of the range to beyond the other, the
// ties and the values that round to just outside. Exits 1 on a difference.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "platform/faults.h"
#include "platform/rounding.h"

int main() {
  using namespace gravbox;
  long checked = 0, wrong = 0;
  const auto check = [&](double v) {
    clearFaults();
    const int got = roundToInt(v);
    const double rounded = std::nearbyint(v);  // ties to even in the default mode
    const bool inRange = rounded >= roundToIntMin && rounded <= roundToIntMax;
    const int beyond = std::isnan(v) ? 0 : v < 0 ? roundToIntMin : roundToIntMax;
    const int expected = inRange ? static_cast<int>(rounded) : beyond;
    const bool faulted = pendingFault() == Fault::overflow;
    ++checked;
    if (got != expected || faulted == inRange) {
      if (++wrong <= 10) std::printf("roundToInt(%.17g) = %d%s, expected %d\n", v, got, faulted ? " (overflow)" : "", expected);
    }
  };
  for (double v = -33000.0; v <= 33000.0; v += 0.25) check(v);
  for (const double v : {0.49999997, -0.49999997, 0.5000001, 32767.49999, -32768.49999, 32767.5, -32768.5, -0.0,
                         39999.9, -39999.9, 40000.0, 1e30, -1e30, std::numeric_limits<double>::quiet_NaN()})
    check(v);
  std::printf("roundToInt: %ld values, %ld wrong\n", checked, wrong);
  return wrong == 0 ? 0 : 1;
}
