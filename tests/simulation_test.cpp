// The simulation step: draw, gravity and move passes, with capture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/faults.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "hosts/headless/headless_host.h"
#include "lane_sets.h"
#include "platform/random.h"
#include "state/program_state.h"
#include "sim_world.h"
#include "simulation/step.h"

namespace gravbox {
namespace {

constexpr float frictionFactor = 0.9999F;  // per partner

int litPixels() {
  int n = 0;
  for (const auto& row : screen.pixels)
    for (const std::uint8_t p : row) n += p != 0;
  return n;
}

bool allFinite(int i) {
  const Body b = bodyAt(i);
  for (const float v : {b.x, b.y, b.vx, b.vy, b.mass, b.prevX, b.prevY})
    if (!std::isfinite(v)) return false;
  return true;
}

class Step : public ::testing::Test {
 protected:
  void SetUp() override {
    prepareWorld(1.0F);
    colorBodies = 1.0F;
  }
  void TearDown() override { useGeneratorRandom(); }
};

TEST_F(Step, OnePullTowardsThePartnerThenTheMove) {
  placeBody(0, 100.0F, 100.0F, 0.0F, 0.0F, 1e9F);
  placeBody(1, 103.0F, 104.0F, 0.25F, 0.0F, 0.5F);  // r = 5, r² = 25

  simulationStep();

  // Pull on body 1: (1e9 / 25) / 1e9 = 0.04, along (-3, -4) without dividing by r.
  EXPECT_FLOAT_EQ(bodies.vx[1], 0.25F - 0.12F);
  EXPECT_FLOAT_EQ(bodies.vy[1], -0.16F);
  // Pull on body 0: (0.5 / 25) / 1e9 = 2e-11, along (3, 4).
  EXPECT_FLOAT_EQ(bodies.vx[0], 6e-11F);
  EXPECT_FLOAT_EQ(bodies.vy[0], 8e-11F);
  // The move uses the new velocity and remembers where the body was drawn.
  EXPECT_EQ(bodies.prevX[1], 103.0F);
  EXPECT_EQ(bodies.prevY[1], 104.0F);
  EXPECT_FLOAT_EQ(bodies.x[1], 103.13F);
  EXPECT_FLOAT_EQ(bodies.y[1], 103.84F);
  EXPECT_EQ(bodies.x[0], 100.0F);  // 6e-11 is below half a unit of 100
  EXPECT_EQ(pixelAt(100, 100), 15);
  EXPECT_EQ(pixelAt(103, 104), 14);
  EXPECT_EQ(litPixels(), 2);
}

// Body 0 (mass mi) lies dx to the left of its partner body 1 (mass mj).
struct CaptureCase {
  const char* what;
  float dx, mi, mj;
  bool captured;
  float vx;  // body 0's velocity afterwards when not captured
};

// Shown by name: the default would print the bytes, pointers and all.
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.what; }

// Under every lane set: the lanes settle a pair they see no capture in, so
// without the plain pass alone the plain pass would never meet a pull of
// exactly 1. A set this processor cannot run is skipped, saying so.
class Capture : public ::testing::TestWithParam<std::tuple<CaptureCase, LaneSet>> {
 protected:
  void SetUp() override {
    const LaneSet lanes = std::get<1>(GetParam());
    if (!laneSetRunsHere(lanes)) GTEST_SKIP() << laneSetMissing(lanes);
    prepareWorld(1.0F);
    useLaneSet(lanes);
  }
  void TearDown() override {
    useLaneSet(bestLaneSet());
    useGeneratorRandom();
  }
};

TEST_P(Capture, StrictlyAboveOneCapturesAndNothingBecomesNonFinite) {
  const CaptureCase& c = std::get<0>(GetParam());
  placeBody(0, 100.0F, 100.0F, 0.0F, 0.0F, c.mi);
  placeBody(1, 100.0F + c.dx, 100.0F, 0.0F, 0.0F, c.mj);
  const float script[] = {0.2F, 0.1F, 0.5F};  // respawn at (-100, -200), mass 0.5
  useScriptedRandom(script, 3);

  gravityPass();

  if (c.captured) {
    EXPECT_EQ(scriptedRandomUsed(), 3U);
    EXPECT_EQ(bodies.mass[1], c.mi + c.mj);
    EXPECT_EQ(bodies.x[0], -100.0F);
    EXPECT_EQ(bodies.y[0], -200.0F);
    EXPECT_EQ(bodies.vx[0], 1.0F);
    EXPECT_EQ(bodies.vy[0], 0.0F);
    EXPECT_EQ(bodies.mass[0], 0.5F);
  } else {
    EXPECT_EQ(scriptedRandomUsed(), 0U);
    EXPECT_EQ(bodies.mass[1], c.mj);
    EXPECT_EQ(bodies.x[0], 100.0F);
    EXPECT_EQ(bodies.vx[0], c.vx);
    EXPECT_EQ(bodies.vy[0], 0.0F);
  }
  EXPECT_TRUE(allFinite(0));
  EXPECT_TRUE(allFinite(1));
  EXPECT_EQ(pendingFault(), Fault::none);
}

const CaptureCase captureCases[] = {
    // (1e9 / 1) / 1e9 is exactly 1: no capture, the pull of 1 x dx is added.
    CaptureCase{"pull_exactly_one", 1.0F, 512.0F, 1e9F, false, 1.0F},
    // 1e9 + 64 is the next single above 1e9: the pull rounds to 1 + 2^-23.
    CaptureCase{"pull_just_above_one", 1.0F, 512.0F, 1e9F + 64.0F, true, 0.0F},
    CaptureCase{"one_point", 0.0F, 512.0F, 1e9F, true, 0.0F},
    CaptureCase{"one_point_massless_partner", 0.0F, 0.0F, 0.0F, false, 0.0F},
    // r² = 1e-40 is a tiny single; 1e9 / 1e-40 is beyond the single range.
    CaptureCase{"pull_beyond_range", 1e-20F, 512.0F, 1e9F, true, 0.0F},
    CaptureCase{"pull_beyond_range_massless_partner", 1e-20F, 0.0F, 0.0F, false, 0.0F},
    // dx² is below the smallest single: r is 0.
    CaptureCase{"distance_squared_underflows", 1e-30F, 512.0F, 1e9F, true, 0.0F},
};

INSTANTIATE_TEST_SUITE_P(Cases, Capture, ::testing::Combine(::testing::ValuesIn(captureCases),
                                                            ::testing::ValuesIn(allLaneSets())),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).what) + "_" +
                                  laneSetName(std::get<1>(info.param));
                         });

