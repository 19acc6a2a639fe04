// The orbit and scatter arrangements, and their keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "hosts/headless/headless_host.h"
#include "platform/random.h"
#include "scenarios/setups.h"
#include "state/program_state.h"
#include "sim_world.h"

namespace gravbox {
namespace {

constexpr int bodiesInUse = 15;

class Setups : public ::testing::Test {
 protected:
  void SetUp() override {
    prepareWorld(14.0F);
    // What must survive a setup: previous positions, the switches, a slot
    // beyond lastBody, and the screen outside the world.
    for (int i = 0; i < bodiesInUse; ++i) {
      bodies.prevX[i] = 30.0F + static_cast<float>(i);
      bodies.prevY[i] = 400.0F - static_cast<float>(i);
    }
    bodies.x[15] = 5.0F;
    showGauges = showTrails = frictionOn = halted = 1.0F;
    colorBodies = 0.0F;
    initialSetup = 1.0F;
    commandIndex = 7.0F;
    for (auto& row : screen.pixels) std::memset(row, 9, sizeof row);
  }
  void TearDown() override { useGeneratorRandom(); }

  static void expectUntouchedAround(const char* setup) {
    SCOPED_TRACE(setup);
    for (int i = 0; i < bodiesInUse; ++i) {
      EXPECT_EQ(bodies.prevX[i], 30.0F + static_cast<float>(i));
      EXPECT_EQ(bodies.prevY[i], 400.0F - static_cast<float>(i));
    }
    EXPECT_EQ(bodyAt(15).x, 5.0F);
    EXPECT_EQ(bodyAt(15).mass, 0.0F);
    EXPECT_EQ(showGauges, 1.0F);
    EXPECT_EQ(showTrails, 1.0F);
    EXPECT_EQ(frictionOn, 1.0F);
    EXPECT_EQ(halted, 1.0F);
    EXPECT_EQ(colorBodies, 0.0F);
    EXPECT_EQ(initialSetup, 1.0F);
    EXPECT_EQ(commandIndex, 7.0F);
    // Only the inside of the frame is cleared; nothing is drawn in it.
    int wrong = 0;
    for (int y = 0; y < screenHeight; ++y)
      for (int x = 0; x < screenWidth; ++x) {
        const bool inside = x >= 23 && x <= 456 && y >= 23 && y <= 456;
        wrong += pixelAt(x, y) != (inside ? 0 : 9);
      }
    EXPECT_EQ(wrong, 0);
  }

