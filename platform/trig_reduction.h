#pragma once
// Argument reduction for sine and cosine: a float angle as a whole number of
// steps of (pi/2) / 2^stepBits plus a remainder, from the exact product of the
// float with 2/pi's bits, so that huge angles reduce as exactly as small ones.

#include "platform/double_double.h"

namespace gravbox {

struct ReducedAngle {
  unsigned step;           // the nearest whole number of steps, modulo a whole turn
  DoubleDouble remainder;  // the rest, in steps, within [-1/2, 1/2]
};

// magnitude: finite, at least 2^-39. The remainder's error is below 2^-98 steps.
ReducedAngle reduceAngle(float magnitude, int stepBits);

}  // namespace gravbox
