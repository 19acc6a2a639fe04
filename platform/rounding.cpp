#include "platform/rounding.h"

#include <cmath>

#include "platform/faults.h"

namespace gravbox {

int roundToInt(double value) {
  // nearbyint follows the current rounding mode, which is never changed from
  // round-to-nearest-even, and raises no inexact flag.
  const double rounded = std::nearbyint(value);
  if (rounded >= roundToIntMin && rounded <= roundToIntMax) return static_cast<int>(rounded);
  recordFault(Fault::overflow, "roundToInt");
  if (std::isnan(rounded)) return 0;
  return rounded < 0 ? roundToIntMin : roundToIntMax;
}

}  // namespace gravbox
