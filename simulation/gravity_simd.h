#pragma once
// The gravity pass for many bodies at once: lanes hold bodies i, the loop runs
// over the partners j, so each body takes its partners' pulls in the same
// order, with the same exactly rounded operations, as the plain pass. Bodies
// are settled from 0 upwards until the first one that some partner captures;
// the plain pass takes over from that body, so that captures, respawns and
// their random numbers happen as they always do.

namespace gravbox {

// Which instructions the lanes use. Chosen once from what the processor has;
// the tests set each in turn. Not part of the program's state: a reset keeps
// it, since it is the machine's choice, not the run's (every set gives the
// same bodies), and a test picks it before it builds each world.
enum class LaneSet { none, sse2, avx2, avx512 };

// The widest set that runs here, and whether a given one does (the plain
// pass, none, runs everywhere): what the processor has. The program takes the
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

// Settles bodies 0 up to the first captured one and returns that body, or
// last + 1 when none is; their velocities are written, nothing else is. With
// no lanes it settles nothing and returns 0.
int settleInLanes(int last, bool friction);

// One per instruction set, each in a file of its own compiled for it.
int settleInSse2Lanes(int last, bool friction);
int settleInAvx2Lanes(int last, bool friction);
int settleInAvx512Lanes(int last, bool friction);

}  // namespace gravbox
