// The seven-button panel: where each button stands, what its key redraws, and
// the ERASE button's clearing of the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "panel/button.h"
#include "platform/platform_state.h"
#include "panel/picture_catalogue.h"
#include "panel_checks.h"
#include "platform/faults.h"
#include "hosts/headless/headless_host.h"
#include "screen_layout.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

// One line of the table the tests check the panel against. The row is the number drawButton takes
// through commandIndex, and ERASE and EXIT name the same picture twice, so a test can pick normal
// or lit for any button without a special case.
struct Button {
  int row;
  float* shownSwitch;  // nullptr for ERASE and EXIT
  const Picture* normal;
  const Picture* lit;
  Rect screen;  // where it stands
};

// Each row is 16 pixels high, so a button's top is 306 + 16 * (row - 1): row 8 starts at 306 + 112
// = 418. The start-up test pairs its pictures with these entries by index, so the order matters.
const Button buttons[] = {
    {1, &showGauges, &gaugesNormal, &gaugesLit, {465, 306, 541, 321}},
    {2, &showTrails, &trailsNormal, &trailsLit, {465, 322, 541, 337}},
    {3, &colorBodies, &colorsNormal, &colorsLit, {465, 338, 541, 353}},
    {4, &frictionOn, &frictionNormal, &frictionLit, {465, 354, 561, 369}},
    {5, nullptr, &eraseNormal, &eraseNormal, {465, 370, 530, 385}},
    {8, &halted, &haltNormal, &haltLit, {465, 418, 541, 433}},
    {9, nullptr, &exitPicture, &exitPicture, {465, 434, 530, 449}},
};

// Throws for a row without a button, so a wrong row in a test ends that test instead of comparing
// against another button.
const Button& button(int row) {
  for (const Button& b : buttons)
    if (b.row == row) return b;
  throw std::out_of_range("no button in that row");
}

const Rect worldInside{23, 23, 456, 456};
const Rect wholeScreen{0, 0, screenWidth - 1, screenHeight - 1};
// Right of the world and below the gauges: the panel and all around it.
const Rect panelSurroundings{460, 170, screenWidth - 1, screenHeight - 1};
// Rows 6 and 7, between ERASE ending at y 385 and HALT starting at 418.
const Rect emptyRows{460, 386, screenWidth - 1, 417};
const Rect columnBeforePanel{panelLeft, pictureTop(0), panelLeft, 460};

// With no rectangle excepted, one pixel without the marker is enough to make this false.
bool allMarker(const Rect& r) { return changedOutside(r, {}) == 0; }

::testing::AssertionResult allBlack(const Rect& r) {
  for (int y = r.y1; y <= r.y2; ++y)
    for (int x = r.x1; x <= r.x2; ++x)
      if (pixelAt(x, y) != 0)
        return ::testing::AssertionFailure() << "colour " << pixelAt(x, y) << " at " << x << ", " << y;
  return ::testing::AssertionSuccess();
}

// A limit of 0 passes leaves the screen as start-up drew it, before any key or step.
TEST(Panel, StartUpShowsTheSevenButtonsWithOnlyColorsLit) {
  HeadlessHost h(43200.0F, {}, 0);
  ASSERT_FALSE(h.run().ended);
  const Picture* const shown[] = {&gaugesNormal, &trailsNormal, &colorsLit, &frictionNormal,
                                  &eraseNormal,  &haltNormal,   &exitPicture};
  for (int k = 0; k < 7; ++k)
    EXPECT_TRUE(screenShows(*shown[k], panelLeft, pictureTop(buttons[k].row))) << "row " << buttons[k].row;
  EXPECT_TRUE(allBlack(emptyRows));
}

// Calls drawButton by itself, after start-up, on a screen painted with the marker.
class DrawButton : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running on a half-started program.
  void SetUp() override { ASSERT_FALSE(host_.run().ended); }

  // The marker goes down first, so that whatever drawButton writes stands out, and nothing is left
  // from an earlier draw.
  void draw(int row) {
    paint(wholeScreen, markerColour);
    commandIndex = static_cast<float>(row);
    drawButton();
  }

  // Sets the switches directly, without a key press, so nothing is redrawn until draw is called.
  static void setSwitches(float value) {
    for (const Button& b : buttons)
      if (b.shownSwitch != nullptr) *b.shownSwitch = value;
  }

  // GoogleTest builds a new fixture for each test, so each starts from its own start-up.
  HeadlessHost host_{43200.0F, {}, 0};
};

