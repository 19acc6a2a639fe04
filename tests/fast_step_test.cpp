// The fast step beside the plain one: SIMD lanes for the gravity pass, gauges
// that are not drawn again when nothing would change. Every step of every run
// here goes both ways from the same state and must leave the same bodies, bit
// for bit, and the same screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "lane_sets.h"
#include "platform/faults.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "platform/rounding.h"
#include "platform/screen_watch.h"
#include "side_by_side.h"
#include "sim_world.h"
#include "simulation/gravity_simd.h"
#include "simulation/step.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

using reliability::stepSideBySide;

class FastStep : public ::testing::Test {
 protected:
  void TearDown() override {
    useLaneSet(bestLaneSet());
    useGeneratorRandom();
  }
};

// A world of random bodies, with the kinds of body the lanes must get right.
struct WorldKind {
  const char* name;
  int last;
  int heavy;       // bodies of mass 1e9
  int atOnePoint;  // bodies placed on body 1's position
  int farOut;      // bodies beyond the screen, some beyond any sum of coordinates
  int nearHeavy;   // bodies within a pixel of body 0: captured in the first step
  int odd;         // bodies at a position not a number or infinite, or of negative mass
};

const WorldKind worldKinds[] = {
    {"fifteen light bodies around one heavy", 14, 1, 0, 0, 0, 0},
    {"captures mid-pass", 14, 1, 0, 0, 3, 0},
    {"bodies at one point", 14, 1, 4, 0, 0, 0},
    {"bodies far outside", 14, 1, 0, 4, 0, 0},
    {"everything at once", 14, 2, 3, 3, 2, 0},
    {"one body", 0, 1, 0, 0, 0, 0},
    {"two bodies", 1, 1, 0, 0, 1, 0},
    {"a lane set and one", 8, 1, 2, 1, 1, 0},
    {"a block and one", 16, 2, 2, 2, 2, 0},
    {"the whole table", 99, 3, 4, 4, 3, 0},
    {"one full 16-lane vector", 15, 1, 3, 2, 2, 0},
    {"two full 16-lane vectors and one", 32, 2, 3, 3, 3, 0},
    {"positions not a number or infinite, negative masses", 14, 1, 0, 0, 0, 4},
    {"odd bodies in a block and one", 16, 2, 2, 1, 1, 3},
};

void buildWorld(const WorldKind& kind, std::mt19937& rng) {
  std::uniform_real_distribution<float> position(-100.0F, 600.0F), velocity(-2.0F, 2.0F), unit(0.0F, 1.0F);
  prepareWorld(static_cast<float>(kind.last));
  seedRandom(unit(rng) * 86400.0F);
  for (int i = 0; i <= kind.last; ++i) {
    placeBody(i, position(rng), position(rng), velocity(rng), velocity(rng), unit(rng));
    bodies.prevX[i] = position(rng);
    bodies.prevY[i] = position(rng);
  }
  int next = 0;
  const auto take = [&](int count, auto place) {
    for (int k = 0; k < count && next <= kind.last; ++k) place(next++);
  };
  take(kind.heavy, [&](int i) { bodies.mass[i] = 1e9F; });
  take(kind.atOnePoint, [&](int i) {
    bodies.x[i] = bodies.x[1];
    bodies.y[i] = bodies.y[1];
    if (i % 2 == 0) bodies.mass[i] = 0.0F;  // a massless partner at one point pulls nothing
  });
  const float far[] = {1e30F, -3e38F, std::numeric_limits<float>::max(), 7e5F};
  take(kind.farOut, [&](int i) {
    bodies.x[i] = far[i % 4];
    bodies.y[i] = -far[(i + 1) % 4];
  });
  take(kind.nearHeavy, [&](int i) {
    bodies.x[i] = bodies.x[0] + 0.5F * unit(rng);
    bodies.y[i] = bodies.y[0] - 0.5F * unit(rng);
  });
  // r² not a number captures as at one point, when the partner has mass; a
  // negative mass never captures.
  take(kind.odd, [&](int i) {
    switch (i % 3) {
      case 0: bodies.x[i] = std::numeric_limits<float>::quiet_NaN(); break;
      case 1: bodies.y[i] = std::numeric_limits<float>::infinity(); break;
      default: bodies.mass[i] = -0.5F; break;
    }
  });
  // Shuffle, so that the special bodies fall in every lane.
  for (int i = kind.last; i > 0; --i) {
    const int k = static_cast<int>(rng() % static_cast<unsigned>(i + 1));
    float* fields[] = {bodies.x, bodies.y, bodies.vx, bodies.vy, bodies.mass};
    for (float* f : fields) std::swap(f[i], f[k]);
  }
}

