#pragma once
// What holds between any two passes of the main loop, whatever keys came and
// however long the program ran. The key fuzzer checks it after every pass, the
// soak regularly; both run the program on a CheckedHost.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/framebuffer.h"
#include "hosts/headless/headless_host.h"
#include "panel/picture.h"
#include "platform/keyboard.h"
#include "state/program_state.h"

namespace gravbox::reliability {

// Follows a run pass by pass with a model of the switches, fed with the key
// that each pass took, and checks the program's state against it and against
// what the screen may show.
class InvariantChecker {
 public:
  // Right after start-up, before the first pass.
  void begin();
  // After every pass, checked or not, with the key that the pass took ("" for none).
  void followPass(const Key& taken);
  // After the bodies were changed by hand between passes (tests only).
  void rebaseBodies();
  // "" when everything holds, else a line that says what broke first. With
  // `rows`, the screen is looked at only on the rows it marks (and the gauge
  // cells that cross them): for a run whose rows are marked as they change.
  const char* check(const bool* rows = nullptr);

  long steps() const { return steps_; }
  long captures() const { return captures_; }
  // Captures that blanked a pixel of the frame, the panel or a gauge: the one
  // way in which those may lose their colour.
  long blankedDrawnPixels() const { return blankedDrawn_; }
  int firstBlankedX() const { return firstBlankedX_; }
  int firstBlankedY() const { return firstBlankedY_; }
  // The exit key was taken: the program must have ended in that pass.
  bool exited() const { return exited_; }

 private:
  struct Model {
    float showGauges, showTrails, colorBodies, frictionOn, halted, commandIndex;
  };

  void broken(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool checkState();
  bool checkScreen(const bool* rows);
  bool checkRow(int y, bool inWorldRows, bool inGaugeRow);
  bool checkRowAgainstReference(int y, int x1, int x2);
  bool checkGaugeCells(const bool* rows);
  void followBodies(bool stepRan, bool setupRan);
  void blankAt(float x, float y);
  void unmarkRect(int x1, int y1, int x2, int y2);
  void drawReference(int row);
  int referenceColour(int x, int y) const;
  bool marked(int x, int y) const;
  bool checkGaugeCellSlowly(int i);

  Model model_{};
  Body before_[15]{};
  long steps_ = 0;
  long captures_ = 0;
  long blankedDrawn_ = 0;
  int firstBlankedX_ = -1;
  int firstBlankedY_ = -1;
  bool gaugesDrawn_ = false;
  bool exited_ = false;
  int needleColour_[15]{};
  // The frame and the panel as they must stand; 0 everywhere else.
  std::uint8_t reference_[screenHeight][screenWidth]{};
  const Picture* referencePicture_[10]{};
  // Pixels outside the world's visible window that a capture blanked: there 0
  // is as good as the colour that was drawn. Captures off the world are rare.
  struct Pixel {
    int x, y;
  };
  std::vector<Pixel> blanked_;
  char violation_[320] = {};
};

// The program on the headless host, its keys offered by a subclass and every
// pass followed by an InvariantChecker.
class CheckedHost : public HeadlessHost {
 public:
  // passLimit < 0: no limit on passes; stepLimit < 0: none on steps.
  CheckedHost(float timeOfDay, long passLimit, long stepLimit = -1);
  ~CheckedHost() override;

  struct Outcome {
    RunResult run;
    const char* violation;  // "" when every check held
    long pass;              // the pass after which the violation was found
    long checks;
  };
  // Start-up and the main loop to the first limit or the program's end; checks
  // start-up, the passes that checkAfter asks for and the last pass.
  Outcome runChecked();
  // From now on the passes' checks look at the screen only on the rows
  // marked as written since the check before, and clear the marks, as a
  // host clears them when it shows the screen; start-up's check and the last
  // pass's still look at the whole screen.
  void checkChangedRowsOnly() { changedRowsOnly_ = true; }

  const InvariantChecker& checker() const { return *checker_; }

  void service() override;

 protected:
  // The keys that arrive before pass `pass` polls: offer each.
  virtual void queueKeys(long /*pass*/) {}
  // Whether to check after pass `pass`, which took `taken`.
  virtual bool checkAfter(long /*pass*/, const Key& /*taken*/) { return true; }
  // Pass `pass` ended, having taken `taken`; the checker has followed it.
  virtual void passEnded(long /*pass*/, const Key& /*taken*/) {}
  // The screen's row marks are about to be cleared (checkChangedRowsOnly).
  virtual void marksClearing() {}

  // Into the keyboard buffer as a keyboard would put it; false when the full buffer dropped it.
  bool offer(Key key);

 private:
  void beforePass(std::int64_t pass) override;
  void checkNow(long pass, bool wholeScreen);

  std::unique_ptr<InvariantChecker> checker_;
  long stepLimit_;
  long checks_ = 0;
  bool changedRowsOnly_ = false;
  long violationPass_ = 0;
  char hostViolation_[320] = {};
  Key taken_{};
  // What the keyboard buffer holds, by the keys offered: the key each pass takes.
  Key waiting_[keyBufferCapacity]{};
  int oldest_ = 0;
  int count_ = 0;
};

}  // namespace gravbox::reliability
