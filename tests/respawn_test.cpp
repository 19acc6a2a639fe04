// A captured body comes back at a random point outside the world on both axes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "sim_world.h"
#include "simulation/respawn.h"

namespace gravbox {
namespace {

// Each random number u gives the coordinate 1000 u - 300 in single precision:
// 0.3 -> 0 and 0.78 -> 480 exactly, 0.3005 -> 0.5, 0.7795 -> 479.5,
// 0.2 -> -100, 0.5 -> 200, 0.9 -> 600, 0.1 -> -200, 0.24 -> -60.
struct RespawnCase {
  const char* what;
  int body;
  float atX, atY;             // where the body is captured
  int erasedX, erasedY;       // the pixel that must go to 0 (-1: off the screen)
  std::vector<float> draws;   // x, y per try, then the mass
  int tries;
  float x, y, mass;
};

// Shown by name: the default would print the bytes, pointers and all.
void PrintTo(const RespawnCase& c, std::ostream* os) { *os << c.what; }

class Respawn : public ::testing::TestWithParam<RespawnCase> {
 protected:
  void SetUp() override {
    prepareWorld(14.0F);
    showTrails = 1.0F;  // the erase is black all the same: the trail ends in a black pixel
  }
  void TearDown() override { useGeneratorRandom(); }
};

TEST_P(Respawn, PlacesOutsideTheWorldOnBothAxes) {
  const RespawnCase& c = GetParam();
  placeBody(c.body, c.atX, c.atY, 0.7F, -0.3F, 0.125F);
  bodies.prevX[c.body] = 77.0F;
  bodies.prevY[c.body] = 88.0F;
  if (c.erasedX >= 0) screen.pixels[c.erasedY][c.erasedX] = 9;
  screen.pixels[300][300] = 9;  // an unrelated pixel

  std::vector<float> script = c.draws;
  script.push_back(0.5F);  // one spare, which must stay unused
  useScriptedRandom(script.data(), script.size());
  respawnBody(c.body);

  EXPECT_EQ(scriptedRandomUsed(), static_cast<std::size_t>(2 * c.tries + 1));
  EXPECT_EQ(bodies.x[c.body], c.x);
  EXPECT_EQ(bodies.y[c.body], c.y);
  EXPECT_EQ(bodies.vx[c.body], 1.0F);
  EXPECT_EQ(bodies.vy[c.body], 0.0F);
  EXPECT_EQ(bodies.mass[c.body], c.mass);
  EXPECT_EQ(bodies.prevX[c.body], 77.0F);
  EXPECT_EQ(bodies.prevY[c.body], 88.0F);
  if (c.erasedX >= 0) {
    EXPECT_EQ(pixelAt(c.erasedX, c.erasedY), 0);
  }
  EXPECT_EQ(pixelAt(300, 300), 9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Respawn,
    ::testing::Values(
        RespawnCase{"edges_accepted", 3, 100.5F, 200.0F, 100, 200, {0.3F, 0.78F, 0.5F}, 1, 0.0F, 480.0F, 0.125F},
        RespawnCase{"x_outside_y_inside_redrawn", 1, 240.0F, 240.0F, 240, 240,
                    {0.2F, 0.5F, 0.9F, 0.1F, 0.5F}, 2, 600.0F, -200.0F, 0.25F},
        RespawnCase{"half_a_pixel_inside_rejected", 0, 21.0F, 21.0F, 21, 21,  // on the frame: erased all the same
                    {0.3005F, 0.2F, 0.2F, 0.7795F, 0.78F, 0.3F, 0.75F}, 3, 480.0F, 0.0F, 0.75F},
        RespawnCase{"off_the_screen_erases_nothing", 14, -50.0F, 700.0F, -1, -1,
                    {0.5F, 0.5F, 0.24F, 0.9F, 0.75F}, 2, -60.0F, 600.0F, 0.05F}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace gravbox
