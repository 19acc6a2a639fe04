#pragma once
// The lane sets the gravity pass can run with here, for tests that must hold
// with each: a build or a processor without lanes runs the plain pass alone.

#include <ostream>
#include <vector>

#include "simulation/gravity_simd.h"

namespace gravbox {

// Every lane set this processor can run, the plain pass alone included.
inline std::vector<LaneSet> laneSetsHere() {
  std::vector<LaneSet> sets{LaneSet::none};
  if (bestLaneSet() != LaneSet::none) sets.push_back(LaneSet::sse2);
  if (bestLaneSet() == LaneSet::avx2) sets.push_back(LaneSet::avx2);
  return sets;
}

inline const char* laneSetName(LaneSet lanes) {
  switch (lanes) {
    case LaneSet::none: return "plain";
    case LaneSet::sse2: return "sse2";
    case LaneSet::avx2: return "avx2";
  }
  return "unknown";
}

// Shown by name in a test's parameters.
inline void PrintTo(LaneSet lanes, std::ostream* os) { *os << laneSetName(lanes); }

}  // namespace gravbox