TEST_F(Step, CaptureMidPassIsSeenByTheLaterPairs) {
  lastBody = 2.0F;
  frictionOn = 1.0F;
  placeBody(0, 240.5F, 240.0F, 0.3F, 0.2F, 5e8F);  // 0.5 from body 1: pull 4
  placeBody(1, 240.0F, 240.0F, 0.0F, 0.0F, 1e9F);
  placeBody(2, 240.0F, 340.0F, 0.0F, 0.0F, 0.0F);
  const float script[] = {0.24F, 0.14F, 0.5F};  // respawn at (-60, -160), mass 0.5
  useScriptedRandom(script, 3);

  simulationStep();

  EXPECT_EQ(scriptedRandomUsed(), 3U);
  EXPECT_EQ(bodies.mass[1], 1.5e9F) << "body 0's old mass joins body 1";
  EXPECT_EQ(bodies.mass[0], 0.5F);
  // Body 0 restarts at (1, 0); the massless body 2 adds no pull, only one
  // friction factor: the capturing pair itself applies none.
  EXPECT_EQ(bodies.vx[0], frictionFactor);
  EXPECT_EQ(bodies.vy[0], 0.0F);
  EXPECT_EQ(bodies.prevX[0], -60.0F);
  EXPECT_EQ(bodies.prevY[0], -160.0F);
  EXPECT_EQ(bodies.x[0], -60.0F + frictionFactor);

  // Body 1 is pulled by body 0 at its new place, 500 away along (-300, -400),
  // with its new mass: (0.5 / 250000) / 1e9 = 2e-15; then two friction factors.
  const double ff = static_cast<double>(frictionFactor) * frictionFactor;
  EXPECT_NEAR(bodies.vx[1], -6e-13 * ff, 1e-18);
  EXPECT_NEAR(bodies.vy[1], -8e-13 * ff, 1e-18);

  // Body 2 is pulled by body 0 along (-300, -500) and then by body 1, 100 above
  // it, with mass 1.5e9: pull 1.5e-4.
  const double p0 = 0.5 / 340000.0 / 1e9;
  EXPECT_NEAR(bodies.vx[2], p0 * -300.0 * ff, 1e-18);
  EXPECT_NEAR(bodies.vy[2], (p0 * -500.0 * frictionFactor - 0.015) * frictionFactor, 1e-8);

  // Bodies 0 and 1 were both drawn at pixel (240, 240); the respawn erased it.
  EXPECT_EQ(pixelAt(240, 240), 0);
  EXPECT_EQ(pixelAt(240, 340), 13);
}

