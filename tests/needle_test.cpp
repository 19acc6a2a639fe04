// What lets a gauge redraw skip its trigonometry: the ring of needle ends,
// the sectors of directions known to put a needle's end on each pixel, and
// the pixels a needle moved along it changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "instruments/gauge.h"
#include "instruments/gauge_cache.h"
#include "instruments/needle_ring.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "state/program_state.h"
#include "sim_world.h"

namespace gravbox {
namespace {

constexpr int reach = needleEndReach;
constexpr int body = 5;  // its gauge's centre is (514, 72)
constexpr int centreX = 514, centreY = 72;

// The end pixel, from the centre, that the full look rounds to for (vx, vy).
struct End {
  int dx, dy;
};
End fullLookEnd(float vx, float vy) {
  bodies.vx[body] = vx;
  bodies.vy[body] = vy;
  const GaugeLook look = gaugeLook(body);
  return {static_cast<int>(std::nearbyint(look.endX)) - centreX, static_cast<int>(std::nearbyint(look.endY)) - centreY};
}

// The one pixel whose known sector holds (vx, vy); false when none does. Fails
// the test when two do: sectors of different pixels must not overlap.
bool pixelHolding(double vx, double vy, End& end) {
  int holders = 0;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const NeedleSector* s = endSector(dx, dy);
      if (s != nullptr && pointsInto(*s, vx, vy)) {
        end = {dx, dy};
        ++holders;
      }
    }
  EXPECT_LE(holders, 1) << "direction (" << vx << ", " << vy << ")";
  return holders == 1;
}

class NeedleSectors : public ::testing::Test {
 protected:
  void SetUp() override {
    prepareWorld(14.0F);
    colorBodies = 1.0F;
  }
};

// Every direction that a known sector holds must give that pixel through the
// arctangent, cosine and sine: over random directions of every size, and over
// directions a hair inside and outside each sector's edges, where a sector
// drawn too wide would show.
TEST_F(NeedleSectors, ADirectionInASectorGivesItsPixelThroughTheFullLook) {
  int known = 0;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) known += endSector(dx, dy) != nullptr;
  EXPECT_GT(known, 56) << "the sweep should reach every pixel round the circle";

  std::uint32_t seed = 99;
  const auto next = [&seed] {
    seed = seed * 1664525U + 1013904223U;
    return static_cast<double>(seed >> 8) * 0x1p-24;
  };
  const float scales[] = {1e-30F, 1e-4F, 1.0F, 7.0F, 1e25F};
  int held = 0;
  const auto check = [&](double x, double y, float scale) {
    const float vx = static_cast<float>(x) * scale, vy = static_cast<float>(y) * scale;
    End end{};
    if (!pixelHolding(vx, vy, end)) return;
    ++held;
    const End full = fullLookEnd(vx, vy);
    ASSERT_EQ(full.dx, end.dx) << "velocity (" << vx << ", " << vy << ")";
    ASSERT_EQ(full.dy, end.dy) << "velocity (" << vx << ", " << vy << ")";
  };
  for (int k = 0; k < 100000; ++k) {
    const double a = 2.0 * M_PI * next();
    check(std::cos(a), std::sin(a), scales[k % 5]);
  }
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx) {
      const NeedleSector* s = endSector(dx, dy);
      if (s == nullptr) continue;
      for (const double turn : {-1e-6, -1e-9, 1e-9, 1e-6}) {
        for (const auto& [ex, ey] : {std::pair{s->fromX, s->fromY}, std::pair{s->toX, s->toY}}) {
          const double c = std::cos(turn), sn = std::sin(turn);
          check(ex * c - ey * sn, ex * sn + ey * c, 1.0F);
        }
      }
    }
  EXPECT_GT(held, 90000) << "nearly every direction lies in some pixel's sector";
}

// A sector covers its pixel's arc up to the margin and no farther: a direction
// just inside the margin on both sides of a boundary between pixels is held by
// the pixel it belongs to, one on the boundary by none.
TEST_F(NeedleSectors, SectorsMeetAtTheMarginAroundEachBoundary) {
  const struct {
    double x;  // where the needle's end crosses x = x, on the circle below
    int dx;    // the pixel on the far side of the boundary, at larger x
  } boundaries[] = {{3.5, 4}, {-2.5, -2}, {0.5, 1}, {6.5, 7}};
  for (const auto& b : boundaries) {
    SCOPED_TRACE(testing::Message() << "boundary x = " << b.x);
    const auto endAt = [](double x) { return std::pair{x, std::sqrt(64.0 - x * x)}; };
    End end{};
    const auto [ox, oy] = endAt(b.x);
    EXPECT_FALSE(pixelHolding(ox, oy, end));
    const auto [ix, iy] = endAt(b.x + 2.0 * predictionMargin);
    ASSERT_TRUE(pixelHolding(ix, iy, end));
    EXPECT_EQ(end.dx, b.dx);
    const auto [jx, jy] = endAt(b.x - 2.0 * predictionMargin);
    ASSERT_TRUE(pixelHolding(jx, jy, end));
    EXPECT_EQ(end.dx, b.dx - 1);
  }
}

