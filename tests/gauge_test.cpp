// The heading gauges: one dial per body, its needle along the body's velocity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "instruments/gauge.h"
#include "instruments/gauge_cache.h"
#include "platform/faults.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/screen_watch.h"
#include "hosts/headless/headless_host.h"
#include "state/program_state.h"
#include "lane_sets.h"
#include "screen_layout.h"
#include "sim_world.h"

namespace gravbox {
namespace {

// What a gauge's face shows: the lit pixels, which should be one needle.
struct Needle {
  int endX, endY;  // the lit pixel farthest from the centre
  int pixels;      // lit pixels on the face
  int colour;      // colour of the far end
  bool oneColour;  // every lit pixel has that colour
  bool centreLit;
};

Needle needleOf(int i) {
  const auto [cx, cy] = gaugeCentre(i);
  Needle n{cx, cy, 0, 0, true, pixelAt(cx, cy) != 0};
  int farthest = -1;
  for (int y = cy - 16; y <= cy + 16; ++y)
    for (int x = cx - 16; x <= cx + 16; ++x) {
      if (pixelAt(x, y) == 0) continue;
      ++n.pixels;
      const int reach = std::max(std::abs(x - cx), std::abs(y - cy));
      if (reach > farthest) {
        farthest = reach;
        n.endX = x;
        n.endY = y;
      }
    }
  n.colour = pixelAt(n.endX, n.endY);
  for (int y = cy - 16; y <= cy + 16; ++y)
    for (int x = cx - 16; x <= cx + 16; ++x)
      if (pixelAt(x, y) != 0 && pixelAt(x, y) != n.colour) n.oneColour = false;
  return n;
}

class Gauge : public ::testing::Test {
 protected:
  void SetUp() override {
    prepareWorld(14.0F);
    colorBodies = 1.0F;
  }

  // Stale colour everywhere, so that a pixel the gauge should paint but
  // does not is seen.
  static void smearScreen() { std::memset(screen.pixels, 7, sizeof screen.pixels); }
};

TEST_F(Gauge, NeedlePointsAlongTheVelocity) {
  constexpr float tiny = std::numeric_limits<float>::denorm_min();
  const struct {
    int body;
    float vx, vy, colorBodies;
    int endX, endY, colour;
  } cases[] = {
      {0, 1e-5F, 1e-5F, 1, 484, 42, 15},   // the heavy body after a setup: pi/4
      {0, 1e-5F, 1e-5F, 0, 484, 42, 15},   // body 0 is white either way
      {5, 1, 0, 1, 522, 72, 10},           // an orbiting light body
      {5, 1, 0, 0, 522, 72, 15},
      {6, -1, 0, 1, 542, 72, 9},           // straight left
      {9, 1, -1, 1, 520, 102, 6},          // up and right
      {14, -1, 1, 1, 544, 150, 1},         // down and left
      {3, 0.3F, 0.4F, 1, 591, 42, 12},
      {7, 2, 0, 1, 594, 72, 8},            // the speed does not count...
      {11, 0.01F, 0, 1, 594, 108, 4},      // ...only the direction
      {1, 0, 2, 1, 514, 44, 14},           // vx = 0: straight down
      {2, 0, -0.5F, 1, 550, 28, 13},       // vx = 0: straight up
      {2, -0.0F, 1, 0, 550, 44, 15},
      {4, 0, 0, 1, 478, 72, 11},           // at rest: the centre pixel alone
      {8, 1e-38F, 1, 1, 478, 116, 7},      // a tiny vx whose quotient still fits
      {10, tiny, 1, 1, 550, 116, 5},       // quotients beyond the single-precision range
      {12, -tiny, 1, 1, 478, 152, 3},
      {13, -tiny, -1, 1, 514, 136, 2},
      {13, 1e-3F, 3e38F, 0, 514, 152, 15},
      {6, -1, tiny, 1, 542, 72, 9},        // a quotient that underflows is simply 0
      // Moving left, h - pi as written: h + pi, the same direction, rounds to an end at (543, 39).
      {2, -0x1.76eefap-1F, 0x1.165928p-2F, 1, 542, 39, 13},
  };
  for (const auto& c : cases) {
    smearScreen();
    clearFaults();
    std::feclearexcept(FE_ALL_EXCEPT);
    colorBodies = c.colorBodies;
    bodies.vx[c.body] = c.vx;
    bodies.vy[c.body] = c.vy;
    drawGauge(c.body);

    const Needle n = needleOf(c.body);
    const GaugeCentre centre = gaugeCentre(c.body);
    const int length = std::max(std::abs(c.endX - centre.x), std::abs(c.endY - centre.y));
    SCOPED_TRACE(testing::Message() << "body " << c.body << " velocity (" << c.vx << ", " << c.vy
                                    << ") colorBodies " << c.colorBodies);
    EXPECT_EQ(n.endX, c.endX);
    EXPECT_EQ(n.endY, c.endY);
    EXPECT_EQ(n.colour, c.colour);
    EXPECT_TRUE(n.centreLit);
    EXPECT_TRUE(n.oneColour);
    EXPECT_EQ(n.pixels, length + 1);  // one unbroken line, the old face wiped
    // No fault recorded, and none hidden: the hardware saw no division by
    // zero, overflow or invalid operation either.
    EXPECT_EQ(pendingFault(), Fault::none);
    EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID), 0);
  }
}

