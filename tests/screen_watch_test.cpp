// Watched areas: the screen forgets what an area shows as soon as a pixel of
// it changes colour, through whichever drawing service, and not before.
#include <gtest/gtest.h>

#include <functional>

#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/screen_watch.h"
#include "sim_world.h"
#include "simulation/step.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

constexpr int slot = 3;
constexpr std::uint64_t drawing = 0x1234;

// Area 3 is (100, 50)-(134, 84), its pixels colour 0; area 4 beside it.
void watchTwoAreas() {
  // The reset has to come first: it sets the pixels to 0 and also forgets watched areas, so after
  // the calls below it would undo them. Column 135 stays free between the two areas.
  resetProgramState();
  watchArea(slot, 100, 50, 134, 84, drawing);
  watchArea(slot + 1, 136, 50, 170, 84, drawing + 1);
}

// Offsets from the plotting origin: at (134, 60) the first pixel falls in the gap at column 135
// and only the second is in area 3.
constexpr PixelOffset plottedPair[] = {{1, 0}, {0, 0}};  // the second on the origin

TEST(ScreenWatch, AnAreaIsForgottenExactlyWhenOneOfItsPixelsChanges) {
  const struct {
    const char* what;
    std::function<void()> draw;
    bool forgotten;       // area 3
    bool neighbourKept;   // area 4
  } cases[] = {
      {"a pixel at its corner", [] { setPixel(134, 84, 5); }, true, true},
      {"a pixel just outside, between the areas", [] { setPixel(135, 60, 5); }, false, true},
      {"a pixel in its rows but left of it", [] { setPixel(99, 60, 5); }, false, true},
      {"a pixel in its columns but below it", [] { setPixel(110, 85, 5); }, false, true},
      {"its own colour again", [] { setPixel(110, 60, 0); }, false, true},
      {"a line crossing it", [] { drawLine(90, 40, 140, 90, 7); }, true, true},
      {"a line from far off the screen crossing it", [] { drawLine(-1e6, 60, 120, 60, 7); }, true, true},
      {"a box around both areas", [] { drawBox(99, 49, 171, 85, 9); }, false, true},
      {"a box whose left side alone crosses it", [] { drawBox(120, 10, 600, 470, 9); }, true, true},
      {"a fill across both", [] { fillBox(0, 70, 639, 70, 2); }, true, false},
      {"a fill of its own colour", [] { fillBox(100, 50, 134, 84, 0); }, false, true},
      {"plotted pixels, one inside", [] { plotPixels(134, 60, plottedPair, 2, 4); }, true, true},
      {"plotted pixels of its own colour", [] { plotPixels(110, 60, plottedPair, 2, 0); }, false, true},
      {"the screen cleared", [] { clearScreen(); }, true, false},
      {"the state reset", [] { resetProgramState(); }, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    watchTwoAreas();
    ASSERT_EQ(watchedDrawing(slot), drawing);
    c.draw();
    EXPECT_EQ(watchedDrawing(slot).has_value(), !c.forgotten);
    EXPECT_EQ(watchedDrawing(slot + 1).has_value(), c.neighbourKept);
  }
}

TEST(ScreenWatch, WatchingAgainMovesTheAreaAndKeepsTheNewCode) {
  watchTwoAreas();
  EXPECT_FALSE(watchedDrawing(slot + 2).has_value());  // never watched
  watchArea(slot, 300, 300, 310, 310, drawing + 7);
  EXPECT_EQ(watchedDrawing(slot), drawing + 7);
  // The pixel does change, from 0 to 5, so the code would be lost here if the old rectangle were
  // still watched.
  setPixel(110, 60, 5);  // where the area was
  EXPECT_EQ(watchedDrawing(slot), drawing + 7);
  setPixel(305, 305, 5);
  EXPECT_FALSE(watchedDrawing(slot).has_value());
  // Moving and then forgetting area 3 leaves its neighbour's code alone.
  EXPECT_EQ(watchedDrawing(slot + 1), drawing + 1);
}

// The draw pass sets its dots inline, gathering what they change: with gauges
// on it hands that to the screen before each body's gauge, with them off once
// at the end.
TEST(ScreenWatch, TheDrawPassForgetsTheAreasItsDotsLandIn) {
  for (const float gauges : {0.0F, 1.0F}) {
    SCOPED_TRACE(gauges == 1.0F ? "gauges on" : "gauges off");
    prepareWorld(2.0F);
    showGauges = gauges;
    for (int i = 0; i <= 2; ++i) {
      placeBody(i, 100.0F + 50.0F * static_cast<float>(i), 100.0F, 0.0F, 0.0F, 1.0F);
      bodies.prevX[i] = bodies.x[i];
      bodies.prevY[i] = bodies.y[i];
    }
    watchArea(20, 145, 95, 155, 105, drawing);       // around body 1's dot
    watchArea(21, 300, 300, 310, 310, drawing + 1);  // where no dot lands
    drawPass();
    EXPECT_EQ(pixelAt(150, 100), 15);
    EXPECT_FALSE(watchedDrawing(20).has_value());
    EXPECT_EQ(watchedDrawing(21), drawing + 1);
  }
}

}  // namespace
}  // namespace gravbox
