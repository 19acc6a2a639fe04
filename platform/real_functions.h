#pragma once
// The functions on reals, in single precision.

#include <cmath>

#include "platform/faults.h"

namespace gravbox {

// Correctly rounded (to nearest) for every float, on every C library: the
// value is computed in double with an error far below half a float ulp and
// rounded once, or, near a rounding boundary, in double-double.
float sine(float radians);
float cosine(float radians);
float arctangent(float v);  // principal value, -pi/2..pi/2

// A negative argument ends the program at once with a report.
inline float squareRoot(float v) {
  if (v < 0.0F) failNow("square root of a negative number");
  return std::sqrt(v);
}

inline float signOf(float v) { return v > 0.0F ? 1.0F : (v < 0.0F ? -1.0F : 0.0F); }  // -1, 0 or 1
inline float absoluteValue(float v) { return std::fabs(v); }

}  // namespace gravbox