// The needle's end found without the trigonometry must be the end that the
// full look rounds to, whenever it claims to know it: over random directions
// and sizes, and over directions chosen to put an end within a hair of a half.
TEST_F(Gauge, APredictedNeedleEndIsTheRoundedEndOfTheFullLook) {
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525U + 1013904223U;
    return static_cast<float>(seed >> 8) * 0x1p-24F;
  };
  const float scales[] = {1e-30F, 1e-5F, 1.0F, 3.0F, 1e20F};
  int predicted = 0, declined = 0;
  for (int k = 0; k < 200000; ++k) {
    const int i = k % 15;
    const float scale = scales[k % 5];
    float vx = (2.0F * next() - 1.0F) * scale;
    float vy = (2.0F * next() - 1.0F) * scale;
    if (k % 3 == 0) {
      // cx + 8 cos(h) near a half: cos(h) near (m + 0.5) / 8 for a whole m.
      const float c = (static_cast<float>(k % 16) - 7.5F) / 8.0F + (next() - 0.5F) * 1e-4F;
      vx = c * scale;
      vy = (k % 2 == 0 ? 1.0F : -1.0F) * std::sqrt(std::max(0.0F, 1.0F - c * c)) * scale;
    }
    bodies.vx[i] = vx;
    bodies.vy[i] = vy;
    GaugeLook fast{};
    NeedleOffset offset{};
    if (!predictedLook(i, fast, offset)) {
      ++declined;
      continue;
    }
    ++predicted;
    const GaugeLook full = gaugeLook(i);
    ASSERT_EQ(fast.cx, full.cx);
    ASSERT_EQ(fast.cy, full.cy);
    ASSERT_EQ(fast.needleColour, full.needleColour);
    ASSERT_EQ(fast.endX, std::nearbyint(full.endX)) << "vx " << vx << " vy " << vy;
    ASSERT_EQ(fast.endY, std::nearbyint(full.endY)) << "vx " << vx << " vy " << vy;
  }
  EXPECT_GT(predicted, 120000);  // all but the near-half third and a few more
  EXPECT_GT(declined, 0) << "the near-half directions must be left to the full look";
}

