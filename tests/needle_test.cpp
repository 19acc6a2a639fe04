// What lets a gauge redraw skip its trigonometry: the sectors of directions
// known to put a needle's end on one pixel, and the pixels a needle moved by
// one pixel changes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "instruments/gauge.h"
#include "instruments/gauge_cache.h"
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
    // Learn every pixel's sector from a sweep of directions round the circle,
    // as the redraw learns them from predicted ends.
    for (int k = 0; k < 4096; ++k) {
      const double a = 2.0 * M_PI * (k + 0.5) / 4096.0;
      bodies.vx[body] = static_cast<float>(std::cos(a));
      bodies.vy[body] = static_cast<float>(std::sin(a));
      GaugeLook look{};
      NeedleOffset offset{};
      if (!predictedLook(body, look, offset)) continue;
      learnEndSector(offset.x, offset.y, static_cast<int>(look.endX) - centreX, static_cast<int>(look.endY) - centreY);
    }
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

TEST_F(NeedleSectors, TheNeighbourSearchFindsTheNextPixelOrNothing) {
  const struct {
    const char* what;
    int dx, dy;
    double angle;  // of the new direction
    bool found;
  } cases[] = {
      {"one pixel on, turning positively", 8, 0, 0.13, true},
      {"one pixel back, turning negatively", 8, 0, -0.13, true},
      {"round the corner", 6, 6, 0.62, true},
      {"two pixels on", 8, 0, 0.26, false},
      {"the opposite way", 8, 0, M_PI, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double vx = std::cos(c.angle), vy = std::sin(c.angle);
    const NeighbourStep step = neighbourHolding(c.dx, c.dy, vx, vy);
    ASSERT_EQ(step.sector != nullptr, c.found);
    if (!c.found) continue;
    EXPECT_LE(std::abs(step.ox) + std::abs(step.oy), 2);
    End end{};
    ASSERT_TRUE(pixelHolding(vx, vy, end));
    EXPECT_EQ(end.dx, c.dx + step.ox);
    EXPECT_EQ(end.dy, c.dy + step.oy);
    EXPECT_TRUE(pointsInto(*step.sector, vx, vy));
  }
}

// For every end and every step to a neighbouring end: the pixels a move
// changes leave the face, and its row marks, as wiping the old needle and
// drawing the new one with drawLine would.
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
      for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox) {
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
  // Every ordered pair of neighbours in the square of ends, 17 x 17 for a
  // needle 8 long: side by side and diagonal.
  constexpr int span = 2 * reach + 1;
  EXPECT_EQ(moves, 2 * (2 * span * (span - 1) + 2 * (span - 1) * (span - 1)));
}

}  // namespace
}  // namespace gravbox