// Each lane set in turn, the plain pass alone included; a set this processor
// cannot run is skipped, saying so, so that a run without AVX-512 shows the
// 16-lane pass untested rather than passed.
class FastStepLanes : public FastStep, public ::testing::WithParamInterface<LaneSet> {
 protected:
  void SetUp() override {
    if (!laneSetRunsHere(GetParam())) GTEST_SKIP() << laneSetMissing(GetParam());
    useLaneSet(GetParam());
  }
};

TEST_P(FastStepLanes, RandomWorldsStepTheSame) {
  long capturingSteps = 0;
  std::mt19937 rng(2026);
  for (const WorldKind& kind : worldKinds)
    for (int world = 0; world < 8; ++world) {
      buildWorld(kind, rng);
      // Every combination of the four switches the step reads, over the worlds.
      showGauges = static_cast<float>(world & 1);
      colorBodies = static_cast<float>(world >> 1 & 1);
      frictionOn = static_cast<float>(world >> 2 & 1);
      showTrails = static_cast<float>((world + 1) & 1);
      for (int step = 0; step < 40; ++step) {
        const std::uint64_t drawnBefore = platformState.random.state;
        const char* d = stepSideBySide();
        ASSERT_STREQ(d, "") << kind.name << ", world " << world << ", step " << step;
        capturingSteps += platformState.random.state != drawnBefore;
        if (step == 20) colorBodies = 1.0F - colorBodies;  // every needle changes colour
      }
    }
  EXPECT_GT(capturingSteps, 50);  // the captures really happened
}

