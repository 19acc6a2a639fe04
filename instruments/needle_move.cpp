/*
 * Draws the old and the new needle into row bitmasks, lists the pixels set in just one of them,
 * and keeps the result in a table that later calls with the same arguments read.
 */
#include "instruments/needle_move.h"

#include <algorithm>
#include <cstdint>

#include "platform/line_steps.h"

namespace gravbox {

namespace {

constexpr int reach = needleEndReach;
constexpr int size = 2 * reach + 1;

// A needle's pixels, bit x + 8 of row y + 8 for the pixel (centre + (x, y)).
struct Shape {
  std::uint32_t rows[size];
};

Shape shapeOf(int dx, int dy) {
  Shape shape{};
  forEachLinePixel(0, 0, dx, dy,
                   [&](int x, int y) { shape.rows[y + reach] |= 1U << static_cast<unsigned>(x + reach); });
  return shape;
}

struct KnownMove {
  bool known;
  NeedleMove move;
};
// Worked out on first use; each depends on its end and step alone.
KnownMove knownMoves[size][size][9];

NeedleMove moveBetween(int dx, int dy, int ox, int oy) {
  const Shape from = shapeOf(dx, dy);
  // The rows are indexed unchecked, so the moved end must lie within reach too.
  const Shape to = shapeOf(dx + ox, dy + oy);
  NeedleMove move{};
  for (int r = 0; r < size; ++r) {
    const auto add = [&](std::uint32_t bits, PixelOffset* list, int& count) {
      for (int x = 0; x < size; ++x)
        if ((bits >> static_cast<unsigned>(x) & 1U) != 0)
          list[count++] = {static_cast<signed char>(x - reach), static_cast<signed char>(r - reach)};
    };
    add(from.rows[r] & ~to.rows[r], move.wiped, move.wipedCount);
    add(to.rows[r] & ~from.rows[r], move.lit, move.litCount);
  }
  // Both needles start on row 0, so it always counts: dy = -3 with oy = -1 gives top -4, bottom 0.
  move.top = std::min({0, dy, dy + oy});
  move.bottom = std::max({0, dy, dy + oy});
  return move;
}

}  // namespace

const NeedleMove& needleMove(int dx, int dy, int ox, int oy) {
  // The step picks one of nine slots: ox = 1, oy = 0 gives 1 * 3 + 2 = 5.
  KnownMove& k = knownMoves[dy + reach][dx + reach][(oy + 1) * 3 + (ox + 1)];
  if (!k.known) {
    k.move = moveBetween(dx, dy, ox, oy);
    k.known = true;
  }
  return k.move;
}

}  // namespace gravbox
