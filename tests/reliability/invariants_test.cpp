// The invariant checker itself: what it reports, what it lets pass (a capture
// off the world blanking a drawn pixel), and the runs of the checked host.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "invariants.h"
#include "side_by_side.h"
#include "panel/picture_catalogue.h"
#include "platform/faults.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/rounding.h"
#include "screen_layout.h"
#include "shell/main_loop.h"
#include "state/program_state.h"

namespace gravbox::reliability {
namespace {

// Start-up on the headless host, then passes one at a time, each followed by the checker.
class Stepper {
 public:
  // The order matters: the checker takes its starting picture from the state that start-up leaves,
  // so begin() must come after start() and before the first pass.
  Stepper() {
    host_.start();
    checker_->begin();
  }
  // One pass, `key` put in the (empty) buffer before its poll.
  void pass(Key key = Key{}) {
    // The checker is told the same key that is pushed here. That is true of the pass only because
    // the buffer was empty before, so nothing older can be taken in its place.
    pushKey(key);
    runPass();
    checker_->followPass(key);
  }
  InvariantChecker& checker() { return *checker_; }

 private:
  HeadlessHost host_{43200.0F, {}, -1};
  // On the heap because the checker holds a reference byte for every pixel of the screen, which is
  // much to put in a test's stack frame.
  std::unique_ptr<InvariantChecker> checker_ = std::make_unique<InvariantChecker>();
};

// Writes straight into the pixel array and marks no row as written, so a test that wants the row
// marked has to call markRowsWritten itself.
void setPixelByHand(int x, int y, int colour) { screen.pixels[y][x] = static_cast<std::uint8_t>(colour); }
// A pixel dx, dy from the centre of gauge i's cell.
void setGaugePixelByHand(int i, int dx, int dy, int colour) {
  setPixelByHand(gaugeCentre(i).x + dx, gaugeCentre(i).y + dy, colour);
}
// As an offset from a gauge's centre, -outline lands on the left edge of its outline, and outline
// + 1 lands one pixel past the right edge, in the grid between the gauges.
constexpr int outline = gaugeOutlineHalfWidth;

TEST(InvariantChecker, StartUpAndOrdinaryPassesHold) {
  Stepper s;
  EXPECT_STREQ(s.checker().check(), "");
  for (const char k : {'g', 't', 'f', 'c', 'e', 's', 'h', 'p', 'g', 'h'}) {
    s.pass(Key::character(static_cast<unsigned char>(k)));
    s.pass();
    ASSERT_STREQ(s.checker().check(), "") << k;
  }
  // Ten keys with an empty pass after each make 20 passes. The first h is taken in pass 13 and
  // already stops that pass's step; the second, in pass 19, already lets its step run. So passes 1
  // to 12, 19 and 20 step: 12 + 2 = 14.
  EXPECT_EQ(s.checker().steps(), 14) << "the six passes from h to h ran none";
}

// Each corruption, made between passes after gauges were drawn, and what the check says.
TEST(InvariantChecker, ReportsEachCorruptionWithWhereItIs) {
  // The expected values rest on the passes run before each corruption: g has turned showGauges to
  // 1 and, as the first command key, left commandIndex at 1, which the empty pass after it does
  // not change.
  const struct {
    const char* name;
    std::function<void()> corrupt;
    const char* report;  // a part of the report; "" for none
  } cases[] = {
      {"a pixel inside the world is free", [] { setPixelByHand(300, 300, 7); }, ""},
      {"a pixel off every drawn area", [] { setPixelByHand(5, 5, 3); }, "(5, 5) in outside every drawn area is colour 3"},
      {"a pixel right of the panel", [] { setPixelByHand(600, 470, 1); }, "outside every drawn area"},
      {"a pixel in the empty panel rows", [] { setPixelByHand(500, 400, 1); }, "the empty panel rows 6 and 7"},
      {"a pixel in the column left of the panel", [] { setPixelByHand(panelLeft, 350, 2); }, "left of the panel"},
      {"a pixel in the gauge cell of no body", [] { setGaugePixelByHand(15, 0, 0, 15); }, "gauge cell 15"},
      {"a pixel between two gauges", [] { setGaugePixelByHand(0, outline + 1, -6, 15); }, "the gauge grid"},
      {"a frame pixel blanked with no capture", [] { setPixelByHand(20, 200, 0); }, "the outer frame line is colour 0, not 11"},
      {"a frame pixel in another colour", [] { setPixelByHand(300, 457, 12); }, "the inner frame line"},
      {"a pixel between the frame lines", [] { setPixelByHand(21, 200, 11); }, "between the frame lines"},
      {"a pixel of the margin inside the frame", [] { setPixelByHand(23, 100, 15); }, "the margin inside the frame"},
      {"a pixel of a button", [] { setPixelByHand(470, 310, pixelAt(470, 310) ^ 1); }, "the GAUGES button"},
      {"a pixel of the HALT button", [] { setPixelByHand(500, 425, pixelAt(500, 425) ^ 4); }, "the HALT button"},
      {"a gauge outline pixel", [] { setGaugePixelByHand(0, -outline, -6, 0); }, "gauge 0's outline"},
      {"a gauge face pixel beyond the needle", [] { setGaugePixelByHand(0, 14, 14, 3); }, "gauge 0's face"},
      {"a needle in another colour", [] { setGaugePixelByHand(5, 0, 0, 3); }, "gauge 5's face is colour 3 (needle colour 10)"},
      {"a switch holding 2", [] { showTrails = 2.0F; }, "switch showTrails holds 2"},
      {"a switch flipped with no key", [] { showGauges = 0.0F; }, "showGauges is 0, but the keys taken make it 1"},
      {"commandIndex between commands", [] { commandIndex = 3.5F; }, "commandIndex holds 3.5"},
      {"commandIndex beyond the commands", [] { commandIndex = 10.0F; }, "commandIndex holds 10"},
      {"commandIndex not the last key's", [] { commandIndex = 4.0F; }, "commandIndex is 4, but the last key taken makes it 1"},
      {"an unused slot", [] { bodies.x[15] = 1.0F; }, "slot 15"},
      {"the last unused slot", [] { bodies.mass[99] = 1e-30F; }, "slot 99"},
      {"a velocity not finite", [] { bodies.vy[7] = std::numeric_limits<float>::infinity(); }, "body 7 holds a value that is not finite"},
      {"a negative mass", [] { bodies.mass[3] = -1.0F; }, "body 3 has the negative mass -1"},
      {"a pending fault", [] { roundToInt(1e9); }, "an arithmetic fault is pending: overflow in roundToInt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stepper s;
    s.pass(Key::character('g'));
    s.pass();
    // A clean report first, so that whatever the next check says comes from the corruption alone.
    // It would also fail here if start-up had left the previous case's damage in the shared
    // globals.
    ASSERT_STREQ(s.checker().check(), "");
    c.corrupt();
    const std::string report = s.checker().check();
    // An empty expectation needs its own comparison, because searching for an empty string
    // succeeds in any report and would hide a false alarm.
    if (c.report[0] == '\0')
      EXPECT_EQ(report, "");
    else
      EXPECT_NE(report.find(c.report), std::string::npos) << report;
  }
  // The last case leaves its fault pending in state that outlives the Stepper; uncleared, it could
  // show up in a later test's check.
  clearFaults();
}

// What a pass did to the bodies, against what it may do.
TEST(InvariantChecker, ReportsBodiesThatAPassCouldNotHaveLeft) {
  // Each case gets the Stepper itself, since some must act between the pass and followPass. A
  // change made there looks to the checker like the work of the pass; one made before the pass, as
  // in the halted case, breaks the rule that bodies stand still while no step runs.
  const struct {
    const char* name;
    std::function<void(Stepper&)> run;
    const char* report;
  } cases[] = {
      {"moved while halted",
       [](Stepper& s) {
         s.pass(Key::character('h'));
         bodies.x[5] += 1.0F;
         s.pass();
       },
       "body 5 changed in a pass that ran no step"},
      {"off its move",
       [](Stepper& s) {
         runPass();
         bodies.x[4] += 1.0F;
         s.checker().followPass(Key{});
       },
       "body 4 at"},
      {"placed anew inside the world",
       [](Stepper& s) {
         runPass();
         bodies.prevX[6] = 100.0F;
         // Keeps x equal to prevX + vx, so the move itself is consistent and the only thing left
         // to report is a new starting place inside the world.
         bodies.x[6] = bodies.prevX[6] + bodies.vx[6];
         s.checker().followPass(Key{});
       },
       "body 6 was placed anew at (100,"},
      {"a key taken behind the checker's back",
       [](Stepper& s) {
         // The pass takes t and flips showTrails to 1, but the checker is told that no key was
         // taken, so its model stays at 0.
         pushKey(Key::character('t'));
         runPass();
         s.checker().followPass(Key{});
       },
       "showTrails is 1, but the keys taken make it 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Stepper s;
    s.pass();
    c.run(s);
    const std::string report = s.checker().check();
    EXPECT_NE(report.find(c.report), std::string::npos) << report;
  }
}

// The heavy body put at (x + 0.2, y + 0.1) and body 1 beside it, both
// rounding to pixel (x, y): the next pass captures body 1 there.
void captureAt(Stepper& s, int x, int y) {
  // For pixel (20, 100) the heavy body stands at (20.2, 100.1) and body 1 at (20.1, 99.8); both
  // round to (20, 100). The offsets stay well under a half, so neither tips over to a neighbouring
  // pixel.
  bodies.x[0] = static_cast<float>(x) + 0.2F;
  bodies.y[0] = static_cast<float>(y) + 0.1F;
  // With no velocity the heavy body stays on the chosen pixel instead of drifting off it before
  // the capture.
  bodies.vx[0] = bodies.vy[0] = 0.0F;
  bodies.x[1] = static_cast<float>(x) + 0.1F;
  bodies.y[1] = static_cast<float>(y) - 0.2F;
  // Without this the checker would compare the next pass with the old places and report the move
  // made by hand as one the pass could not have made.
  s.checker().rebaseBodies();
  s.pass();
}

TEST(InvariantChecker, ACaptureOffTheWorldMayBlankAFramePixelAndOnlyThatOne) {
  Stepper s;
  captureAt(s, 20, 100);
  ASSERT_EQ(pixelAt(20, 100), 0) << "the capture blanked the outer frame line";
  EXPECT_STREQ(s.checker().check(), "");
  EXPECT_EQ(s.checker().captures(), 1);
  EXPECT_EQ(s.checker().blankedDrawnPixels(), 1);
  EXPECT_EQ(s.checker().firstBlankedX(), 20);
  EXPECT_EQ(s.checker().firstBlankedY(), 100);

  // The next pixel down the same frame line, blanked with no capture there: the allowance covers
  // the captured pixel, not the line it lies on.
  setPixelByHand(20, 101, 0);
  const std::string report = s.checker().check();
  EXPECT_NE(report.find("(20, 101) in the outer frame line is colour 0"), std::string::npos) << report;
}

TEST(InvariantChecker, ABlankOnAButtonLastsOnlyUntilTheButtonIsRedrawn) {
  // A pixel that both GAUGES pictures colour.
  int x = 466;
  while (pictureColour(gaugesNormal.rows[4][x - 465]) == 0 || pictureColour(gaugesLit.rows[4][x - 465]) == 0) ++x;
  const int y = 310;
  Stepper s;
  captureAt(s, x, y);
  ASSERT_EQ(pixelAt(x, y), 0);
  EXPECT_STREQ(s.checker().check(), "");

  // Send body 0 away, so that it captures nothing more on the button.
  bodies.x[0] = 240.0F;
  bodies.y[0] = 240.0F;
  s.checker().rebaseBodies();
  s.pass(Key::character('g'));
  ASSERT_NE(pixelAt(x, y), 0) << "the redraw painted it again";
  EXPECT_STREQ(s.checker().check(), "");
  // The same pixel and the same colour 0 that passed before the redraw. Now it must be reported,
  // which shows that the redraw ended the allowance.
  setPixelByHand(x, y, 0);
  const std::string report = s.checker().check();
  EXPECT_NE(report.find("the GAUGES button is colour 0"), std::string::npos) << report;
}

// Keys from a table: (pass, key).
class ScriptHost : public CheckedHost {
 public:
  ScriptHost(long passLimit, std::vector<ScriptedKey> keys)
      : CheckedHost(5000.25F, passLimit), keys_(std::move(keys)) {}
  // Runs before each pass polls, after that pass's scripted keys were offered, so a test can
  // disturb keys that are already in the buffer. Does nothing unless a test replaces it.
  std::function<void(long)> alsoBeforePoll = [](long) {};

 protected:
  void queueKeys(long pass) override {
    // Keys listed for the same pass are offered in table order, and since a pass takes one key,
    // the later ones wait for the following passes.
    for (const ScriptedKey& k : keys_)
      if (k.pass == pass) offer(k.key);
    alsoBeforePoll(pass);
  }

 private:
  std::vector<ScriptedKey> keys_;
};

Key letter(char c) { return Key::character(static_cast<unsigned char>(c)); }

TEST(CheckedHost, CountsTheStepsAndChecksEveryPass) {
  const struct {
    const char* name;
    long passes;
    std::vector<ScriptedKey> keys;
    // The pass that takes h or x already obeys it. Halted from 10 to 60, passes 1 to 9 and 60 to
    // 100 step: 9 + 41 = 50. With the resume at 20 of 80, passes 1 to 4 and 20 to 80 step: 4 + 61.
    // Exit at 30 leaves 29.
    long steps;
    bool ended;
  } cases[] = {
      {"no key", 200, {}, 200, false},
      {"halted from 10 to 60", 100, {{10, letter('h')}, {60, letter('h')}}, 50, false},
      {"every command while halted",
       80,
       {{5, letter('h')},
        {6, letter('g')},
        {7, letter('t')},
        {8, letter('c')},
        {9, letter('f')},
        {10, letter('e')},
        {11, letter('s')},
        {12, letter('p')},
        {20, letter('h')}},
       4 + 61,
       false},
      {"exit at 30", 100, {{30, letter('x')}}, 29, true},
      {"exit while halted", 100, {{3, letter('h')}, {8, letter('x')}}, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptHost h(c.passes, c.keys);
    const CheckedHost::Outcome out = h.runChecked();
    EXPECT_STREQ(out.violation, "");
    EXPECT_EQ(out.run.ended, c.ended);
    EXPECT_EQ(h.checker().steps(), c.steps);
    // ScriptHost keeps the default checkAfter, which asks for a check after every pass; the one
    // extra is start-up's.
    EXPECT_EQ(out.checks, out.run.passes + 1) << "start-up and every pass";
  }
}

TEST(CheckedHost, ReportsWhatGoesWrongBetweenTheChecks) {
  const struct {
    const char* name;
    std::function<void(long)> beforePoll;
    const char* report;
    long pass;
  } cases[] = {
      {"keys lost from the buffer",
       [](long pass) {
         // By now g and t of pass 7 have been offered, so the host counts 2 keys waiting while the
         // buffer holds 0.
         if (pass == 7) clearKeyboard();
       },
       "the keyboard buffer holds 0 keys, but 2 were offered and not yet taken", 7},
      {"a fault recorded",
       [](long pass) {
         // Only the recorded fault matters here; the rounded result is dropped.
         if (pass == 4) roundToInt(-1e9);
       },
       "an arithmetic fault is pending", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptHost h(50, {{7, letter('g')}, {7, letter('t')}, {12, letter('g')}});
    h.alsoBeforePoll = c.beforePoll;
    const CheckedHost::Outcome out = h.runChecked();
    EXPECT_NE(std::string(out.violation).find(c.report), std::string::npos) << out.violation;
    // The limit is 50 passes, so this also pins down that the violation is found in the pass it
    // happened in, not at the run's last check.
    EXPECT_EQ(out.pass, c.pass);
  }
  clearFaults();
}

// With checkChangedRowsOnly a pass's check looks at the rows marked since the
// check before, the last pass's at the whole screen; the steps are compared
// on their marked rows, and a pixel changed in a row never marked shows at
// the end.
class ChangedRowsHost : public ScriptHost {
 public:
  ChangedRowsHost(long passLimit, std::vector<ScriptedKey> keys) : ScriptHost(passLimit, std::move(keys)) {
    checkChangedRowsOnly();
    useStep(sideBySideStepByMarkedRows);
  }

 protected:
  // Called just before the marks are cleared, the last moment at which the rows written since the
  // previous check can still be read.
  void marksClearing() override { rememberMarkedRows(); }
};

TEST(CheckedHost, ChangedRowsAreCheckedEachPassAndTheWholeScreenAtTheEnd) {
  const struct {
    const char* name;
    int x, y, colour;
    bool markRow;
    const char* report;  // of the checks
    // Compared only when a report is expected. The stray pixel is made before pass 10 polls: with
    // its row marked, pass 10's check finds it; unmarked, it waits for the whole-screen check
    // after pass 40, the last.
    long pass;
    // Separate from the report above: a world pixel may hold any colour, so the checks let (300,
    // 300) pass, yet its change in an unmarked row is still noted here.
    const char* unmarked;  // of unmarkedChange
  } cases[] = {
      {"nothing changed by hand", -1, -1, 0, false, "", 0, ""},
      {"a stray pixel in a marked row", 5, 5, 3, true, "(5, 5) in outside every drawn area is colour 3", 10, ""},
      {"a stray pixel in an unmarked row: seen at the end", 5, 5, 3, false, "(5, 5) in outside every drawn area", 40,
       "pixel (5, 5) changed from 0 to 3, its row unmarked"},
      {"a pixel of the world changed unmarked", 300, 300, 7, false, "", 0,
       "pixel (300, 300) changed from 0 to 7, its row unmarked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The side-by-side records outlive a host, so they are emptied before each case; otherwise one
    // case's unmarked change would be read as the next one's.
    forgetSideBySide();
    ChangedRowsHost h(40, {{3, letter('g')}, {20, letter('t')}});
    h.alsoBeforePoll = [&c](long pass) {
      if (pass != 10 || c.x < 0) return;
      setPixelByHand(c.x, c.y, c.colour);
      if (c.markRow) markRowsWritten(c.y, c.y);
    };
    const CheckedHost::Outcome out = h.runChecked();
    // Holds in the hand-changed cases too: a pixel altered between steps must not count as a
    // difference between the steps compared.
    EXPECT_STREQ(firstSideBySideDifference(), "");
    if (c.report[0] == '\0') {
      EXPECT_STREQ(out.violation, "");
    } else {
      EXPECT_NE(std::string(out.violation).find(c.report), std::string::npos) << out.violation;
      EXPECT_EQ(out.pass, c.pass);
    }
    EXPECT_STREQ(unmarkedChange(), c.unmarked);
  }
}

}  // namespace
}  // namespace gravbox::reliability
