// The drawing services: points, lines, boxes, fills and the rows they mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/faults.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override { resetProgramState(); }

  static int litPixels() {
    int n = 0;
    for (const auto& row : screen.pixels)
      for (const std::uint8_t p : row) n += p != 0;
    return n;
  }
};

TEST_F(Drawing, SetPixelRoundsKeepsLowBitsAndSkipsOffScreenPoints) {
  setPixel(10.5, 20.5, 3);  // ties to even: (10, 20)
  EXPECT_EQ(pixelAt(10, 20), 3);
  setPixel(11.5, 21.5, 7);  // (12, 22)
  EXPECT_EQ(pixelAt(12, 22), 7);
  setPixel(5, 5, -32);  // low four bits of -32 are 0
  setPixel(6, 5, 17);
  setPixel(7, 5, -1);
  EXPECT_EQ(pixelAt(5, 5), 0);
  EXPECT_EQ(pixelAt(6, 5), 1);
  EXPECT_EQ(pixelAt(7, 5), 15);
  setPixel(639.4, 479.4, 9);
  EXPECT_EQ(pixelAt(639, 479), 9);
  setPixel(-0.5, 0, 4);  // rounds to 0: on the screen
  EXPECT_EQ(pixelAt(0, 0), 4);

  const int before = litPixels();
  for (const double far : {639.5, 640.0, -0.6, -1.0, 1e12, -1e30, std::numeric_limits<double>::infinity()}) {
    setPixel(far, 100, 15);
    setPixel(100, far, 15);
  }
  setPixel(100, 479.5, 15);
  EXPECT_EQ(litPixels(), before);
  EXPECT_EQ(pendingFault(), Fault::none) << "an off-screen point is no fault";
}

TEST_F(Drawing, DrawLineDrawsBothEndsAndOnlyTheOnScreenPart) {
  drawLine(100, 100, 106, 106, 5);
  for (int k = 0; k <= 6; ++k) EXPECT_EQ(pixelAt(100 + k, 100 + k), 5);
  EXPECT_EQ(litPixels(), 7);

  drawLine(300, 200, 300, 200, 6);  // a single point
  EXPECT_EQ(pixelAt(300, 200), 6);

  drawLine(514, 72, 522, 72, 10);
  for (int x = 514; x <= 522; ++x) EXPECT_EQ(pixelAt(x, 72), 10);
  EXPECT_EQ(pixelAt(513, 72), 0);
  EXPECT_EQ(pixelAt(523, 72), 0);

  // A line from far off the screen: only its on-screen part, ending at its end.
  clearScreen();
  drawLine(-1e9, 50, 20, 50, 2);
  for (int x = 0; x <= 20; ++x) EXPECT_EQ(pixelAt(x, 50), 2) << x;
  EXPECT_EQ(litPixels(), 21);

  clearScreen();
  drawLine(630, 470, 700, 540, 3);  // leaves the screen at the corner
  for (int k = 0; k <= 9; ++k) EXPECT_EQ(pixelAt(630 + k, 470 + k), 3);
  EXPECT_EQ(litPixels(), 10);
}

TEST_F(Drawing, DrawLineStepsOnePixelAlongTheLongerAxis) {
  drawLine(10, 10, 15, 13, 1);
  // One pixel per column, rising by the ideal line's nearest pixel.
  const int expectY[] = {10, 11, 11, 12, 12, 13};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(pixelAt(10 + k, expectY[k]), 1) << k;
  EXPECT_EQ(litPixels(), 6);
}

// Every pixel of a line, on the screen or leaving it, is step k along the
// longer axis and the ideal line's nearest pixel across it (halves away from
// the start), worked out here on its own from that rule: over random short and
// long lines in every direction.
TEST_F(Drawing, DrawLineLandsOnTheIdealLinesNearestPixels) {
  std::uint32_t seed = 7;
  const auto next = [&seed](int n) {
    seed = seed * 1664525U + 1013904223U;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int k = 0; k < 240; ++k) {
    const int span = k % 2 == 0 ? 17 : 900;  // needle-sized, or reaching off the screen
    const int ax = next(screenWidth), ay = next(screenHeight);
    const int bx = ax + next(span) - span / 2, by = ay + next(span) - span / 2;
    clearScreen();
    drawLine(ax, ay, bx, by, 12);
    static bool expected[screenHeight][screenWidth];
    std::fill(&expected[0][0], &expected[0][0] + screenHeight * screenWidth, false);
    const int adx = std::abs(bx - ax), ady = std::abs(by - ay);
    const bool alongX = adx >= ady;
    const int major = std::max(adx, ady), minor = std::min(adx, ady);
    const int sx = bx < ax ? -1 : 1, sy = by < ay ? -1 : 1;
    for (int step = 0; step <= major; ++step) {
      const int across = major == 0 ? 0 : (2 * step * minor + major) / (2 * major);
      const int x = ax + sx * (alongX ? step : across), y = ay + sy * (alongX ? across : step);
      if (x >= 0 && x < screenWidth && y >= 0 && y < screenHeight) expected[y][x] = true;
    }
    for (int y = 0; y < screenHeight; ++y)
      for (int x = 0; x < screenWidth; ++x)
        ASSERT_EQ(pixelAt(x, y) == 12, expected[y][x])
            << "line (" << ax << ", " << ay << ") to (" << bx << ", " << by << "), pixel (" << x << ", " << y << ")";
  }
}