TEST_F(Step, AfterACaptureTheLaterPartnersPullFromTheNewPosition) {
  lastBody = 2.0F;
  placeBody(0, 240.5F, 240.0F, 0.3F, 0.2F, 5e8F);  // captured by body 1
  placeBody(1, 240.0F, 240.0F, 0.0F, 0.0F, 1e9F);
  placeBody(2, -60.0F, -150.0F, 0.0F, 0.0F, 1e9F);  // 10 below where body 0 comes back
  const float script[] = {0.24F, 0.14F, 0.5F};        // respawn at (-60, -160), mass 0.5
  useScriptedRandom(script, 3);

  gravityPass();

  ASSERT_EQ(bodies.x[0], -60.0F);
  // Seen from (-60, -160), body 2 lies straight below at distance 10; from
  // the old place it would pull along (-300.5, -390) instead.
  const float pull = (1e9F / 100.0F) / 1e9F;
  EXPECT_EQ(bodies.vx[0], 1.0F);
  EXPECT_EQ(bodies.vy[0], pull * 10.0F);
}

TEST_F(Step, FrictionOnceAfterEveryPartner) {
  for (const float friction : {0.0F, 1.0F}) {
    SCOPED_TRACE(friction);
    prepareWorld(14.0F);
    frictionOn = friction;
    // Massless bodies: no pulls, only the friction.
    for (int i = 0; i <= 14; ++i) {
      const auto n = static_cast<float>(i);
      placeBody(i, 30.0F + 20.0F * n, 50.0F + 10.0F * n, 1.0F - n / 32.0F, -0.5F + n / 64.0F, 0.0F);
    }

    gravityPass();

    for (int i = 0; i <= 14; ++i) {
      const auto n = static_cast<float>(i);
      float vx = 1.0F - n / 32.0F;
      float vy = -0.5F + n / 64.0F;
      if (friction == 1.0F)
        for (int partner = 0; partner < 14; ++partner) {
          vx = frictionFactor * vx;
          vy = frictionFactor * vy;
        }
      EXPECT_EQ(bodies.vx[i], vx) << i;
      EXPECT_EQ(bodies.vy[i], vy) << i;
    }
  }
  EXPECT_NEAR(bodies.vx[0], 0.9986, 1e-4);
}

TEST_F(Step, FrictionDampsEachPullByThePartnersAfterIt) {
  lastBody = 2.0F;
  frictionOn = 1.0F;
  placeBody(0, 100.0F, 100.0F, 1.0F, 0.0F, 0.0F);
  placeBody(1, 300.0F, 100.0F, 0.0F, 0.0F, 0.0F);
  placeBody(2, 100.0F, 110.0F, 0.0F, 0.0F, 1e9F);  // pull (1e9 / 100) / 1e9 = 0.01 on body 0

  gravityPass();

  EXPECT_EQ(bodies.vx[0], frictionFactor * frictionFactor) << "damped after partner 1 and after partner 2";
  EXPECT_FLOAT_EQ(bodies.vy[0], 0.1F * frictionFactor) << "the pull of partner 2, damped once after it";
}

// A position given to one body, as its current and as its previous position.
struct WindowCase {
  const char* what;
  float x, y;
  int pixelX, pixelY;  // where it is drawn; -1 when it is not
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.what; }

class DrawWindow : public ::testing::TestWithParam<WindowCase> {
 protected:
  void SetUp() override { prepareWorld(0.0F); }
};

