// The drawing and numeric services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/faults.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "platform/real_functions.h"
#include "platform/rounding.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

class Services : public ::testing::Test {
 protected:
  void SetUp() override { resetProgramState(); }

  static int litPixels() {
    int n = 0;
    for (const auto& row : screen.pixels)
      for (const std::uint8_t p : row) n += p != 0;
    return n;
  }
};

TEST_F(Services, RoundToIntTiesToEvenWithinRange) {
  const struct {
    double in;
    int out;
  } cases[] = {{2.5, 2},   {3.5, 4},          {-2.5, -2},        {-3.5, -4}, {0.49999997, 0},
               {1.5, 2},   {-0.5, 0},         {32767.4, 32767},  {-32768.4, -32768},
               {455.4, 455}, {23.6, 24}};
  for (const auto& c : cases) EXPECT_EQ(roundToInt(c.in), c.out) << c.in;
  EXPECT_EQ(pendingFault(), Fault::none);
}

TEST_F(Services, RoundToIntBeyondRangeIsAnOverflowFault) {
  for (const double v : {32767.5, -32768.6, 1e30, std::numeric_limits<double>::quiet_NaN()}) {
    clearFaults();
    roundToInt(v);
    EXPECT_EQ(pendingFault(), Fault::overflow) << v;
  }
}

