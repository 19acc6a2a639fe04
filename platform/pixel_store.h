#pragma once
// The drawing services' pixel writes, and what each pixel that changes colour
// owes the rest of the screen: its row due for showing, the screen's flag set,
// and the watched areas it lies in forgotten. (A fill writes its runs itself,
// in bulk, and leaves their bookkeeping to the store.) A store gathers the
// flag and the areas in locals and writes them to the screen once, by
// finish(): a pixel store may alias anything, so those fields would otherwise
// be reloaded and stored again after every pixel.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/rounding.h"

namespace gravbox {

class PixelStore {
 public:
  // Pixel (x, y), on the screen, to `colour` (0..15), its bookkeeping done at once.
  static void plot(long x, long y, std::uint8_t colour) {
    PixelStore one;
    one.set(x, y, colour);
    one.finish();
  }

  // Pixel (x, y), on the screen, to `colour` (0..15).
  void set(long x, long y, std::uint8_t colour) {
    if (screen.pixels[y][x] == colour) return;
    change(x, y, colour);
  }

  // Pixel (x, y), on the screen, to `colour`, which the caller knows it does
  // not hold yet.
  void change(long x, long y, std::uint8_t colour) {
    screen.pixels[y][x] = colour;
    written(y, [&] { return screen.watch.rows[y] & screen.watch.columns[x]; });
  }

  // set(x, y, colour) for the pixel at `place` in the screen's pixels, row by
  // row (y * screenWidth + x), of row y: as lanes work it out for many at once.
  void setAt(std::size_t place, std::size_t y, std::uint8_t colour) {
    std::uint8_t& p = reinterpret_cast<std::uint8_t*>(screen.pixels)[place];
    if (p == colour) [[unlikely]]
      return;  // a moving body's dots most often change their pixels
    p = colour;
    written(y, [&] { return screen.watch.rows[y] & screen.watch.columns[place - y * screenWidth]; });
  }

  // The pixels at `offsets` (each dy * screenWidth + dx) from pixel (x, y),
  // all on the screen, to `colour`, which none of them holds yet. Their rows
  // are the caller's to mark, and no watched area but `areas` takes any of
  // them in: only the pixels are written, with no lookup.
  void changeAround(long x, long y, const std::int16_t* offsets, int count, std::uint8_t colour,
                    std::uint32_t areas) {
    std::uint8_t* const at = &screen.pixels[y][x];
    for (int k = 0; k < count; ++k) at[offsets[k]] = colour;
    changed_ = true;
    touched_ |= areas & intact_;
  }

  // setPixel(x, y, colour) for a point that rounds to a pixel on the screen.
  void setNearest(float x, float y, std::uint8_t colour) {
#ifdef GRAVBOX_DRAWING_LOG
    if (drawingLog != nullptr) drawingLog({Drawing::setPixel, x, y, 0, 0, colour});
#endif
    set(nearestPixel(x), nearestPixel(y), colour);
  }

  // Pixels x1..x2 (x1 <= x2) of row y, on the screen, which the caller has
  // just written and of which at least one changed colour.
  void runWritten(int x1, int x2, int y) {
    written(y, [&] {
      // Of each intact area that the row crosses, whether its columns meet the run's.
      std::uint32_t met = 0;
      for (std::uint32_t bits = screen.watch.rows[y] & intact_ & ~touched_; bits != 0; bits &= bits - 1) {
        const ScreenWatch::Area& a = screen.watch.areas[std::countr_zero(bits)];
        if (a.x1 <= x2 && x1 <= a.x2) met |= bits & (~bits + 1);
      }
      return met;
    });
  }

  // Whether some watched area was intact when the store began: while none
  // is, a pixel owes the areas nothing.
  bool watching() const { return intact_ != 0; }

  // Before anything else looks at the screen's flag or its watched areas.
  void finish() const {
    if (!changed_) return;
    screen.changed = true;
    screen.watch.intact &= ~touched_;
  }

 private:
  // Row y has a pixel of a new colour, in the areas that `areas()` gives.
  // While no area is intact there is nothing to forget, and no area is looked up.
  template <class Areas>
  void written(long y, Areas areas) {
    screen.rowChanged[y] = true;
    changed_ = true;
    if (intact_ != 0) touched_ |= areas();
  }

  // The areas intact when the store began: only they can be forgotten. No
  // area is watched again while a store is in use.
  std::uint32_t intact_ = screen.watch.intact;
  std::uint32_t touched_ = 0;  // watched areas with a changed pixel
  bool changed_ = false;
};

}  // namespace gravbox