TEST_P(DrawWindow, OnlyInsideTheUnroundedWindow) {
  const WindowCase& c = GetParam();
  SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y);
  const bool drawn = c.pixelX >= 0;

  placeBody(0, c.x, c.y, 0.0F, 0.0F, 0.0F);  // current position, colour 15
  drawPass();
  EXPECT_EQ(litPixels(), drawn ? 1 : 0);
  if (drawn) {
    EXPECT_EQ(pixelAt(c.pixelX, c.pixelY), 15);
  }

  screen = Framebuffer{};
  showTrails = 1.0F;
  placeBody(0, -1000.0F, -1000.0F, 0.0F, 0.0F, 0.0F);
  bodies.prevX[0] = c.x;  // previous position, trail colour 1
  bodies.prevY[0] = c.y;
  drawPass();
  EXPECT_EQ(litPixels(), drawn ? 1 : 0);
  if (drawn) {
    EXPECT_EQ(pixelAt(c.pixelX, c.pixelY), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, DrawWindow,
    ::testing::Values(WindowCase{"low_corner", 24.0F, 24.0F, 24, 24},
                      WindowCase{"high_corner", 455.0F, 455.0F, 455, 455},
                      WindowCase{"high_x_low_y", 455.0F, 24.0F, 455, 24},
                      WindowCase{"low_x_high_y", 24.0F, 455.0F, 24, 455},
                      WindowCase{"just_below_low", 23.99F, 100.0F, -1, -1},
                      WindowCase{"just_above_high", 100.0F, 455.01F, -1, -1},
                      // They round to 455 and 24, but lie beyond 455 and below 24.
                      WindowCase{"rounds_to_high", 455.4F, 100.0F, -1, -1},
                      WindowCase{"rounds_to_low", 23.6F, 100.0F, -1, -1},
                      WindowCase{"half_past_high", 455.5F, 100.0F, -1, -1},
                      // Every previous position when the program starts.
                      WindowCase{"start_position", 0.0F, 0.0F, -1, -1}),
    [](const auto& info) { return std::string(info.param.what); });

// The draw pass sets what the plain one sets, one setPixel at a time: on
// ties, where the window reaches past the screen's edge, and with a colour
// switch that holds neither 0 nor 1.
TEST_F(Step, TheDrawPassSetsWhatThePlainPassSets) {
  const struct {
    const char* what;
    float worldWidth, colours, firstX;
  } cases[] = {
      {"ties, to even", 480.0F, 1.0F, 100.5F},
      {"ties, colours off", 480.0F, 0.0F, 24.5F},
      {"a world wider than the screen", 700.0F, 1.0F, 630.5F},
      {"half a colour step", 480.0F, 0.5F, 100.0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prepareWorld(14.0F);
    worldWidth = c.worldWidth;
    colorBodies = c.colours;
    for (int i = 0; i <= 14; ++i) {
      const float x = c.firstX + 2.0F * static_cast<float>(i);
      placeBody(i, x, 30.5F + 25.0F * static_cast<float>(i), 0.0F, 0.0F, 0.0F);
      bodies.prevX[i] = x + 1.0F;
      bodies.prevY[i] = bodies.y[i] + 0.5F;
    }
    plainDrawPass();
    const auto plain = std::make_unique<Framebuffer>(screen);
    screen = Framebuffer{};
    drawPass();
    EXPECT_EQ(std::memcmp(plain->pixels, screen.pixels, sizeof screen.pixels), 0);
    EXPECT_EQ(std::memcmp(plain->rowChanged, screen.rowChanged, sizeof screen.rowChanged), 0);
    EXPECT_TRUE(screen.changed);
    EXPECT_GE(litPixels(), 5);  // in the wider world, five bodies on the screen
  }
}

TEST_F(Step, ALaterBodysDotOrEraseWinsThePixel) {
  lastBody = 2.0F;
  placeBody(0, 100.0F, 100.0F, 0.0F, 0.0F, 0.0F);
  bodies.prevX[0] = 150.0F;
  bodies.prevY[0] = 150.0F;
  placeBody(1, 200.0F, 200.0F, 0.0F, 0.0F, 0.0F);
  bodies.prevX[1] = 100.3F;  // rounds to body 0's pixel
  bodies.prevY[1] = 99.7F;
  placeBody(2, 150.2F, 149.9F, 0.0F, 0.0F, 0.0F);  // on body 0's erase

  drawPass();

  EXPECT_EQ(pixelAt(100, 100), 0) << "body 1's erase after body 0's dot";
  EXPECT_EQ(pixelAt(150, 150), 13) << "body 2's dot after body 0's erase";
  EXPECT_EQ(pixelAt(200, 200), 14);
}

TEST_F(Step, TrailsInBlueAndBodiesInTheirColours) {
  lastBody = 14.0F;
  showTrails = 1.0F;
  for (int i = 0; i <= 14; ++i) placeBody(i, 30.0F, 30.0F + 20.0F * static_cast<float>(i), 1.0F, 0.0F, 0.0F);

  for (int step = 0; step < 3; ++step) simulationStep();
  for (int i = 0; i <= 14; ++i) {
    const int y = 30 + 20 * i;
    EXPECT_EQ(pixelAt(30, y), 1) << i;
    EXPECT_EQ(pixelAt(31, y), 1) << i;
    EXPECT_EQ(pixelAt(32, y), 15 - i) << i;
  }
  EXPECT_EQ(litPixels(), 45);

  // Trails off and colours off: the latest dot is erased, older trail dots stay.
  showTrails = 0.0F;
  colorBodies = 0.0F;
  simulationStep();
  for (int i = 0; i <= 14; ++i) {
    const int y = 30 + 20 * i;
    EXPECT_EQ(pixelAt(30, y), 1) << i;
    EXPECT_EQ(pixelAt(31, y), 1) << i;
    EXPECT_EQ(pixelAt(32, y), 0) << i;
    EXPECT_EQ(pixelAt(33, y), 15) << i;
  }
  EXPECT_EQ(litPixels(), 45);
}

TEST_F(Step, AllBodiesAtOnePointStayFinite) {
  lastBody = 14.0F;
  frictionOn = 1.0F;
  seedRandom(1234.0F);
  // Every third body massless, the others heavy enough to capture.
  for (int i = 0; i <= 14; ++i)
    placeBody(i, 240.0F, 240.0F, 0.0F, 0.0F, i % 3 == 0 ? 0.0F : 1e9F / static_cast<float>(i));

  for (int step = 0; step < 200; ++step) simulationStep();

  for (int i = 0; i <= 14; ++i) EXPECT_TRUE(allFinite(i)) << i;
  EXPECT_EQ(pendingFault(), Fault::none);
  int leftThePoint = 0;
  for (int i = 0; i <= 14; ++i) leftThePoint += bodies.x[i] != 240.0F || bodies.y[i] != 240.0F;
  EXPECT_GT(leftThePoint, 0);
}

// Watches the body table over a long run with setups, trails and friction.
class LongRunHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  int nonZeroSpareFields = 0;
  int nonFinite = 0;
  int respawns = 0;

 protected:
  float lastX_[15] = {};
  float lastY_[15] = {};

  void beforePass(std::int64_t /*pass*/) override {
    for (int i = 15; i < bodySlots; ++i) {
      const Body b = bodyAt(i);
      for (const float v : {b.x, b.y, b.vx, b.vy, b.mass, b.prevX, b.prevY}) nonZeroSpareFields += v != 0.0F;
    }
    for (int i = 0; i <= 14; ++i) {
      nonFinite += !allFinite(i);
      // A respawn is a jump of more than 50 pixels to a place outside the world on both axes.
      const float x = bodies.x[i], y = bodies.y[i];
      const bool outside = (x <= 0.0F || x >= 480.0F) && (y <= 0.0F || y >= 480.0F);
      respawns += outside && std::hypot(x - lastX_[i], y - lastY_[i]) > 50.0F;
      lastX_[i] = x;
      lastY_[i] = y;
    }
  }
};

TEST(LongRun, SpareSlotsStayZeroAndEveryRunIsTheSame) {
  const ScriptedKey script[] = {{1000, Key::character('s')},  {2000, Key::character('t')},
                                {3000, Key::character('f')},  {20000, Key::character('s')},
                                {30000, Key::character('f')}, {40000, Key::character('p')}};
  constexpr long passes = 60000;
  LongRunHost first(4321.0F, script, passes);
  first.run();
  const BodyTable firstBodies = bodies;
  EXPECT_EQ(first.nonZeroSpareFields, 0);
  EXPECT_EQ(first.nonFinite, 0);
  EXPECT_GT(first.respawns, 0) << "the run should include captures";
  EXPECT_EQ(pendingFault(), Fault::none);

  LongRunHost second(4321.0F, script, passes);
  second.run();
  EXPECT_EQ(std::memcmp(&firstBodies, &bodies, sizeof bodies), 0) << "same seed, same keys, same bodies";
  EXPECT_EQ(first.respawns, second.respawns);
}

}  // namespace
}  // namespace gravbox
