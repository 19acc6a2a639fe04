/*
 * Records an overflow fault for roundToInt, then gives 0 for NaN, otherwise the nearer end.
 */
#include "platform/rounding.h"

#include <cmath>

#include "platform/faults.h"

namespace gravbox {

int roundToIntOverflow(double value) {
  recordFault(Fault::overflow, "roundToInt");
  if (std::isnan(value)) return 0;
  return value < 0 ? roundToIntMin : roundToIntMax;
}

}  // namespace gravbox
