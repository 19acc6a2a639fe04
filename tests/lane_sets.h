#pragma once
// The lane sets the passes can run with, for tests that must hold with
// each: every set this processor can run is tried, not only its best, so
// that the narrower sets stay tested on a processor with the widest.

#include <ostream>
#include <string>
#include <vector>

#include "platform/lane_set.h"

namespace gravbox {

// Every lane set, the plain pass alone (none) first, whether it runs here or not.
inline const std::vector<LaneSet>& allLaneSets() {
  static const std::vector<LaneSet> sets{LaneSet::none, LaneSet::sse2, LaneSet::avx2, LaneSet::avx512};
  return sets;
}

// Every lane set that runs here, the plain pass alone included.
inline std::vector<LaneSet> laneSetsHere() {
  std::vector<LaneSet> sets;
  for (const LaneSet lanes : allLaneSets())
    if (laneSetRunsHere(lanes)) sets.push_back(lanes);
  return sets;
}

// Why a test of this lane set is skipped here, for GTEST_SKIP.
inline std::string laneSetMissing(LaneSet lanes) {
  return std::string("the ") + laneSetName(lanes) +
         " lanes are not tested: this processor or build lacks their instructions";
}

// Shown by name in a test's parameters.
inline void PrintTo(LaneSet lanes, std::ostream* os) { *os << laneSetName(lanes); }

}  // namespace gravbox