TEST_F(Services, SetPixelRoundsKeepsLowBitsAndSkipsOffScreenPoints) {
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

TEST_F(Services, DrawLineDrawsBothEndsAndOnlyTheOnScreenPart) {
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

TEST_F(Services, DrawLineStepsOnePixelAlongTheLongerAxis) {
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
TEST_F(Services, DrawLineLandsOnTheIdealLinesNearestPixels) {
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
TEST_F(Services, MarkRowsWrittenMarksExactlyItsRows) {
  enum Before { none, all, allButLastOfRange, rangeOnly, rangeButFirst };
  const struct {
    int y1, y2;
  } ranges[] = {{0, 0}, {0, 8}, {3, 10}, {6, 9}, {100, 100}, {100, 107}, {100, 108}, {100, 115},
                {100, 116}, {470, 479}, {472, 479}, {479, 479}, {0, 479}};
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

TEST_F(Services, BoxesTakeTheirCornersInEitherOrder) {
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

TEST_F(Services, BoxesAreClippedToTheScreen) {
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
TEST_F(Services, AFillFindsOnePixelOutOfColourAnywhereInItsRun) {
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

TEST_F(Services, ClearScreenAndGraphicsModeLeaveColourZero) {
  fillBox(0, 0, 639, 479, 9);
  clearScreen();
  EXPECT_EQ(litPixels(), 0);
}

TEST(Random, EqualSeedsGiveEqualSequences) {
  float first[64], second[64], other[64];
  seedRandom(43200.0F);
  for (float& v : first) v = randomUnit();
  seedRandom(43200.0F);
  for (float& v : second) v = randomUnit();
  seedRandom(43200.055F);
  for (float& v : other) v = randomUnit();
  EXPECT_TRUE(std::equal(std::begin(first), std::end(first), std::begin(second)));
  EXPECT_FALSE(std::equal(std::begin(first), std::end(first), std::begin(other)));
}

TEST(Random, ValuesLieInTheHalfOpenUnitInterval) {
  seedRandom(1.0F);
  float lo = 1.0F, hi = 0.0F;
  for (int k = 0; k < 200000; ++k) {
    const float r = randomUnit();
    ASSERT_GE(r, 0.0F);
    ASSERT_LT(r, 1.0F);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  EXPECT_LT(lo, 0.001F);
  EXPECT_GT(hi, 0.999F);
  // The largest output the generator can give maps below 1 exactly.
  EXPECT_LT(static_cast<float>(0xFFFFFFFFU >> 8U) * 0x1p-24F, 1.0F);
}

TEST(Random, FollowsThePcg32ReferenceSequence) {
  // PCG32 seeded with initstate 42, initseq 54 gives these first outputs;
  // randomUnit keeps their top 24 bits.
  seedRandom(std::bit_cast<float>(42U));
  const std::uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (const std::uint32_t e : expected) EXPECT_EQ(randomUnit(), static_cast<float>(e >> 8U) * 0x1p-24F);
}

TEST(RealFunctions, BasicValues) {
  EXPECT_EQ(signOf(-3.0F), -1.0F);
  EXPECT_EQ(signOf(0.0F), 0.0F);
  EXPECT_EQ(signOf(2.0F), 1.0F);
  EXPECT_EQ(absoluteValue(-2.5F), 2.5F);
  EXPECT_EQ(squareRoot(16.0F), 4.0F);
}

// A float as C99 hex, sign and all: -0 and 0 differ, and a failure reads plainly.
std::string hex(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
  return text;
}

TEST(RealFunctions, GiveTheCorrectlyRoundedValues) {
  // Each value from MPFR (mpfr_sin, mpfr_cos, mpfr_atan at 24 bits, to nearest,
  // with a float's subnormals), computed once and written down here.
  const struct {
    float x;
    float sin;
    float cos;
    float atan;
  } cases[] = {
      {0.0F, 0.0F, 1.0F, 0.0F},
      {-0.0F, -0.0F, 1.0F, -0.0F},
      {0x1p-149F, 0x1p-149F, 1.0F, 0x1p-149F},        // the least denormal
      {-0x1.8p-130F, -0x1.8p-130F, 1.0F, -0x1.8p-130F},  // a denormal
      {0x1p-11F, 0x1.fffffep-12F, 0x1.fffffcp-1F, 0x1.fffffep-12F},  // past the shortcut for tiny angles
      {0x1.8p-11F, 0x1.7ffffep-11F, 0x1.fffff8p-1F, 0x1.7ffffcp-11F},
      {0.5F, 0x1.eaee88p-2F, 0x1.c1528p-1F, 0x1.dac67p-2F},
      {1.0F, 0x1.aed548p-1F, 0x1.14a28p-1F, 0x1.921fb6p-1F},
      {0x1.921fb6p+0F, 1.0F, -0x1.777a5cp-25F, 0x1.00fe98p+0F},  // the float nearest pi/2
      {0x1.921fb6p+1F, -0x1.777a5cp-24F, -1.0F, 0x1.433b8ap+0F},  // the float nearest pi
      {-0x1.2d97c8p+2F, 1.0F, 0x1.99bc5cp-27F, -0x1.5c97d4p+0F},  // near -3pi/2, the gauges' far end
      // Near a rounding boundary in double, these take the double-double path:
      // the sine of the first two, the cosine of the next three, the
      // arctangent of the last three. glibc 2.36 misrounds the cosines of
      // 0x1.71e008p-1 and 0x1.692e28p+39 and the arctangents of 0x1.98799ap-1
      // and 0x1.c63b5ep+0, each by one ulp.
      {0x1.8e3936p+1F, 0x1.f32bdcp-6F, -0x1.ffc328p-1F, 0x1.42823p+0F},
      {0x1.487cf4p+20F, -0x1.50876p-2F, 0x1.e38f94p-1F, 0x1.921fa8p+0F},
      {0x1.71e008p-1F, 0x1.528854p-1F, 0x1.801be8p-1F, 0x1.404ff4p-1F},
      {0x1.acc236p+20F, 0x1.c8256ep-1F, 0x1.d1143ap-2F, 0x1.921facp+0F},
      {0x1.692e28p+39F, -0x1.af76dp-1F, 0x1.13a64ep-1F, 0x1.921fb6p+0F},
      {0x1.98799ap-1F, 0x1.6e806cp-1F, 0x1.65851ep-1F, 0x1.58c7dap-1F},
      {0x1.c63b5ep+0F, 0x1.f56e1ep-1F, -0x1.9dfde4p-3F, 0x1.0ebd92p+0F},
      {0x1.043fdep+2F, -0x1.98d57ap-1F, -0x1.343806p-1F, 0x1.5464dp+0F},
      // Large angles, reduced exactly; atan is flat at pi/2 from 2^26 on.
      {0x1.fffffep+25F, -0x1.ec53d4p-1F, 0x1.191fbap-2F, 0x1.921fb6p+0F},
      {1e10F, -0x1.f334c8p-2F, 0x1.bf098ap-1F, 0x1.921fb6p+0F},
      {1e30F, -0x1.95136p-1F, -0x1.392444p-1F, 0x1.921fb6p+0F},
      {std::numeric_limits<float>::max(), -0x1.0b3366p-1F, 0x1.b4bf2cp-1F, 0x1.921fb6p+0F},
      {-std::numeric_limits<float>::max(), 0x1.0b3366p-1F, 0x1.b4bf2cp-1F, -0x1.921fb6p+0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.x));
    EXPECT_EQ(hex(sine(c.x)), hex(c.sin));
    EXPECT_EQ(hex(cosine(c.x)), hex(c.cos));
    EXPECT_EQ(hex(arctangent(c.x)), hex(c.atan));
  }
}

TEST(RealFunctions, NotANumberAndInfinity) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const float x : {nan, -nan, infinity, -infinity}) {
    SCOPED_TRACE(hex(x));
    EXPECT_TRUE(std::isnan(sine(x)));
    EXPECT_TRUE(std::isnan(cosine(x)));
  }
  EXPECT_TRUE(std::isnan(arctangent(nan)));
  EXPECT_EQ(hex(arctangent(infinity)), hex(0x1.921fb6p+0F));
  EXPECT_EQ(hex(arctangent(-infinity)), hex(-0x1.921fb6p+0F));
}

}  // namespace
}  // namespace gravbox