// Round the circle in order: each entry's pixel is next to the one before,
// and its sector starts a margin's breadth after the one before it ends, so
// that between them the sectors cover the circle but for the margins.
TEST_F(NeedleSectors, TheRingGoesRoundTheCircleInOrder) {
  const NeedleRing& ring = needleRing();
  ASSERT_GT(ring.count, 56);
  double covered = 0;
  for (int e = 0; e < ring.count; ++e) {
    SCOPED_TRACE(testing::Message() << "entry " << e << " at (" << int{ring.dx[e]} << ", " << int{ring.dy[e]} << ")");
    const NeedleSector& s = ring.sector[e];
    const NeedleSector& next = ring.sector[(e + 1) % ring.count];
    const auto angle = [](double x, double y) { return std::atan2(y, x); };
    const auto turn = [&](double fx, double fy, double tx, double ty) {
      return std::remainder(angle(tx, ty) - angle(fx, fy), 2.0 * M_PI);
    };
    const double own = turn(s.fromX, s.fromY, s.toX, s.toY);
    const double gap = turn(s.toX, s.toY, next.fromX, next.fromY);
    EXPECT_GT(own, 0.0);
    EXPECT_GE(gap, 0.0);
    EXPECT_LT(gap, 1e-3);
    covered += own;
    const int nx = ring.dx[(e + 1) % ring.count], ny = ring.dy[(e + 1) % ring.count];
    EXPECT_LE(std::max(std::abs(nx - ring.dx[e]), std::abs(ny - ring.dy[e])), 1);
    EXPECT_EQ(endSector(ring.dx[e], ring.dy[e]), &ring.sector[e]);
  }
  EXPECT_GT(covered, 2.0 * M_PI - 0.05);
}

