// The drawing and numeric services.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
  EXPECT_EQ(floorOf(-1.5F), -2.0F);
  EXPECT_EQ(squareRoot(16.0F), 4.0F);
  EXPECT_EQ(wholePower(-2.0F, 3), -8.0F);
  EXPECT_EQ(wholePower(-2.0F, 2), 4.0F);
  EXPECT_EQ(wholePower(5.0F, 0), 1.0F);
  EXPECT_FLOAT_EQ(arctangent(1.0F), 0.78539819F);
  EXPECT_EQ(cosine(0.0F), 1.0F);
  EXPECT_EQ(sine(0.0F), 0.0F);
}

}  // namespace
}  // namespace gravbox
