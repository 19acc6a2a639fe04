/*
 * Keeps for each row and column a mask of the slots whose area spans it, so a pixel lies in just
 * those areas whose bit is in both masks.
 */
#include "platform/screen_watch.h"

#include "platform/framebuffer.h"
#include "platform/platform_state.h"

namespace gravbox {

namespace {

void setBits(std::uint32_t* table, int from, int to, std::uint32_t bit, bool on) {
  for (int k = from; k <= to; ++k) table[k] = on ? (table[k] | bit) : (table[k] & ~bit);
}

}  // namespace

void watchArea(int slot, int x1, int y1, int x2, int y2, std::uint64_t drawing) {
  ScreenWatch& w = screen.watch;
  const std::uint32_t bit = 1U << static_cast<unsigned>(slot);
  const ScreenWatch::Area area{x1, y1, x2, y2};
  ScreenWatch::Area& old = w.areas[slot];
  const bool moved = (w.watched & bit) == 0 || old.x1 != area.x1 || old.y1 != area.y1 || old.x2 != area.x2 ||
                     old.y2 != area.y2;
  if (moved) {
    if ((w.watched & bit) != 0) {
      // The old bits go while old still holds the former rectangle; the two may overlap, so
      // setting comes after clearing.
      setBits(w.rows, old.y1, old.y2, bit, false);
      setBits(w.columns, old.x1, old.x2, bit, false);
    }
    old = area;
    setBits(w.rows, area.y1, area.y2, bit, true);
    setBits(w.columns, area.x1, area.x2, bit, true);
    w.watched |= bit;
  }
  w.drawings[slot] = drawing;
  w.intact |= bit;
}

}  // namespace gravbox
