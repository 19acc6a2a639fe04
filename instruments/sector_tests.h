#pragma once
// The sector tests that open every redraw of the gauges: for each watched
// gauge, whether its cell still shows the needle the cache keeps for it, and
// whether the body's velocity still points into that needle's sector. They
// run on all the gauges of a call at once and without a branch, as wide as
// the lane set in use (platform/lane_set.h) allows, up to four gauges a
// vector; every width gives the same bits.

#include <cmath>
#include <cstdint>
#include <limits>

#include "instruments/gauge_cache.h"

namespace gravbox {

// True when the needle that predictedLook gives for (x, y) is certain to be
// the full look's (directionIsPredictable without a branch, for a velocity
// that is not at rest).
inline bool predictable(double x, double y) {
  constexpr double largest = std::numeric_limits<float>::max();
  const double ax = std::fabs(x), ay = std::fabs(y);
  return (ax <= largest) & (ay <= largest) & (x != 0.0) & (ay <= largest * ax);
}

// The tests of gauges from..to (0 <= from <= to < watchedAreaSlots), in the
// lanes in use.
SectorBits sectorTests(const ShownNeedles& shown, int from, int to);

// One per width; the wider ones each in a file of its own compiled for it.
SectorBits sectorTestsOneByOne(const ShownNeedles& shown, int from, int to);
SectorBits sectorTestsInSse2Lanes(const ShownNeedles& shown, int from, int to);
SectorBits sectorTestsInAvx2Lanes(const ShownNeedles& shown, int from, int to);

}  // namespace gravbox