// Marking rows as written: exactly the rows asked for end up marked, whatever
// was marked before, at the screen's edges too; no other row changes.
TEST_F(Drawing, MarkRowsWrittenMarksExactlyItsRows) {
  enum Before { none, all, allButLastOfRange, rangeOnly, rangeButFirst };
  const struct {
    int y1, y2;
  } ranges[] = {{0, 0}, {0, 8}, {3, 10}, {6, 9}, {100, 100}, {100, 107}, {100, 108}, {100, 115},
                {100, 116}, {100, 123}, {100, 124}, {456, 479}, {470, 479}, {472, 479}, {479, 479}, {0, 479}};
  for (const auto& r : ranges)
    for (const Before before : {none, all, allButLastOfRange, rangeOnly, rangeButFirst}) {
      SCOPED_TRACE(testing::Message() << "rows " << r.y1 << ".." << r.y2 << ", before " << before);
      bool marks[screenHeight];
      for (int y = 0; y < screenHeight; ++y) {
        const bool inRange = y >= r.y1 && y <= r.y2;
        marks[y] = before == all || (before == allButLastOfRange && y != r.y2) || (before == rangeOnly && inRange) ||
                   (before == rangeButFirst && inRange && y != r.y1) ||
                   (before == none && y % 3 == 0 && !inRange);  // a pattern outside, to be kept
      }
      std::copy(std::begin(marks), std::end(marks), std::begin(screen.rowChanged));
      screen.changed = false;
      markRowsWritten(r.y1, r.y2);
      EXPECT_TRUE(screen.changed);
      for (int y = 0; y < screenHeight; ++y)
        ASSERT_EQ(screen.rowChanged[y], marks[y] || (y >= r.y1 && y <= r.y2)) << "row " << y;
    }
}

TEST_F(Drawing, BoxesTakeTheirCornersInEitherOrder) {
  const struct {
    double x1, y1, x2, y2;
  } corners[] = {{20, 20, 30, 25}, {30, 25, 20, 20}, {20, 25, 30, 20}, {30, 20, 20, 25}};
  for (const auto& c : corners) {
    clearScreen();
    drawBox(c.x1, c.y1, c.x2, c.y2, 11);
    EXPECT_EQ(litPixels(), 2 * 11 + 2 * 4);
    EXPECT_EQ(pixelAt(20, 20), 11);
    EXPECT_EQ(pixelAt(30, 25), 11);
    EXPECT_EQ(pixelAt(25, 22), 0);

    clearScreen();
    fillBox(c.x1, c.y1, c.x2, c.y2, 4);
    EXPECT_EQ(litPixels(), 11 * 6);
    EXPECT_EQ(pixelAt(25, 22), 4);
    EXPECT_EQ(pixelAt(31, 22), 0);
  }
}

TEST_F(Drawing, BoxesAreClippedToTheScreen) {
  fillBox(-100, -100, 1e9, 1e9, 7);
  EXPECT_EQ(litPixels(), screenWidth * screenHeight);
  clearScreen();
  drawBox(-10, -10, 650, 490, 7);  // entirely off the screen
  EXPECT_EQ(litPixels(), 0);
  drawBox(600, 400, 700, 500, 7);  // only its top and left sides show
  EXPECT_EQ(litPixels(), 40 + 80 - 1);
}

// A fill compares its rows eight bytes a load, the last load overlapping the
// one before: one pixel out of colour anywhere in a run, of any length and
// start, must still repaint the run and mark its row; a run already in its
// colour must not.
TEST_F(Drawing, AFillFindsOnePixelOutOfColourAnywhereInItsRun) {
  const int row = 100;
  for (const int start : {0, 3, 8, 613})
    for (int length = 1; length <= 27; ++length)
      for (int odd = -1; odd < length; ++odd) {
        clearScreen();
        fillBox(start, row, start + length - 1, row, 6);
        if (odd >= 0) screen.pixels[row][start + odd] = 2;
        std::fill(std::begin(screen.rowChanged), std::end(screen.rowChanged), false);
        screen.changed = false;
        fillBox(start, row, start + length - 1, row, 6);
        const bool due = odd >= 0;
        ASSERT_EQ(screen.rowChanged[row], due) << "start " << start << ", length " << length << ", pixel " << odd;
        ASSERT_EQ(screen.changed, due) << "start " << start << ", length " << length << ", pixel " << odd;
        for (int x = std::max(start - 1, 0); x <= std::min(start + length, screenWidth - 1); ++x) {
          ASSERT_EQ(pixelAt(x, row), x >= start && x < start + length ? 6 : 0) << "x " << x << ", length " << length;
        }
      }
}

TEST_F(Drawing, ClearScreenAndGraphicsModeLeaveColourZero) {
  fillBox(0, 0, 639, 479, 9);
  clearScreen();
  EXPECT_EQ(litPixels(), 0);
}

}  // namespace
}  // namespace gravbox
