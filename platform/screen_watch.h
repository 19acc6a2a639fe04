#pragma once
// Areas of the screen whose owner wants to know, cheaply, whether they still
// show what it last drew there. The drawing services forget an area's drawing
// as soon as one of its pixels changes colour, whoever drew it; clearing the
// screen forgets every area's.

#include <cstdint>
#include <optional>

#include "platform/platform_state.h"

namespace gravbox {

// Remembers that area `slot` (0..watchedAreaSlots-1), the rectangle from
// (x1, y1) to (x2, y2) with x1 <= x2 and y1 <= y2, all on the screen, now shows
// `drawing`: a code of the owner's choosing that says all it would draw there.
void watchArea(int slot, int x1, int y1, int x2, int y2, std::uint64_t drawing);

// Area `slot`, watched where it is, now shows `drawing`: watchArea for an
// area that has not moved.
inline void rewatchArea(int slot, std::uint64_t drawing) {
  ScreenWatch& w = screen.watch;
  w.drawings[slot] = drawing;
  w.intact |= (1U << static_cast<unsigned>(slot)) & w.watched;
}

// The code that area `slot` was last watched with, while no pixel in it has
// changed since; nothing once one has, or when the slot was never watched.
inline std::optional<std::uint64_t> watchedDrawing(int slot) {
  const ScreenWatch& w = screen.watch;
  const std::uint32_t bit = 1U << static_cast<unsigned>(slot);
  if ((w.watched & w.intact & bit) == 0) return std::nullopt;
  return w.drawings[slot];
}

}  // namespace gravbox
