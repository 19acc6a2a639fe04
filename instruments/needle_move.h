#pragma once
// What changes on a gauge's face when its needle's end moves to a neighbouring
// pixel: only the few pixels that one of the two needles covers and the other
// does not, worked out once for each end and step.

#include "instruments/gauge.h"
#include "platform/framebuffer.h"

namespace gravbox {

struct NeedleMove {
  // From the centre: the old needle's pixels that go back to the face, and
  // the new needle's that take its colour.
  int wipedCount, litCount;
  PixelOffset wiped[needleEndReach + 1];
  PixelOffset lit[needleEndReach + 1];
  int top, bottom;  // the rows both needles cover together, from the centre
};

// The move of a needle ending at (dx, dy) to (dx + ox, dy + oy), with both
// ends within 8 of the centre on each axis and |ox|, |oy| <= 1.
const NeedleMove& needleMove(int dx, int dy, int ox, int oy);

}  // namespace gravbox