// The lanes settle the bodies before the first captured one, and no further;
// with none, nothing is settled in lanes.
TEST_P(FastStepLanes, StopAtTheFirstCapturedBody) {
  const bool lanes = GetParam() != LaneSet::none;
  const struct {
    int last;
    int captured;  // the body placed within a pixel of the heavy body 0; -1 for none
  } cases[] = {{14, -1}, {14, 1}, {14, 5}, {14, 8}, {14, 14}, {3, 2},   {15, 15},
               {15, -1}, {20, 16}, {40, 33}, {40, -1}, {99, 97}, {99, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "last " << c.last << ", captured " << c.captured);
    prepareWorld(static_cast<float>(c.last));
    placeBody(0, 240.0F, 240.0F, 0.0F, 0.0F, 1e9F);
    for (int i = 1; i <= c.last; ++i)
      placeBody(i, 240.0F + 10.0F * static_cast<float>(i), 100.0F, 0.0F, 1.0F, 0.01F);
    if (c.captured > 0) placeBody(c.captured, 240.5F, 240.0F, 0.0F, 1.0F, 0.01F);
    const BodyTable before = bodies;
    const int settled = settleInLanes(c.last, false);
    EXPECT_EQ(settled, !lanes ? 0 : c.captured > 0 ? c.captured : c.last + 1);
    for (int i = 0; i < bodySlots; ++i) {
      SCOPED_TRACE(testing::Message() << "body " << i);
      EXPECT_EQ(bodies.vy[i] != before.vy[i], i < settled);  // every settled body was pulled, no other
      EXPECT_EQ(bodies.vx[i] != before.vx[i], i < settled);
      EXPECT_EQ(bodies.x[i], before.x[i]);
      EXPECT_EQ(bodies.mass[i], before.mass[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLaneSet, FastStepLanes, ::testing::ValuesIn(allLaneSets()),
                         [](const auto& info) { return std::string(laneSetName(info.param)); });
// The draw pass beside the plain pass, both from the state as it stands:
// every pixel, row mark, the screen's flag, the watched areas and the first
// fault as the plain pass leaves them. Whether the pass changed a pixel.
bool drawsAsThePlainPass() {
  static PlatformState before;
  static PlatformState plain;
  before = platformState;
  plainDrawPass();
  plain = platformState;
  platformState = before;
  drawPass();
  EXPECT_EQ(std::memcmp(plain.screen.pixels, screen.pixels, sizeof screen.pixels), 0);
  EXPECT_EQ(std::memcmp(plain.screen.rowChanged, screen.rowChanged, sizeof screen.rowChanged), 0);
  EXPECT_EQ(plain.screen.changed, screen.changed);
  EXPECT_EQ(plain.screen.watch.intact, screen.watch.intact);
  EXPECT_EQ(plain.faults.first, pendingFault());
  return std::memcmp(before.screen.pixels, screen.pixels, sizeof screen.pixels) != 0;
}

// The draw pass with gauges off sets its dots through lanes: every pixel, row
// mark, the screen's flag and the watched areas as the plain pass leaves them,
// over dots on the window's edges and just off them, on ties, not numbers,
// on one another's pixels and on pixels already in their colour.
TEST_F(FastStep, TheDrawPassLeavesTheSameScreenWithEveryLaneSet) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float edges[] = {24.0F, 455.0F, 23.99F, 455.01F, 100.5F, 101.5F, 23.5F, 454.5F, -0.5F, nan, inf, -1e30F};
  long drawnDots = 0;
  for (const LaneSet lanes : laneSetsHere()) {
    useLaneSet(lanes);
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> inWorld(0.0F, 480.0F);
    const auto coordinate = [&] {
      switch (rng() % 4) {
        case 0: return edges[rng() % std::size(edges)];
        case 1: return std::floor(inWorld(rng)) + 0.5F;  // a tie
        default: return inWorld(rng);
      }
    };
    for (const int last : {0, 2, 3, 4, 7, 8, 9, 14, 15, 99})
      for (int world = 0; world < 12; ++world) {
        SCOPED_TRACE(testing::Message() << "lanes " << laneSetName(lanes) << ", last " << last << ", world " << world);
        prepareWorld(static_cast<float>(last));
        colorBodies = static_cast<float>(world & 1);
        showTrails = static_cast<float>(world >> 1 & 1);
        for (int i = 0; i <= last; ++i) {
          bodies.x[i] = coordinate();
          bodies.y[i] = coordinate();
          bodies.prevX[i] = coordinate();
          bodies.prevY[i] = coordinate();
          if (i > 0 && rng() % 3 == 0) {  // on an earlier body's dot, which it then covers
            const auto j = static_cast<int>(rng() % static_cast<unsigned>(i));
            bodies.prevX[i] = bodies.x[j];
            bodies.prevY[i] = bodies.y[j];
          }
        }
        // Some dots' pixels already in their colour, and areas around some dots.
        for (int i = 0; i <= last; i += 3)
          if (insideVisibleWindow(bodies.x[i], bodies.y[i]))
            setPixel(bodies.x[i], bodies.y[i], roundToInt(bodyColour(i)));
        if (world >= 4) {
          const int cx = static_cast<int>(inWorld(rng));
          const int cy = static_cast<int>(inWorld(rng));
          watchArea(5, cx, cy, cx + 30, cy + 30, 1);
          watchArea(9, 100, 100, 100, 100, 2);  // the one pixel a tie at 100.5 rounds to
          if (world >= 8) watchArea(30, 0, 0, screenWidth - 1, screenHeight - 1, 3);
        }
        for (bool& mark : screen.rowChanged) mark = false;
        screen.changed = false;

        drawnDots += drawsAsThePlainPass();
      }
  }
  EXPECT_GT(drawnDots, 100);  // the passes really drew
}

// The pass rounds the body count and the trail colour as roundToInt does,
// through the range's ends, ties and overflows (which record the same fault).
TEST_F(FastStep, TheDrawPassRoundsTheBodyCountAndTheTrailColourAsThePlainPass) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float lastBody, showTrails;
  } cases[] = {
      {2.5F, 1.0F},     {3.5F, 1.5F},      {13.5F, 2.5F},     {-0.5F, 1.0F}, {7.0F, -32768.5F},
      {7.0F, 32767.5F}, {7.0F, -32769.0F}, {7.0F, 32768.0F},  {7.0F, nan},   {7.0F, -1e9F},
      {nan, 1.0F},      {-1e9F, 1.0F},     {-32768.5F, 1.0F}, {7.0F, -0.5F},
  };
  for (const LaneSet lanes : laneSetsHere()) {
    useLaneSet(lanes);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "lanes " << laneSetName(lanes) << ", lastBody " << c.lastBody
                                      << ", showTrails " << c.showTrails);
      prepareWorld(c.lastBody);
      showTrails = c.showTrails;
      for (int i = 0; i <= 14; ++i) {
        bodies.x[i] = 30.0F + 25.0F * static_cast<float>(i);
        bodies.y[i] = 40.0F + 20.0F * static_cast<float>(i);
        bodies.prevX[i] = bodies.x[i] + 3.0F;
        bodies.prevY[i] = bodies.y[i];
      }
      clearFaults();
      drawsAsThePlainPass();
    }
  }
}

