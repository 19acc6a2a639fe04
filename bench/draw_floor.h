#pragma once
// The draw pass's floor kernel and the cycle of dots that both it and the
// pass are timed over, shared by the native benchmarks and the module's.

#include <cstdint>

#include "platform/framebuffer.h"
#include "simulation/step.h"
#include "state/program_state.h"

#include "platform/rounding.h"

namespace gravbox::bench {

// The floor's own screen: whoever times drawFloor hands it to the compiler as
// read afterwards, so that its stores are not dropped as never read.
inline std::uint8_t floorPixels[screenHeight][screenWidth];

inline bool insideFloorWindow(float x, float y) { return x >= 24.0F && x <= 455.0F && y >= 24.0F && y <= 455.0F; }

// The draw pass's pixel writes, from the body table as the pass reads it: each
// of bodies 0..14's previous and current positions tested against the visible
// window, rounded to the nearest pixel (nearestPixel, one instruction) and its
// colour stored there. No compare
// with the pixel before, no row marks, no watched areas, no gauges.
[[gnu::noinline]] inline void drawFloor() {
  const auto trail = static_cast<std::uint8_t>(static_cast<int>(showTrails) & 15);
  const int colourStep = static_cast<int>(colorBodies);
  for (int i = 0; i < 15; ++i) {
    if (insideFloorWindow(bodies.prevX[i], bodies.prevY[i]))
      floorPixels[nearestPixel(bodies.prevY[i])][nearestPixel(bodies.prevX[i])] = trail;
    if (insideFloorWindow(bodies.x[i], bodies.y[i]))
      floorPixels[nearestPixel(bodies.y[i])][nearestPixel(bodies.x[i])] =
          static_cast<std::uint8_t>((15 - colourStep * i) & 15);
  }
}

// Three draw passes in a cycle, each body's dot going from position 0 to 1, 1
// to 2 and 2 back to 0 (the next three positions of the bodies as they stand):
// every pixel the pass writes changes colour, as it does in a running step,
// where a pass repeated on the same bodies would find its pixels already set.
struct DotCycle {
  float x[3][15], y[3][15];

  static DotCycle fromHere() {
    DotCycle c{};
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < 15; ++i) {
        c.x[k][i] = bodies.x[i];
        c.y[k][i] = bodies.y[i];
      }
      movePass();
    }
    return c;
  }
  // Pass k's previous and current positions into the body table.
  void place(int k) const {
    const int next = (k + 1) % 3;
    for (int i = 0; i < 15; ++i) {
      bodies.prevX[i] = x[k][i];
      bodies.prevY[i] = y[k][i];
      bodies.x[i] = x[next][i];
      bodies.y[i] = y[next][i];
    }
  }
};

}  // namespace gravbox::bench
