#pragma once
// The draw pass's dots with gauges off, four bodies at once: lanes test each
// body's previous and current positions against the visible window and round
// them to pixels, in the lane set that the gravity pass uses
// (simulation/gravity_simd.h); the pixels are then set one at a time, in the
// plain pass's order, through the screen's one pixel store.

#include <cstdint>

#include "simulation/gravity_simd.h"

namespace gravbox {

// One per instruction set, each in a file of its own compiled for it: the
// trail dot and the body dot of bodies 0..last (lastBodyIndex(), read once by
// the pass), each where it lies inside the window (visibleWindowInset..highX,
// ..highY, which lies on the screen); a trail dot in trailColour (0..15),
// body i's dot in colour (15 - colourStep * i) & 15, colourStep 0 or 1.
void drawDotsInSse2Lanes(int last, float highX, float highY, std::uint8_t trailColour, int colourStep);
void drawDotsInAvx2Lanes(int last, float highX, float highY, std::uint8_t trailColour, int colourStep);

// The same in the lanes in use; any set wider than AVX2 draws as AVX2 does.
// False, with nothing drawn, when no lanes are in use.
inline bool drawDotsInLanes([[maybe_unused]] int last, [[maybe_unused]] float highX, [[maybe_unused]] float highY,
                            [[maybe_unused]] std::uint8_t trailColour, [[maybe_unused]] int colourStep) {
  const LaneSet lanes = laneSetInUse();
  if (lanes == LaneSet::none) return false;
#if defined(__x86_64__)
  if (lanes != LaneSet::sse2) {
    drawDotsInAvx2Lanes(last, highX, highY, trailColour, colourStep);
    return true;
  }
#endif
#if defined(__x86_64__) || defined(__wasm_simd128__)
  drawDotsInSse2Lanes(last, highX, highY, trailColour, colourStep);
  return true;
#else
  return false;
#endif
}

}  // namespace gravbox