// The moves a needle makes along the ring: past an edge, to the end whose
// sector holds the new direction, one or two entries on; any farther, or
// back the other way, is none of them.
TEST_F(NeedleSectors, AMoveAlongTheRingFindsTheEndThatHoldsTheDirection) {
  const NeedleRing& ring = needleRing();
  const struct {
    const char* what;
    int dx, dy;
    double angle;  // of the new direction
    int entriesOn;  // along the ring, turning positively; 0: none of the moves
  } cases[] = {
      {"one pixel on, turning positively", 8, 0, 0.13, 1},
      {"one pixel back, turning negatively", 8, 0, -0.13, -1},
      {"round the corner, two ends back", 6, 6, 0.62, -2},
      {"two pixels on", 8, 0, 0.26, 2},
      {"three pixels on", 8, 0, 0.39, 0},
      {"the opposite way", 8, 0, M_PI, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double vx = std::cos(c.angle), vy = std::sin(c.angle);
    const int e = ringEntry(ring, c.dx, c.dy);
    ASSERT_GE(e, 0);
    int found = 0;
    for (int w = 0; w < NeedleRing::ways; ++w) {
      const RingMove& m = ring.moves[e][w];
      if (!pointsInto(ring.sector[m.to], vx, vy)) continue;
      found = w == NeedleRing::on1 ? 1 : w == NeedleRing::on2 ? 2 : w == NeedleRing::back1 ? -1 : -2;
      EXPECT_EQ(c.dx + m.ox, ring.dx[m.to]);
      EXPECT_EQ(c.dy + m.oy, ring.dy[m.to]);
      End end{};
      ASSERT_TRUE(pixelHolding(vx, vy, end));
      EXPECT_EQ(end.dx, ring.dx[m.to]);
      EXPECT_EQ(end.dy, ring.dy[m.to]);
    }
    EXPECT_EQ(found, c.entriesOn);
  }
}

// For every end and every step of up to two pixels on each axis, as the
// ring's moves take: the pixels a move changes leave the face, and its row
// marks, as wiping the old needle and drawing the new one with drawLine would.
TEST(NeedleMoves, AMoveLeavesTheScreenAsAWipeAndARedraw) {
  prepareWorld(14.0F);
  const auto cell = [] {
    struct Cell {
      std::uint8_t pixels[2 * reach + 1][2 * reach + 1];
      bool rows[2 * reach + 1];
      bool operator==(const Cell&) const = default;
    } c{};
    for (int y = 0; y <= 2 * reach; ++y) {
      std::memcpy(c.pixels[y], &screen.pixels[centreY - reach + y][centreX - reach], sizeof c.pixels[y]);
      c.rows[y] = screen.rowChanged[centreY - reach + y];
    }
    return c;
  };
  const auto startWith = [](int dx, int dy) {
    clearScreen();
    drawLine(centreX, centreY, centreX + dx, centreY + dy, 9);
    std::memset(screen.rowChanged, 0, sizeof screen.rowChanged);
  };
  int moves = 0;
  for (int dy = -reach; dy <= reach; ++dy)
    for (int dx = -reach; dx <= reach; ++dx)
      for (int oy = -2; oy <= 2; ++oy)
        for (int ox = -2; ox <= 2; ++ox) {
          const int nx = dx + ox, ny = dy + oy;
          if ((ox == 0 && oy == 0) || std::abs(nx) > reach || std::abs(ny) > reach) continue;
          SCOPED_TRACE(testing::Message() << "from (" << dx << ", " << dy << ") by (" << ox << ", " << oy << ")");
          startWith(dx, dy);
          drawLine(centreX, centreY, centreX + dx, centreY + dy, 0);
          drawLine(centreX, centreY, centreX + nx, centreY + ny, 9);
          const auto redrawn = cell();

          startWith(dx, dy);
          const NeedleMove& move = needleMove(dx, dy, ox, oy);
          plotPixels(centreX, centreY, move.wiped(), move.wipedCount, 0);
          plotPixels(centreX, centreY, move.lit(), move.litCount, 9);
          markRowsWritten(centreY + move.top, centreY + move.bottom);
          ASSERT_TRUE(cell() == redrawn);
          ++moves;
        }
  // Every end of the 17 x 17 square for a needle 8 long with every step that
  // stays in the square: span - |o| ends on each axis for a step o.
  constexpr int span = 2 * reach + 1;
  int pairs = 0;
  for (int oy = -2; oy <= 2; ++oy)
    for (int ox = -2; ox <= 2; ++ox)
      if (ox != 0 || oy != 0) pairs += (span - std::abs(ox)) * (span - std::abs(oy));
  EXPECT_EQ(moves, pairs);
}

// Every move of the ring, written as its stretches on a gauge that shows the
// old needle (a move to the next end the first few alone), leaves the screen as painting the gauge afresh with the new
// one: in the needle's colour, and in the face's, where nothing may change.
TEST(NeedleMoves, AMoveWrittenAsStretchesLeavesTheScreenAsAFreshPainting) {
  prepareWorld(14.0F);
  const NeedleRing& ring = needleRing();
  ASSERT_TRUE(ring.stretchesFit);
  const auto painted = [](int dx, int dy, int colour) {
    clearScreen();
    paintGauge({static_cast<float>(centreX), static_cast<float>(centreY), static_cast<float>(centreX + dx),
                static_cast<float>(centreY + dy), colour});
  };
  static std::uint8_t expected[screenHeight][screenWidth];
  int moves = 0;
  for (const int colour : {9, gaugeFaceColour})
    for (int e = 0; e < ring.count; ++e)
      for (int w = 0; w < NeedleRing::ways; ++w) {
        const RingMove& move = ring.moves[e][w];
        SCOPED_TRACE(testing::Message() << "entry " << e << " way " << w << " colour " << colour);
        painted(ring.dx[move.to], ring.dy[move.to], colour);
        std::memcpy(expected, screen.pixels, sizeof expected);
        painted(ring.dx[e], ring.dy[e], colour);
        std::uint8_t* const centre = &screen.pixels[centreY][centreX];
        if (w == NeedleRing::on1 || w == NeedleRing::back1)
          writeStretches<RingMove::stretchesToNext>(centre, move, static_cast<std::uint8_t>(colour));
        else
          writeStretches(centre, move, static_cast<std::uint8_t>(colour));
        ASSERT_EQ(std::memcmp(expected, screen.pixels, sizeof expected), 0);
        ++moves;
      }
  EXPECT_EQ(moves, 2 * NeedleRing::ways * ring.count);
}

}  // namespace
}  // namespace gravbox
