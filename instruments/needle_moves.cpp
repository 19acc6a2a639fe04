// What changes on a gauge's face when its needle's end moves to another
// pixel: only the few pixels that one of the two needles covers and the other
// does not, worked out once for each move of the ring of needle ends
// (instruments/needle_ring.h).
#include <algorithm>
#include <bit>
#include <cstdint>

#include "instruments/gauge.h"
#include "instruments/gauge_cache.h"
#include "platform/line_steps.h"

namespace gravbox {

NeedleShape needleShape(int dx, int dy) {
  NeedleShape shape{};
  forEachLinePixel(0, 0, dx, dy, [&](int x, int y) {
    shape.rows[y + needleEndReach] |= 1U << static_cast<unsigned>(x + needleEndReach);
  });
  return shape;
}

namespace {

constexpr int reach = needleEndReach;
constexpr int size = needleEndSpan;

NeedleMove moveBetween(int dx, int dy, int ox, int oy) {
  const NeedleShape from = needleShape(dx, dy);
  const NeedleShape to = needleShape(dx + ox, dy + oy);
  NeedleMove move{};
  const auto add = [&](const std::uint32_t* rows, const std::uint32_t* without, int& count) {
    for (int r = 0; r < size; ++r)
      for (std::uint32_t bits = rows[r] & ~without[r]; bits != 0; bits &= bits - 1) {
        const int x = std::countr_zero(bits);
        const int k = move.wipedCount + move.litCount;
        move.changes[k] = {static_cast<signed char>(x - reach), static_cast<signed char>(r - reach)};
        move.onScreen[k] = static_cast<std::int16_t>((r - reach) * screenWidth + (x - reach));
        ++count;
      }
  };
  add(from.rows, to.rows, move.wipedCount);
  add(to.rows, from.rows, move.litCount);
  move.top = std::min({0, dy, dy + oy});
  move.bottom = std::max({0, dy, dy + oy});
  move.rows = rowBits(move.top, move.bottom);
  return move;
}

}  // namespace

NeedleMove needleMove(int dx, int dy, int ox, int oy) { return moveBetween(dx, dy, ox, oy); }

}  // namespace gravbox
