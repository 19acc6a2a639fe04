#pragma once
// The pixels of a line between two whole-pixel ends, as drawLine colours them:
// one per step along the major axis, each the nearest pixel of the ideal line
// (halves away from the start).

#include <cstdlib>

namespace gravbox {

// Calls visit(x, y) for every pixel of the line from (ax, ay) to (bx, by), in
// drawing order, both ends included. No clipping: the caller keeps the ends
// where its pixels may go.
template <class Visit>
inline void forEachLinePixel(int ax, int ay, int bx, int by, Visit&& visit) {
  const int dx = bx - ax, dy = by - ay;
  const int stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -1 : 1;
  const bool alongX = std::abs(dx) >= std::abs(dy);
  const int major = alongX ? std::abs(dx) : std::abs(dy);
  const int twoMajor = 2 * major;
  const int twoMinor = 2 * (alongX ? std::abs(dy) : std::abs(dx));
  const int majorX = alongX ? stepX : 0, majorY = alongX ? 0 : stepY;
  const int minorX = alongX ? 0 : stepX, minorY = alongX ? stepY : 0;
  int x = ax, y = ay;
  int remainder = major;
  for (int k = 0; k <= major; ++k) {
    visit(x, y);
    // minor <= major: at most one pixel sideways per step. Chosen by
    // selection, not a branch: the pattern differs from one short line to the
    // next, so a branch would often be mispredicted.
    remainder += twoMinor;
    const bool sideways = remainder >= twoMajor;
    x += majorX + (sideways ? minorX : 0);
    y += majorY + (sideways ? minorY : 0);
    remainder -= sideways ? twoMajor : 0;
  }
}

}  // namespace gravbox