TEST_F(DrawButton, PaintsExactlyTheRectangleOfItsRowInThePictureOfItsSwitch) {
  for (const float value : {0.0F, 1.0F}) {
    for (const Button& b : buttons) {
      SCOPED_TRACE(testing::Message() << "row " << b.row << ", switches " << value);
      setSwitches(value);
      draw(b.row);
      EXPECT_TRUE(screenShows(value == 1.0F ? *b.lit : *b.normal, panelLeft, pictureTop(b.row)));
      // ERASE also blacks out the inside of the world, so that area is excepted here and checked
      // for black by itself.
      if (b.row == 5) {
        EXPECT_EQ(changedOutside(wholeScreen, {b.screen, worldInside}), 0);
        EXPECT_TRUE(allBlack(worldInside));
      } else {
        EXPECT_EQ(changedOutside(wholeScreen, {b.screen}), 0);
      }
      for (const Button& other : buttons)
        if (other.shownSwitch != nullptr) {
          EXPECT_EQ(*other.shownSwitch, value) << "a switch is read, never written";
        }
      EXPECT_TRUE(allMarker(emptyRows));
      EXPECT_TRUE(allMarker(columnBeforePanel));
    }
  }
}

TEST_F(DrawButton, RowsWithoutAButtonDrawNothing) {
  for (const int row : {6, 7}) {
    draw(row);
    EXPECT_TRUE(allMarker(wholeScreen)) << "row " << row;
  }
}

// The width the page finds a click's button by is the width each button paints.
TEST(ButtonWidth, IsTheWidthOfTheRectangleItsButtonPaintsAndZeroWithoutOne) {
  // Both corners belong to the rectangle, hence the + 1: FRICTION is 561 - 465 + 1 = 97 wide,
  // ERASE 530 - 465 + 1 = 66.
  for (const Button& b : buttons) EXPECT_EQ(buttonWidth(b.row), b.screen.x2 - b.screen.x1 + 1) << "row " << b.row;
  for (const int row : {0, 6, 7, 10}) EXPECT_EQ(buttonWidth(row), 0) << "row " << row;
}

TEST_F(DrawButton, TheButtonsStandRightOfTheWorldAndBelowTheGaugesFrictionWidest) {
  int right = 0;
  for (const Button& b : buttons) {
    EXPECT_GT(b.screen.x1, 459);
    EXPECT_GT(b.screen.y1, 161);
    draw(b.row);
    // Looks along the button's top line as far as the screen's edge, so a button painted wider
    // than its table entry would push the maximum past 561, where FRICTION ends.
    for (int x = b.screen.x1; x < screenWidth; ++x)
      if (pixelAt(x, b.screen.y1) != markerColour) right = std::max(right, x);
  }
  EXPECT_EQ(right, 561);
}

// Ends the run with its own exception, so that a test can call drawButton outside the loop.
class FailingHost : public HeadlessHost {
 public:
  // A type of the test's own, so that EXPECT_THROW cannot be satisfied by some other exception.
  struct Ended {};
  FailingHost() : HeadlessHost(43200.0F, {}, 0) {}

 protected:
  // The throw leaves drawButton at the point of failure, which lets the test look at the screen as
  // it was then.
  void failHere(const char* /*line*/) override { throw Ended{}; }
};

TEST(DrawButtonFault, APendingFaultEndsTheProgramBeforeASwitchButtonIsDrawn) {
  FailingHost h;
  ASSERT_FALSE(h.run().ended);
  for (const Button& b : buttons) {
    SCOPED_TRACE(testing::Message() << "row " << b.row);
    // ERASE and EXIT leave the recorded fault pending, so the register is emptied before each
    // button.
    clearFaults();
    recordFault(Fault::divisionByZero, "a test");
    paint(wholeScreen, markerColour);
    commandIndex = static_cast<float>(b.row);
    if (b.shownSwitch != nullptr) {
      EXPECT_THROW(drawButton(), FailingHost::Ended);
      EXPECT_TRUE(allMarker(wholeScreen)) << "nothing drawn";
    } else {
      EXPECT_NO_THROW(drawButton()) << "ERASE and EXIT do not look at the fault register";
      EXPECT_TRUE(screenShows(*b.normal, panelLeft, pictureTop(b.row)));
    }
  }
  // EXIT comes last and leaves its fault pending, which would otherwise outlast this test.
  clearFaults();
}

