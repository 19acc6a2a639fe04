#pragma once
// Pixels set inline, one after the other, by a caller that has placed each
// on the screen itself: what they change of the row marks' flag and of the
// watched areas is gathered in locals and written to the screen once, by
// finish(), since a pixel store may alias anything and those fields would
// otherwise be reloaded and stored again after every pixel.

#include <cstdint>

#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/rounding.h"

namespace gravbox {

class PixelBatch {
 public:
  // setPixel(x, y, colour) for a point that rounds to a pixel on the screen
  // and a colour of 0 to 15.
  void set(float x, float y, std::uint8_t colour) {
#ifdef GRAVBOX_DRAWING_LOG
    if (drawingLog != nullptr) drawingLog({Drawing::setPixel, x, y, 0, 0, colour});
#endif
    const long px = nearestPixel(x);
    const long py = nearestPixel(y);
    std::uint8_t& p = screen.pixels[py][px];
    if (p == colour) return;
    p = colour;
    screen.rowChanged[py] = true;
    if (intact_ != 0) touched_ |= screen.watch.rows[py] & screen.watch.columns[px];
    changed_ = true;
  }

  // Before anything else looks at the screen's flag or its watched areas.
  void finish() const {
    if (!changed_) return;
    screen.changed = true;
    screen.watch.intact &= ~touched_;
  }

 private:
  // The areas intact when the batch began: with none, there is nothing to forget.
  std::uint32_t intact_ = screen.watch.intact;
  std::uint32_t touched_ = 0;  // watched areas with a changed pixel
  bool changed_ = false;
};

}  // namespace gravbox