// Two hundred passes of every gauge redrawn by redrawGauges and, from the
// same screen, by drawGauge one after another, compared.
void redrawAllPassAfterPass() {
  static constexpr int foreignSlot = 25;
  std::uint32_t seed = 777;
  const auto next = [&seed] {
    seed = seed * 1664525U + 1013904223U;
    return static_cast<double>(seed >> 8) * 0x1p-24;
  };
  double angle[15];
  for (double& a : angle) a = 2.0 * M_PI * next();
  const struct {
    int pass;
    const char* what;
    void (*disturb)();
  } disturbances[] = {
      {40, "the world half a pixel wider", [] { worldWidth += 0.5F; }},
      {45, "the world as it was", [] { worldWidth = startingWorldWidth; }},
      {60, "the colour switch", [] { colorBodies = 1.0F - colorBodies; }},
      {80, "a stray pixel on face 3", [] { setPixel(gaugeCentre(3).x + 5, gaugeCentre(3).y - 9, 7); }},
      {90, "an outline pixel of gauge 9 blanked", [] { setPixel(gaugeCentre(9).x - 17, gaugeCentre(9).y, 0); }},
      {100, "cell 2 watched with another drawing", [] {
         const GaugeCentre c = gaugeCentre(2);
         watchArea(2, c.x - 17, c.y - 17, c.x + 17, c.y + 17, 12345);
       }},
      {120, "velocities with no usable direction", [] {
         bodies.vx[1] = std::numeric_limits<float>::quiet_NaN();
         bodies.vx[4] = std::numeric_limits<float>::infinity();
         bodies.vx[7] = 0.0F;
         bodies.vx[10] = std::numeric_limits<float>::denorm_min();
         bodies.vy[10] = 1.0F;
         bodies.vx[13] = 0.0F;
         bodies.vy[13] = 0.0F;
       }},
      {140, "the rows shown", [] { std::memset(screen.rowChanged, 0, sizeof screen.rowChanged); }},
      {150, "an area of another owner over half of cell 6", [] {
         const GaugeCentre c = gaugeCentre(6);
         watchArea(foreignSlot, c.x - 17, c.y - 17, c.x + 17, c.y, 99);
       }},
      {170, "cell 11 watched with code 0", [] {
         const GaugeCentre c = gaugeCentre(11);
         watchArea(11, c.x - 17, c.y - 17, c.x + 17, c.y + 17, 0);
       }},
      {175, "gauge 14's needle in the face's colour, the rows shown", [] {
         colorBodies = 15.0F / 14.0F;
         std::memset(screen.rowChanged, 0, sizeof screen.rowChanged);
       }},
  };
  int moved = 0;
  for (int pass = 0; pass < 200; ++pass) {
    SCOPED_TRACE(testing::Message() << "pass " << pass);
    for (int i = 0; i <= 14; ++i) {
      // Mostly a fraction of a pixel at the needle's end, now and then a few.
      angle[i] += (next() - 0.45) * (pass % 7 == 0 ? 0.6 : 0.08);
      bodies.vx[i] = static_cast<float>(std::cos(angle[i]) * (1.0 + i));
      bodies.vy[i] = static_cast<float>(std::sin(angle[i]) * (1.0 + i));
    }
    for (const auto& d : disturbances)
      if (d.pass == pass) {
        SCOPED_TRACE(d.what);
        d.disturb();
      }
    const auto before = std::make_unique<Framebuffer>(screen);
    for (int i = 0; i <= 14; ++i) drawGauge(i);
    const auto plain = std::make_unique<Framebuffer>(screen);
    screen = *before;
    redrawGauges(0, 14);
    ASSERT_EQ(std::memcmp(plain->pixels, screen.pixels, sizeof screen.pixels), 0);
    ASSERT_EQ(std::memcmp(plain->rowChanged, screen.rowChanged, sizeof screen.rowChanged), 0);
    ASSERT_EQ(plain->changed, screen.changed);
    // The other owner's area forgotten exactly when its pixels change.
    ASSERT_EQ(plain->watch.intact >> foreignSlot & 1U, screen.watch.intact >> foreignSlot & 1U);
    moved += std::memcmp(before->pixels, screen.pixels, sizeof screen.pixels) != 0;
    if (pass % 10 == 0) std::memset(screen.rowChanged, 0, sizeof screen.rowChanged);
  }
  EXPECT_GT(moved, 150);  // nearly every pass changed some needle
}