// Whole runs of the program through its main loop, keys and all.
struct KeyRun {
  const char* name;
  float timeOfDay;
  long passes;
  std::vector<ScriptedKey> keys;
};

std::vector<ScriptedKey> keys(std::initializer_list<std::pair<long, char>> list) {
  std::vector<ScriptedKey> out;
  for (const auto& [pass, key] : list) out.push_back({pass, Key::character(static_cast<unsigned char>(key))});
  return out;
}

TEST_F(FastStep, KeyScriptsRunTheSameThroughTheMainLoop) {
  const KeyRun runs[] = {
      {"orbits with gauges, then colours off and on", 43200.0F, 3000, keys({{1, 'g'}, {900, 'c'}, {1800, 'c'}})},
      {"friction until captures, with gauges and trails", 43200.0F, 14000, keys({{5, 'g'}, {10, 'f'}, {9000, 't'}})},
      {"scatter, gauges off and on, erase, halt", 5000.25F, 3000,
       keys({{2, 's'}, {3, 'g'}, {400, 'g'}, {800, 'g'}, {1000, 'e'}, {1200, 'h'}, {1300, 'h'}, {1500, 'p'},
             {1600, 's'}, {2000, 't'}})},
      {"a flood of commands before one poll", 86399.9F, 1500,
       keys({{10, 'g'}, {10, 't'}, {10, 'c'}, {10, 'f'}, {10, 's'}, {10, 'p'}, {10, 's'}, {300, 'e'}})},
  };
  for (const KeyRun& r : runs) {
    SCOPED_TRACE(r.name);
    reliability::forgetSideBySide();
    HeadlessHost host(r.timeOfDay, r.keys, r.passes);
    host.useStep(reliability::sideBySideStep);
    const RunResult result = host.run();
    EXPECT_FALSE(result.ended) << result.failure;
    EXPECT_STREQ(reliability::firstSideBySideDifference(), "");
    EXPECT_GT(reliability::sideBySideSteps(), r.passes / 2);
  }
}

}  // namespace
}  // namespace gravbox
