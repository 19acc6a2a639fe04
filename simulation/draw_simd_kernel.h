#pragma once
// The lanes' dots of the draw pass, written once over a set of vector
// operations `L` and compiled in one file per instruction set. Only templates
// and constants live here, so that no inline function compiled for one set is
// taken for another by the linker. Every lambda is inlined by force: one left
// out of line would take the pixel store's fields from registers to memory.

#include <cstdint>
#include <utility>

#include "platform/framebuffer.h"
#include "platform/pixel_store.h"
#include "simulation/gravity_simd_kernel.h"
#include "state/program_state.h"

namespace gravbox::dot_lanes {

// One position of each body of a group: which lie inside the window, and
// the pixel each rounds to, as its place in the screen's pixels (row by row,
// y * screenWidth + x) and its row.
template <class L>
struct Dots {
  alignas(32) std::uint32_t place[L::width], y[L::width];
  unsigned inside;  // bit k: lane k's position lies inside the window
};

// The window's bounds in lanes.
template <class L>
struct Window {
  typename L::V low, highX, highY;
};

template <class L>
[[gnu::always_inline]] inline void locate(Dots<L>& d, const Window<L>& w, const float* xs, const float* ys, int first) {
  using V = typename L::V;
  const V x = lanes::loadLanes<L>(xs, first);
  const V y = lanes::loadLanes<L>(ys, first);
  // Ordered compares, as C++'s: a position that is not a number lies outside.
  const V inX = L::bitAnd(L::atLeast(x, w.low), L::atMost(x, w.highX));
  const V inY = L::bitAnd(L::atLeast(y, w.low), L::atMost(y, w.highY));
  d.inside = L::signBits(L::bitAnd(inX, inY));
  const auto px = L::nearest(x);
  const auto py = L::nearest(y);
  L::storeWhole(d.y, py);
  L::storeWhole(d.place, L::placeOf(px, py));
}

// Body i's colour, (15 - colourStep * i) & 15, for colourStep 0 and 1: one
// load for each dot.
struct BodyColours {
  std::uint8_t of[2][bodySlots];
  constexpr BodyColours() : of{} {
    for (int i = 0; i < bodySlots; ++i) {
      of[0][i] = 15;
      of[1][i] = static_cast<std::uint8_t>((15 - i) & 15);
    }
  }
};
inline constexpr BodyColours bodyColours;

template <class L>
[[gnu::always_inline]] inline void drawDotsWith(PixelStore& pixels, int last, const Window<L>& w,
                                                std::uint8_t trailColour, const std::uint8_t* colours) {
  for (int first = 0; first <= last; first += L::width) {
    Dots<L> trails;
    Dots<L> dots;
    locate(trails, w, bodies.prevX, bodies.prevY, first);
    locate(dots, w, bodies.x, bodies.y, first);
    // Lanes past the last body draw nothing.
    if (last + 1 - first < L::width) {
      const unsigned bodiesHere = (1U << static_cast<unsigned>(last + 1 - first)) - 1U;
      trails.inside &= bodiesHere;
      dots.inside &= bodiesHere;
    }
    const std::uint8_t* const groupColours = colours + first;
    // Each body's trail dot, then its body dot, as the plain pass sets them.
    const auto set = [&](int k) __attribute__((always_inline)) {
      const auto bit = 1U << static_cast<unsigned>(k);
      if ((trails.inside & bit) != 0) [[likely]]
        pixels.setAt(trails.place[k], trails.y[k], trailColour);
      if ((dots.inside & bit) != 0) [[likely]]
        pixels.setAt(dots.place[k], dots.y[k], groupColours[k]);
    };
    // Every lane of the group in turn, each lane's place known at compile time.
    [&]<int... k>(std::integer_sequence<int, k...>) __attribute__((always_inline)) {
      (set(k), ...);
    }(std::make_integer_sequence<int, L::width>{});
  }
}

template <class L>
void drawDots(int last, float highX, float highY, std::uint8_t trailColour, int colourStep) {
  const Window<L> w{L::broadcast(visibleWindowInset), L::broadcast(highX), L::broadcast(highY)};
  const std::uint8_t* const colours = bodyColours.of[colourStep];
  PixelStore pixels;
  // Apart, so that the pass while no area is intact tests for none.
  if (pixels.watching())
    drawDotsWith<L>(pixels, last, w, trailColour, colours);
  else
    drawDotsWith<L>(pixels, last, w, trailColour, colours);
  pixels.finish();
}

}  // namespace gravbox::dot_lanes