// All fifteen gauges redrawn in one call leave the pixels and row marks that
// drawing each afresh leaves, pass after pass: with needles turning by up to
// a few pixels a pass, and with what the quick ways must notice between
// passes: the world's width, the colour switch, a stray pixel on a face or
// an outline, a cell watched with another drawing, velocities with no usable
// direction, rows shown by the host, another owner's watched area, and a
// needle in the face's colour, which moves without changing a pixel.
TEST_F(Gauge, RedrawingAllGaugesAtOnceLeavesWhatDrawingEachLeaves) {
  for (const LaneSet lanes : laneSetsHere()) {
    SCOPED_TRACE(std::string("sector tests in lanes: ") + laneSetName(lanes));
    useLaneSet(lanes);
    prepareWorld(14.0F);
    colorBodies = 1.0F;
    redrawAllPassAfterPass();
  }
  useLaneSet(bestLaneSet());
}

// Every pixel of the screen against the grid worked out cell by cell: 4 x 4
// cells 36 pixels apart from (461, 19), each a 35-pixel white square with a
// black face, and one blank column and row between neighbours.
TEST_F(Gauge, FifteenGaugesFillTheirCellsAndNothingElse) {
  smearScreen();
  for (int i = 0; i <= 14; ++i) drawGauge(i);  // all at rest: the needle is the centre pixel

  int wrong = 0;
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) {
      int expected = 7;
      if (x >= 461 && x <= 603 && y >= 19 && y <= 161) {
        const int column = (x - 461) / 36, row = (y - 19) / 36;
        const int ox = (x - 461) % 36, oy = (y - 19) % 36;
        const int body = 4 * row + column;
        if (body <= 14 && ox < 35 && oy < 35) {
          if (ox == 0 || ox == 34 || oy == 0 || oy == 34)
            expected = 15;
          else if (ox == 17 && oy == 17)
            expected = 15 - body;
          else
            expected = 0;
        }
      }
      if (pixelAt(x, y) != expected && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << pixelAt(x, y) << ", not " << expected;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(pixelAt(gaugeCentre(15).x, gaugeCentre(15).y), 7);  // the sixteenth cell stays as it was
}


// With the main loop: a run of the program whose screen is looked at, and may
// be marked, before each pass.
template <class Look>
class WatchedRun : public HeadlessHost {
 public:
  WatchedRun(std::span<const ScriptedKey> script, long passLimit, Look look)
      : HeadlessHost(43200.0F, script, passLimit), look_(look) {}

 protected:
  void beforePass(std::int64_t pass) override { look_(pass); }

 private:
  Look look_;
};

// The pixels of the whole gauge grid, x 461..603, y 19..161.
struct GaugeArea {
  std::uint8_t pixels[143][143];

  static GaugeArea ofScreen() {
    GaugeArea a{};
    for (int y = 0; y < 143; ++y)
      for (int x = 0; x < 143; ++x) a.pixels[y][x] = screen.pixels[19 + y][461 + x];
    return a;
  }
  bool blank() const {
    for (const auto& row : pixels)
      for (const std::uint8_t p : row)
        if (p != 0) return false;
    return true;
  }
  bool operator==(const GaugeArea&) const = default;
};

bool outlineWhite(int i) {
  const auto [cx, cy] = gaugeCentre(i);
  for (int k = -17; k <= 17; ++k)
    if (pixelAt(cx + k, cy - 17) != 15 || pixelAt(cx + k, cy + 17) != 15 || pixelAt(cx - 17, cy + k) != 15 ||
        pixelAt(cx + 17, cy + k) != 15)
      return false;
  return true;
}

// A stray pixel on body 3's face: only a redraw of that gauge removes it. It
// is drawn through the drawing services, as everything in the program draws,
// so that the gauge knows its face was drawn on.
constexpr int markX = 575, markY = 25;
void markFace() { setPixel(markX, markY, 7); }

TEST(GaugeLoop, GaugesAppearInTheFirstStepAfterG) {
  const ScriptedKey script[] = {{1, Key::character('g')}};
  bool blankBefore = false;
  bool looked = false;
  WatchedRun run(script, 2, [&](long pass) {
    if (pass == 1) blankBefore = GaugeArea::ofScreen().blank();
    if (pass != 2) return;
    looked = true;
    // The first step after the orbit setup: body 0 moves at (1e-5, 1e-5),
    // every light body at (1, 0).
    for (int i = 0; i <= 14; ++i) {
      SCOPED_TRACE(testing::Message() << "body " << i);
      EXPECT_TRUE(outlineWhite(i));
      const Needle n = needleOf(i);
      EXPECT_EQ(n.endX, i == 0 ? 484 : gaugeCentre(i).x + 8);
      EXPECT_EQ(n.endY, i == 0 ? 42 : gaugeCentre(i).y);
      EXPECT_EQ(n.colour, 15 - i);
      EXPECT_TRUE(n.oneColour);
    }
  });
  run.run();
  EXPECT_TRUE(blankBefore);  // start-up draws nothing there
  EXPECT_TRUE(looked);
  EXPECT_EQ(pixelAt(gaugeCentre(15).x, gaugeCentre(15).y), 0);  // the sixteenth cell
}

TEST(GaugeLoop, GaugesOffKeepTheirLastPicture) {
  const ScriptedKey script[] = {{1, Key::character('g')}, {5, Key::character('g')}};
  GaugeArea lastDrawn{};
  bool unchanged = false;
  WatchedRun run(script, 9, [&](long pass) {
    if (pass == 5) {  // gauges on for four steps; this pass turns them off
      markFace();
      lastDrawn = GaugeArea::ofScreen();
    }
    if (pass == 9) unchanged = GaugeArea::ofScreen() == lastDrawn;
  });
  run.run();
  EXPECT_FALSE(lastDrawn.blank());
  EXPECT_TRUE(unchanged);  // nothing erased, nothing redrawn, the mark still there
}

TEST(GaugeLoop, WhileHaltedNoGaugeIsRedrawn) {
  const ScriptedKey script[] = {{1, Key::character('g')}, {5, Key::character('h')}, {9, Key::character('h')}};
  GaugeArea atHalt{};
  bool unchangedWhileHalted = false;
  int markAfterResume = -1;
  WatchedRun run(script, 10, [&](long pass) {
    if (pass == 5) {
      markFace();
      atHalt = GaugeArea::ofScreen();
    }
    if (pass == 9) unchangedWhileHalted = GaugeArea::ofScreen() == atHalt;
    if (pass == 10) markAfterResume = pixelAt(markX, markY);
  });
  run.run();
  EXPECT_TRUE(unchangedWhileHalted);
  EXPECT_EQ(markAfterResume, 0);  // the first step after resuming redraws the face
}

TEST(GaugeLoop, BodyOutsideTheWindowStillGetsItsGauge) {
  const ScriptedKey script[] = {{1, Key::character('g')}};
  WatchedRun run(script, 3, [&](long pass) {
    if (pass != 3) return;
    // Far out in the margin, moving down and left.
    bodies.x[6] = -3000.0F;
    bodies.y[6] = 900.0F;
    bodies.vx[6] = -1.0F;
    bodies.vy[6] = 1.0F;
  });
  run.run();
  const Needle n = needleOf(6);
  EXPECT_EQ(n.endX, 544);
  EXPECT_EQ(n.endY, 78);
  EXPECT_EQ(n.colour, 9);
  EXPECT_EQ(pendingFault(), Fault::none);
}

}  // namespace
}  // namespace gravbox
