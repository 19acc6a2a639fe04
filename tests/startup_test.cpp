// What start-up leaves behind, before the first pass of the main loop.
#include <gtest/gtest.h>

#include <array>

#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "hosts/headless/headless_host.h"
#include "platform/clock.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

// Each fixture test runs start-up alone, by giving a headless host a limit of zero passes, and
// then checks the global state it leaves: constants, tables, switches, body slots and screen. The
// host is gone by the time a test body runs, so the tests read the globals directly. The clock
// test makes its own runs at chosen times of day and compares the body arrangements they build.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    HeadlessHost h(1234.5F, {}, 0);
    const RunResult r = h.run();
    // A fatal failure here keeps the test body from running on a state that start-up did not
    // finish.
    ASSERT_FALSE(r.ended);
    ASSERT_EQ(r.passes, 0);
  }
};

// The orbit arrangement that start-up builds at this time of day.
std::array<Body, 15> arrangementAt(double timeOfDay) {
  HeadlessHost h(static_cast<float>(timeOfDay), {}, 0);
  h.run();
  // The body table is global and the next run rebuilds it, so the result is copied out by value.
  std::array<Body, 15> b{};
  for (int i = 0; i < 15; ++i) b[i] = bodyAt(i);
  return b;
}

// Compares exactly, without a tolerance, and leaves out the previous positions.
bool sameArrangement(const std::array<Body, 15>& a, const std::array<Body, 15>& b) {
  for (int i = 0; i < 15; ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].vx != b[i].vx || a[i].vy != b[i].vy || a[i].mass != b[i].mass)
      return false;
  return true;
}

TEST(StartUpClock, TwoStartsWithinOneClockTickGiveTheSameArrangement) {
  // Tick 786504 of the day begins at 43199.077 s and lasts 1 / 18.2065 s, about 0.055 s.
  const double tick = 786504 / clockTicksPerSecond;
  // The host takes a float, whose steps near 43199 are 1/256 s, about 0.004 s. The offsets stay
  // about 0.01 s away from the tick's edges at 0 and 0.055 s, so rounding cannot move a time into
  // another tick.
  const std::array<Body, 15> early = arrangementAt(tick + 0.01);
  EXPECT_TRUE(sameArrangement(early, arrangementAt(tick + 0.045))) << "late in the same tick";
  EXPECT_FALSE(sameArrangement(early, arrangementAt(tick + 0.065))) << "early in the next tick";
  EXPECT_FALSE(sameArrangement(early, arrangementAt(tick - 0.01))) << "late in the tick before";
}

TEST_F(StartUp, SetsTheWorldConstantsAndFillsTheTables) {
  EXPECT_EQ(pi, 3.1415926F);
  EXPECT_EQ(worldWidth, 480.0F);
  EXPECT_EQ(worldHeight, 480.0F);
  EXPECT_EQ(lastBody, 14.0F);
  EXPECT_EQ(cosTable[0], 1.0F);
  EXPECT_EQ(sinTable[0], 0.0F);
  // cos and sin of k/100 from MPFR, rounded to nearest; every entry is checked
  // against MPFR in tests/exhaustive.
  const struct {
    // The angle in hundredths of a radian. Entries 157, 314, 471 and 627 lie just short of each
    // quarter turn, where one of the two values is close to zero and its sign shows the quadrant.
    int k;
    float cos, sin;
  } entries[] = {
      {1, 0x1.fff972p-1F, 0x1.47acaep-7F},     {157, 0x1.a1812ap-11F, 0x1.fffff6p-1F},
      {314, -0x1.ffffd6p-1F, 0x1.a1812p-10F},  {471, -0x1.3920cep-9F, -0x1.ffffap-1F},
      {627, 0x1.fff49cp-1F, -0x1.b00b2cp-7F},
  };
  for (const auto& e : entries) {
    EXPECT_EQ(cosTable[e.k], e.cos) << e.k;
    EXPECT_EQ(sinTable[e.k], e.sin) << e.k;
  }
}

TEST_F(StartUp, SetsTheSwitchesToTheirDefaults) {
  EXPECT_EQ(showGauges, 0.0F);
  EXPECT_EQ(showTrails, 0.0F);
  EXPECT_EQ(colorBodies, 1.0F);
  EXPECT_EQ(frictionOn, 0.0F);
  EXPECT_EQ(halted, 0.0F);
  EXPECT_EQ(initialSetup, 1.0F);
  EXPECT_EQ(commandIndex, 9.0F) << "the last button drawn is EXIT";
}

TEST_F(StartUp, DrawsTheDoubleFrameAroundAnEmptyWorld) {
  for (int a = 20; a <= 459; ++a) {
    EXPECT_EQ(pixelAt(a, 20), 11);
    EXPECT_EQ(pixelAt(a, 459), 11);
    EXPECT_EQ(pixelAt(20, a), 11);
    EXPECT_EQ(pixelAt(459, a), 11);
  }
  for (int a = 22; a <= 457; ++a) {
    EXPECT_EQ(pixelAt(a, 22), 11);
    EXPECT_EQ(pixelAt(a, 457), 11);
    EXPECT_EQ(pixelAt(22, a), 11);
    EXPECT_EQ(pixelAt(457, a), 11);
  }
  // The one-pixel gap between the outer frame at 20 and 459 and the inner one at 22 and 457.
  for (int a = 21; a <= 458; ++a) {
    EXPECT_EQ(pixelAt(a, 21), 0);
    EXPECT_EQ(pixelAt(a, 458), 0);
    EXPECT_EQ(pixelAt(21, a), 0);
    EXPECT_EQ(pixelAt(458, a), 0);
  }
  // Counting gives one failure with a total instead of up to 434 x 434 separate ones.
  int lit = 0;
  for (int y = 23; y <= 456; ++y)
    for (int x = 23; x <= 456; ++x) lit += pixelAt(x, y) != 0;
  EXPECT_EQ(lit, 0) << "the bodies appear with the first step";
}

TEST_F(StartUp, LeavesTheUnusedSlotsEmpty) {
  for (int i = 15; i < bodySlots; ++i) {
    const Body b = bodyAt(i);
    EXPECT_EQ(b.x, 0.0F);
    EXPECT_EQ(b.y, 0.0F);
    EXPECT_EQ(b.vx, 0.0F);
    EXPECT_EQ(b.vy, 0.0F);
    EXPECT_EQ(b.mass, 0.0F);
    EXPECT_EQ(b.prevX, 0.0F);
    EXPECT_EQ(b.prevY, 0.0F);
  }
}

}  // namespace
}  // namespace gravbox
