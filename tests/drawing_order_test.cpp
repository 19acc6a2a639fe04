// The order of the drawing calls, which no final screen shows: this binary
// has its own copy of the framebuffer services, built with the drawing log.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "instruments/gauge.h"
#include "panel/button.h"
#include "panel/draw_picture.h"
#include "panel/picture_catalogue.h"
#include "platform/framebuffer.h"
#include "platform/rounding.h"
#include "scenarios/clear_world.h"
#include "screen_layout.h"
#include "simulation/step.h"
#include "state/program_state.h"

namespace gravbox {

bool operator==(const DrawingCall& a, const DrawingCall& b) {
  return a.what == b.what && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.colour == b.colour;
}

void PrintTo(Drawing what, std::ostream* os) {
  static const char* const names[] = {"clearScreen", "setPixel", "drawLine", "drawBox", "fillBox", "plotPixels"};
  *os << names[static_cast<int>(what)];
}

void PrintTo(const DrawingCall& c, std::ostream* os) {
  PrintTo(c.what, os);
  *os << "(" << c.x1 << ", " << c.y1;
  if (c.what != Drawing::setPixel) *os << ", " << c.x2 << ", " << c.y2;
  *os << "; colour " << c.colour << ")";
}

namespace {

using Calls = std::vector<DrawingCall>;

Calls* recording = nullptr;

// The drawing calls that f makes, in order.
Calls record(const std::function<void()>& f) {
  Calls calls;
  recording = &calls;
  drawingLog = [](const DrawingCall& call) { recording->push_back(call); };
  f();
  drawingLog = nullptr;
  recording = nullptr;
  return calls;
}

Calls joined(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<Drawing> kinds(const Calls& calls) {
  std::vector<Drawing> k;
  for (const DrawingCall& c : calls) k.push_back(c.what);
  return k;
}

Calls drawnButton(int row) {
  return record([row] {
    commandIndex = static_cast<float>(row);
    drawButton();
  });
}

// The program after start-up and one pass with "g", so that the gauges are on
// and every previous position lies in the world.
void startWithGauges() {
  static const ScriptedKey script[] = {{1, Key::character('g')}};
  HeadlessHost h(43200.0F, script, 2);
  ASSERT_FALSE(h.run().ended);
  ASSERT_EQ(showGauges, 1.0F);
}

TEST(DrawingOrder, APictureIsPaintedColumnByColumnEachFromTheTop) {
  resetProgramState();
  const Picture& picture = frictionLit;
  const Calls calls = record([&] { drawPicture(picture, panelLeft, pictureTop(4)); });
  ASSERT_EQ(calls.size(), static_cast<std::size_t>(picture.width * 16));
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const int column = static_cast<int>(k / 16) + 1, row = static_cast<int>(k % 16);
    const DrawingCall expected{Drawing::setPixel, static_cast<double>(panelLeft + column),
                               static_cast<double>(pictureTop(4) + row), 0, 0,
                               pictureColour(picture.rows[row][column - 1])};
    ASSERT_EQ(calls[k], expected) << "call " << k;
  }
}

TEST(DrawingOrder, EraseIsTheFlashThenTheWorldClearThenTheNormalPicture) {
  resetProgramState();
  setWorldConstants();
  const Calls clear = record(clearWorld);
  ASSERT_EQ(clear, (Calls{{Drawing::fillBox, 23, 23, 456, 456, 0}}));
  const Calls expected = joined({record([] { drawPicture(eraseFlash, panelLeft, pictureTop(eraseRow)); }), clear,
                                 record([] { drawPicture(eraseNormal, panelLeft, pictureTop(eraseRow)); })});
  EXPECT_EQ(drawnButton(eraseRow), expected);
}

TEST(DrawingOrder, StartUpDrawsThePanelTopToBottomAfterTheSetup) {
  const Calls calls = record([] {
    HeadlessHost h(43200.0F, {}, 0);
    h.run();
  });
  Calls panel;
  for (const int row : panelRows) panel = joined({panel, drawnButton(row)});
  ASSERT_GE(calls.size(), panel.size());
  const Calls before(calls.begin(), calls.end() - static_cast<long>(panel.size()));
  EXPECT_EQ(Calls(calls.end() - static_cast<long>(panel.size()), calls.end()), panel) << "the panel comes last";
  // The screen cleared (and again as the mode is set), the double frame, then
  // the orbit setup, which clears the world once per body; nothing of the panel before it.
  std::vector<Drawing> expected = {Drawing::clearScreen, Drawing::clearScreen, Drawing::drawBox, Drawing::drawBox};
  expected.insert(expected.end(), 15, Drawing::fillBox);
  EXPECT_EQ(kinds(before), expected);
}

TEST(DrawingOrder, EachBodysGaugeIsDrawnRightAfterItsPixels) {
  startWithGauges();
  const int trailColour = roundToInt(showTrails);
  Calls expected;
  for (int i = 0; i <= 14; ++i) {
    const Body b = bodyAt(i);
    ASSERT_TRUE(insideVisibleWindow(b.prevX, b.prevY) && insideVisibleWindow(b.x, b.y)) << "body " << i;
    expected.push_back({Drawing::setPixel, b.prevX, b.prevY, 0, 0, trailColour});
    expected.push_back({Drawing::setPixel, b.x, b.y, 0, 0, roundToInt(bodyColour(i))});
    expected = joined({expected, record([i] { drawGauge(i); })});
  }
  EXPECT_EQ(record(plainDrawPass), expected);
}

// The fast draw pass leaves out what would change nothing, and draws the
// gauges after all the dots: whatever it draws of a gauge lies inside that
// gauge's cell, right of the visible window, where no dot lands, so the
// screen is the plain pass's (the side-by-side tests hold that).
TEST(DrawingOrder, TheFastPassDrawsTheDotsThenEachGaugeInsideItsCellOrNotAtAll) {
  startWithGauges();
  drawPass();            // every gauge as the velocities now stand
  bodies.vx[5] = -1.0F;  // and a new needle for body 5 alone
  const Calls calls = record(drawPass);
  std::size_t k = 0;
  for (int i = 0; i <= 14; ++i) {
    SCOPED_TRACE(testing::Message() << "body " << i);
    const Body b = bodyAt(i);
    ASSERT_LT(k + 1, calls.size());
    EXPECT_EQ(calls[k++], (DrawingCall{Drawing::setPixel, b.prevX, b.prevY, 0, 0, roundToInt(showTrails)}));
    EXPECT_EQ(calls[k++], (DrawingCall{Drawing::setPixel, b.x, b.y, 0, 0, roundToInt(bodyColour(i))}));
  }
  // Body 5's old needle taken away and its new one drawn, and nothing else.
  ASSERT_EQ(calls.size(), k + 2);
  const GaugeCentre c = gaugeCentre(5);
  for (; k < calls.size(); ++k) {
    EXPECT_EQ(calls[k].what, Drawing::drawLine);
    for (const double x : {calls[k].x1, calls[k].x2}) EXPECT_LE(std::abs(x - c.x), gaugeOutlineHalfWidth);
    for (const double y : {calls[k].y1, calls[k].y2}) EXPECT_LE(std::abs(y - c.y), gaugeOutlineHalfWidth);
  }
  // The leftmost cells' outline lies right of every pixel a dot can take.
  EXPECT_GT(gaugeCentre(0).x - gaugeOutlineHalfWidth, std::lround(worldWidth - (visibleWindowInset + 1.0F)));
}

TEST(DrawingOrder, AGaugeIsItsOutlineThenItsFaceThenItsNeedle) {
  startWithGauges();
  // Body 5: row 1, column 1 of the grid, centre (514, 72).
  const Calls calls = record([] { drawGauge(5); });
  ASSERT_EQ(kinds(calls), (std::vector<Drawing>{Drawing::drawBox, Drawing::fillBox, Drawing::drawLine}));
  EXPECT_EQ(calls[0], (DrawingCall{Drawing::drawBox, 497, 55, 531, 89, 15}));
  EXPECT_EQ(calls[1], (DrawingCall{Drawing::fillBox, 498, 56, 530, 88, 0}));
  EXPECT_EQ(calls[2].x1, 514);
  EXPECT_EQ(calls[2].y1, 72);
  EXPECT_EQ(calls[2].colour, roundToInt(bodyColour(5)));
}

}  // namespace
}  // namespace gravbox
