#pragma once
// Screen checks shared by the picture and panel tests.

#include <gtest/gtest.h>

#include <initializer_list>

#include "panel/picture.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"

namespace gravbox {

// A colour that no picture holds, painted where a test wants to see what gets drawn.
inline constexpr int markerColour = 13;

struct Rect {
  int x1, y1, x2, y2;  // corners included
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

inline void paint(const Rect& r, int colour) { fillBox(r.x1, r.y1, r.x2, r.y2, colour); }

// The picture's own colours fill x left+1 .. left+W, y top .. top+15.
inline ::testing::AssertionResult screenShows(const Picture& picture, int left, int top) {
  for (int c = 1; c <= picture.width; ++c)
    for (int r = 0; r < pictureHeight; ++r) {
      const int want = pictureColour(picture.rows[r][c - 1]);
      const int got = pixelAt(left + c, top + r);
      if (got != want)
        return ::testing::AssertionFailure() << "column " << c << " row " << r << " (" << left + c << ", " << top + r
                                             << "): colour " << got << ", not " << want;
    }
  return ::testing::AssertionSuccess();
}

// The pixels of `painted` (all marker before) that lost the marker outside the `drawn` rectangles.
inline int changedOutside(const Rect& painted, std::initializer_list<Rect> drawn) {
  int n = 0;
  for (int y = painted.y1; y <= painted.y2; ++y)
    for (int x = painted.x1; x <= painted.x2; ++x) {
      bool inside = false;
      for (const Rect& d : drawn) inside |= d.contains(x, y);
      n += !inside && pixelAt(x, y) != markerColour;
    }
  return n;
}

}  // namespace gravbox
