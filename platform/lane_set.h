#pragma once
// Which vector instructions the lanes use: the gravity pass, the draw pass's
// dots and the gauges' sector tests all take the set in use. Chosen once from
// what the processor has; the tests set each in turn. Not part of the
// program's state: a reset keeps it, since it is the machine's choice, not
// the run's (every set gives the same screens and bodies), and a test picks
// it before it builds each world.

namespace gravbox {

enum class LaneSet { none, sse2, avx2, avx512 };

// The widest set that runs here, and whether a given one does (none, the
// plain code, runs everywhere): what the processor has. The program takes the
// widest; useLaneSet is the tests' switch, so that on a processor with AVX-512
// the narrower sets are tested too.
LaneSet bestLaneSet();
bool laneSetRunsHere(LaneSet lanes);
void useLaneSet(LaneSet lanes);
const char* laneSetName(LaneSet lanes);  // plain, sse2, avx2, avx512

// The set in use, read inline by the passes: a call for it cost the draw
// pass more than a tenth of its time. Chosen at the first read.
namespace lane_choice {
inline LaneSet inUse = LaneSet::none;
inline bool chosen = false;
LaneSet choose();  // the widest, from now on
}  // namespace lane_choice
inline LaneSet laneSetInUse() {
  if (lane_choice::chosen) [[likely]]
    return lane_choice::inUse;
  return lane_choice::choose();
}

}  // namespace gravbox