// Paints `area` with the marker just before pass `paintPass`, and keeps the
// body table as it was then.
class MarkingHost : public HeadlessHost {
 public:
  MarkingHost(std::span<const ScriptedKey> script, long limit, long paintPass, Rect area)
      : HeadlessHost(43200.0F, script, limit), paintPass_(paintPass), area_(area) {}

  BodyTable bodiesWhenPainted{};

 protected:
  // Runs before the pass does its work, so the marker shows only what that pass and later ones
  // draw, and the copied bodies are those the pass starts with.
  void beforePass(std::int64_t pass) override {
    if (pass != paintPass_) return;
    paint(area_, markerColour);
    bodiesWhenPainted = bodies;
  }

 private:
  long paintPass_;
  Rect area_;
};

TEST(PanelKeys, EachSwitchKeyRedrawsItsOwnButtonAndNothingElse) {
  const struct {
    char key;
    int row;
    float startValue;
  } cases[] = {{'g', 1, 0.0F}, {'t', 2, 0.0F}, {'c', 3, 1.0F}, {'f', 4, 0.0F}, {'h', 8, 0.0F}};
  for (const auto& k : cases) {
    const Button& b = button(k.row);
    // One press must flip the switch and a second must bring it back, so both pictures of each
    // button are seen to be drawn by its key.
    for (const int presses : {1, 2}) {
      SCOPED_TRACE(testing::Message() << '"' << k.key << "\" pressed " << presses << " times");
      const ScriptedKey script[] = {{1, Key::character(k.key)}, {2, Key::character(k.key)}};
      // The script is cut to its first one or two keys and the pass limit is the same number, so
      // the run stops right after the last press.
      MarkingHost h({script, static_cast<std::size_t>(presses)}, presses, 1, panelSurroundings);
      ASSERT_FALSE(h.run().ended);
      // For "c", which starts at 1, one press gives 1 - 1 = 0 and the normal picture; two give 1
      // and the lit one.
      const float value = presses == 1 ? 1.0F - k.startValue : k.startValue;
      EXPECT_EQ(*b.shownSwitch, value);
      EXPECT_TRUE(screenShows(value == 1.0F ? *b.lit : *b.normal, panelLeft, pictureTop(k.row)));
      EXPECT_EQ(changedOutside(panelSurroundings, {b.screen}), 0);
    }
  }
}

TEST(PanelKeys, EraseClearsExactlyTheWorldInsideAndTouchesNoSwitchOrBody) {
  // Halted first, so that no step draws into the cleared world afterwards.
  const ScriptedKey script[] = {{1, Key::character('h')}, {2, Key::character('e')}};
  // Painting before pass 2 covers the HALT button that pass 1 redrew, so only what ERASE draws can
  // replace the marker.
  MarkingHost h(script, 2, 2, wholeScreen);
  ASSERT_FALSE(h.run().ended);
  EXPECT_TRUE(screenShows(eraseNormal, panelLeft, pictureTop(5)));
  EXPECT_EQ(changedOutside(wholeScreen, {worldInside, button(5).screen}), 0) << "frame, gauges and panel stay";
  EXPECT_TRUE(allBlack(worldInside));
  // Compares the whole table byte by byte with the copy taken just before the erase; the halt
  // keeps a step from moving the bodies in between.
  EXPECT_EQ(std::memcmp(&bodies, &h.bodiesWhenPainted, sizeof bodies), 0) << "only the screen is cleared";
  // Still 1 from the "h" of pass 1: erasing does not lift the halt. The other switches keep their
  // start-up values.
  EXPECT_EQ(halted, 1.0F);
  EXPECT_EQ(showGauges, 0.0F);
  EXPECT_EQ(showTrails, 0.0F);
  EXPECT_EQ(colorBodies, 1.0F);
  EXPECT_EQ(frictionOn, 0.0F);
}

// The limit of 4 lets one more pass run after the third key, so a redraw that came a pass late
// would show too.
TEST(PanelKeys, ScatterAndOrbitsLeaveThePanelAsItWas) {
  const ScriptedKey script[] = {{1, Key::character('s')}, {2, Key::character('p')}, {3, Key::character('s')}};
  MarkingHost h(script, 4, 1, panelSurroundings);
  ASSERT_FALSE(h.run().ended);
  EXPECT_TRUE(allMarker(panelSurroundings));
}

}  // namespace
}  // namespace gravbox
