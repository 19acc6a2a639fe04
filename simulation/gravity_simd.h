#pragma once
// The gravity pass for many bodies at once: lanes hold bodies i, the loop runs
// over the partners j, so each body takes its partners' pulls in the same
// order, with the same exactly rounded operations, as the plain pass. Bodies
// are settled from 0 upwards until the first one that some partner captures;
// the plain pass takes over from that body, so that captures, respawns and
// their random numbers happen as they always do.

#include "platform/lane_set.h"

namespace gravbox {

// Settles bodies 0 up to the first captured one and returns that body, or
// last + 1 when none is; their velocities are written, nothing else is. With
// no lanes it settles nothing and returns 0.
int settleInLanes(int last, bool friction);

// One per instruction set, each in a file of its own compiled for it.
int settleInSse2Lanes(int last, bool friction);
int settleInAvx2Lanes(int last, bool friction);
int settleInAvx512Lanes(int last, bool friction);

}  // namespace gravbox