  static void expectCentralMass() {
    EXPECT_EQ(bodies.x[0], 240.0F);
    EXPECT_EQ(bodies.y[0], 240.0F);
    EXPECT_EQ(bodies.vx[0], 1e-5F);
    EXPECT_EQ(bodies.vy[0], 1e-5F);
    EXPECT_EQ(bodies.mass[0], 1e9F);
  }
};

TEST_F(Setups, OrbitsFromTheirTwoDrawsPerBody) {
  // Body i draws i/16 for its spacing and (15 - i)/16 for its mass.
  std::vector<float> script;
  for (int i = 0; i < bodiesInUse; ++i) {
    script.push_back(static_cast<float>(i) / 16.0F);
    script.push_back(static_cast<float>(15 - i) / 16.0F);
  }
  script.push_back(0.5F);  // spare
  useScriptedRandom(script.data(), script.size());

  setupOrbits();

  EXPECT_EQ(scriptedRandomUsed(), 30U);
  expectCentralMass();
  for (int i = 1; i < bodiesInUse; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bodies.x[i], 240.0F);
    EXPECT_EQ(bodies.y[i], static_cast<float>((i / 2.0 + 5.0) * i + 240.0));  // (8 i/16 + 5) i + 240
    EXPECT_EQ(bodies.vx[i], 1.0F);
    EXPECT_EQ(bodies.vy[i], 0.0F);
    EXPECT_EQ(bodies.mass[i], static_cast<float>((15 - i) / 16.0 / (1 + i)));
  }
  expectUntouchedAround("orbits");
}

TEST_F(Setups, ScatterFromItsFiveDrawsPerBodyAlongTheDrawnHeadings) {
  // Heading draws and the table index of 100 x 2 r pi, rounded: 0.999 gives
  // 627.69, one full turn, which is entry 0 again.
  const struct {
    float r;
    int index;
  } headings[bodiesInUse] = {{0.0F, 0},     {0.125F, 79},  {0.25F, 157}, {0.375F, 236}, {0.5F, 314},
                             {0.625F, 393}, {0.75F, 471},  {0.875F, 550}, {0.999F, 0},  {0.9985F, 627},
                             {0.1F, 63},    {0.3F, 188},   {0.6F, 377},  {0.9F, 565},   {0.05F, 31}};
  std::vector<float> script;
  for (int i = 0; i < bodiesInUse; ++i) {
    script.push_back(static_cast<float>(i + 1) / 16.0F);   // x = 30 (i + 1)
    script.push_back(static_cast<float>(15 - i) / 16.0F);  // y = 30 (15 - i)
    script.push_back(headings[i].r);
    script.push_back(static_cast<float>(16 - i) / 16.0F - 1.0F / 32.0F);  // speed
    script.push_back(static_cast<float>(i) / 32.0F);                      // mass
  }
  script.push_back(0.5F);  // spare
  useScriptedRandom(script.data(), script.size());

  setupScatter();

  EXPECT_EQ(scriptedRandomUsed(), 75U);
  expectCentralMass();
  for (int i = 1; i < bodiesInUse; ++i) {
    SCOPED_TRACE(i);
    const float speed = static_cast<float>(16 - i) / 16.0F - 1.0F / 32.0F;
    const int k = headings[i].index;
    EXPECT_EQ(bodies.x[i], 30.0F * static_cast<float>(i + 1));
    EXPECT_EQ(bodies.y[i], 30.0F * static_cast<float>(15 - i));
    EXPECT_EQ(bodies.vx[i], speed * cosTable[k]);
    EXPECT_EQ(bodies.vy[i], speed * sinTable[k]);
    EXPECT_EQ(bodies.mass[i], static_cast<float>(i) / 32.0F);

    // The velocity has the drawn speed and points along the drawn heading, to
    // within half the tables' hundredth of a radian; a heading that wraps to
    // entry 0 is at most 2 pi - 6.275 short of a full turn.
    const double twoPi = 2.0 * 3.14159265358979;
    const double heading = twoPi * headings[i].r;
    const double vx = bodies.vx[i], vy = bodies.vy[i];
    const double tolerance = heading > 6.27 ? twoPi - 6.275 : 0.0051;
    EXPECT_NEAR(std::hypot(vx, vy), speed, 1e-6);
    EXPECT_NEAR(std::remainder(std::atan2(vy, vx) - heading, twoPi), 0.0, tolerance);
  }
  expectUntouchedAround("scatter");
}

// Keeps copies of the body table as the passes before `pass` left it.
class WatchingHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;
  BodyTable afterScatter{}, afterOrbits{};

 protected:
  void beforePass(std::int64_t pass) override {
    if (pass == 3) afterScatter = bodies;
    if (pass == 4) afterOrbits = bodies;
  }
};

void expectOrbitArrangement(const BodyTable& t) {
  EXPECT_EQ(t.mass[0], 1e9F);
  EXPECT_EQ(t.x[0], 240.0F);
  EXPECT_EQ(t.y[0], 240.0F);
  for (int i = 1; i < bodiesInUse; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t.x[i], 240.0F);
    EXPECT_GE(t.y[i], 240.0F + 5.0F * static_cast<float>(i));
    EXPECT_LT(t.y[i], 240.0F + 13.0F * static_cast<float>(i));
    EXPECT_EQ(t.vx[i], 1.0F);
    EXPECT_EQ(t.vy[i], 0.0F);
    EXPECT_GE(t.mass[i], 0.0F);
    EXPECT_LT(t.mass[i], 1.0F / static_cast<float>(1 + i));
  }
}

TEST(SetupKeys, StartUpBuildsOrbitsAndTheKeysRebuild) {
  {
    HeadlessHost h(3600.0F, {}, 0);  // start-up only
    h.run();
    expectOrbitArrangement(bodies);
  }
  // Halted first, so that no step moves the bodies between the keys.
  const ScriptedKey script[] = {
      {1, Key::character('h')}, {2, Key::character('s')}, {3, Key::character('p')}};
  WatchingHost h(3600.0F, script, 4);
  h.run();

  const BodyTable& s = h.afterScatter;
  EXPECT_EQ(s.mass[0], 1e9F);
  EXPECT_EQ(s.x[0], 240.0F);
  int moving = 0;
  for (int i = 1; i < bodiesInUse; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(s.x[i], 0.0F);
    EXPECT_LT(s.x[i], 480.0F);
    EXPECT_GE(s.y[i], 0.0F);
    EXPECT_LT(s.y[i], 480.0F);
    EXPECT_LT(std::hypot(s.vx[i], s.vy[i]), 1.0F + 1e-6F);
    EXPECT_LT(s.mass[i], 1.0F);
    moving += s.vy[i] != 0.0F;
  }
  EXPECT_GT(moving, 7) << "scattered bodies head every way, not only along x";
  expectOrbitArrangement(h.afterOrbits);
}

}  // namespace
}  // namespace gravbox
