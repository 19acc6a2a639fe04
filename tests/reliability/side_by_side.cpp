#include "side_by_side.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform_state.h"
#include "simulation/step.h"
#include "state/program_state.h"

namespace gravbox::reliability {

namespace {

// The state before the step and after the plain one. The screen is copied
// only by the rows that change: a step changes a few of its 480 rows, and a
// whole copy three times a step would cost most of the fuzzer's time.
ProgramState programBefore;
ProgramState programPlain;
struct SmallPlatformState {
  KeyBuffer keyboard;
  RandomState random;
  FaultRegister faults;
  ScreenWatch watch;
  bool rowChanged[screenHeight];
  bool changed;
};
SmallPlatformState platformBefore;
SmallPlatformState platformPlain;
// The pixels as they stood when the step began, and the rows the plain step left.
std::uint8_t pixelsBefore[screenHeight][screenWidth];
std::uint8_t plainPixels[screenHeight][screenWidth];
bool plainRowsChanged[screenHeight];

SmallPlatformState smallPlatformState() {
  return {platformState.keyboard, platformState.random, platformState.faults, screen.watch, {}, screen.changed};
}

void restore(const SmallPlatformState& s) {
  platformState.keyboard = s.keyboard;
  platformState.random = s.random;
  platformState.faults = s.faults;
  screen.watch = s.watch;
  std::memcpy(screen.rowChanged, s.rowChanged, sizeof screen.rowChanged);
  screen.changed = s.changed;
}

// Rows drawn since the last step (a command, a setup, a reset) catch up first.
void rememberPixels() {
  for (int y = 0; y < screenHeight; ++y)
    if (std::memcmp(pixelsBefore[y], screen.pixels[y], sizeof pixelsBefore[y]) != 0)
      std::memcpy(pixelsBefore[y], screen.pixels[y], sizeof pixelsBefore[y]);
}

// The first catch-up after forgetSideBySide looks at every row: the screen
// may have been reset unmarked since.
bool wholeScreenNext = true;

void catchUpMarkedRows() {
  if (wholeScreenNext) {
    rememberPixels();
    wholeScreenNext = false;
    return;
  }
  for (int y = 0; y < screenHeight; ++y)
    if (screen.rowChanged[y]) std::memcpy(pixelsBefore[y], screen.pixels[y], sizeof pixelsBefore[y]);
}

// The step's own row marks, from none: the rows it changed.
void clearRowMarks() {
  std::memset(screen.rowChanged, 0, sizeof screen.rowChanged);
  screen.changed = false;
}

char difference[320];
char firstDifference[320];
long steps = 0;

const char* const fieldNames[] = {"x", "y", "vx", "vy", "mass", "prevX", "prevY"};

// By memcpy, not std::bit_cast: the web build's C++ library has no bit_cast.
bool sameBits(float a, float b) {
  std::uint32_t x = 0, y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

bool compareBodies() {
  const BodyTable& plain = programPlain.bodies;
  const BodyTable& fast = bodies;
  const float* plainFields[] = {plain.x, plain.y, plain.vx, plain.vy, plain.mass, plain.prevX, plain.prevY};
  const float* fastFields[] = {fast.x, fast.y, fast.vx, fast.vy, fast.mass, fast.prevX, fast.prevY};
  for (int i = 0; i < bodySlots; ++i)
    for (int f = 0; f < 7; ++f)
      if (!sameBits(plainFields[f][i], fastFields[f][i])) {
        std::snprintf(difference, sizeof difference, "body %d %s: plain %a, fast %a", i, fieldNames[f],
                      static_cast<double>(plainFields[f][i]), static_cast<double>(fastFields[f][i]));
        return false;
      }
  return true;
}

bool compareScreens(bool byMarkedRows) {
  for (int y = 0; y < screenHeight; ++y) {
    if (plainRowsChanged[y] != screen.rowChanged[y]) {
      std::snprintf(difference, sizeof difference, "row %d changed: plain %d, fast %d", y, plainRowsChanged[y],
                    screen.rowChanged[y]);
      return false;
    }
    if (byMarkedRows && !plainRowsChanged[y]) continue;
    // A row that the plain step did not change must still show what it did
    // before, even if the fast step changed it without marking it.
    const std::uint8_t* plain = plainRowsChanged[y] ? plainPixels[y] : pixelsBefore[y];
    if (std::memcmp(plain, screen.pixels[y], sizeof plainPixels[y]) == 0) continue;
    int x = 0;
    while (plain[x] == screen.pixels[y][x]) ++x;
    std::snprintf(difference, sizeof difference, "pixel (%d, %d): plain %d, fast %d", x, y, plain[x],
                  screen.pixels[y][x]);
    return false;
  }
  if (platformPlain.changed != screen.changed) {
    std::snprintf(difference, sizeof difference, "screen changed: plain %d, fast %d", platformPlain.changed,
                  screen.changed);
    return false;
  }
  return true;
}

bool compareTheRest() {
  const RandomState& plain = platformPlain.random;
  const RandomState& fast = platformState.random;
  if (plain.state != fast.state || plain.scriptUsed != fast.scriptUsed) {
    std::snprintf(difference, sizeof difference, "random numbers drawn differ (scripted: plain %zu, fast %zu)",
                  plain.scriptUsed, fast.scriptUsed);
    return false;
  }
  if (platformPlain.faults.first != platformState.faults.first) {
    std::snprintf(difference, sizeof difference, "fault: plain %s, fast %s", faultName(platformPlain.faults.first),
                  faultName(platformState.faults.first));
    return false;
  }
  // Switches, world constants and tables: the step only reads them.
  if (std::memcmp(&programPlain.switches, &switches, sizeof switches) != 0 ||
      std::memcmp(&programPlain.world, &world, sizeof world) != 0) {
    std::snprintf(difference, sizeof difference, "switches or world constants differ");
    return false;
  }
  return true;
}

const char* stepBothWays(bool byMarkedRows) {
  if (byMarkedRows)
    catchUpMarkedRows();
  else
    rememberPixels();
  programBefore = programState;
  platformBefore = smallPlatformState();
  std::memcpy(platformBefore.rowChanged, screen.rowChanged, sizeof screen.rowChanged);

  clearRowMarks();
  plainSimulationStep();
  programPlain = programState;
  platformPlain = smallPlatformState();
  std::memcpy(plainRowsChanged, screen.rowChanged, sizeof screen.rowChanged);
  for (int y = 0; y < screenHeight; ++y)
    if (plainRowsChanged[y]) {
      std::memcpy(plainPixels[y], screen.pixels[y], sizeof plainPixels[y]);
      std::memcpy(screen.pixels[y], pixelsBefore[y], sizeof pixelsBefore[y]);
    }

  programState = programBefore;
  restore(platformBefore);
  clearRowMarks();
  simulationStep();
  ++steps;
  difference[0] = '\0';
  const bool same = compareBodies() && compareScreens(byMarkedRows) && compareTheRest();
  // The row marks as the step alone would leave them: those from before, and its own.
  for (int y = 0; y < screenHeight; ++y) screen.rowChanged[y] = screen.rowChanged[y] || platformBefore.rowChanged[y];
  screen.changed = screen.changed || platformBefore.changed;
  return same ? "" : difference;
}

void keepFirst(const char* d) {
  if (d[0] != '\0' && firstDifference[0] == '\0')
    std::snprintf(firstDifference, sizeof firstDifference, "step %ld: %s", steps, d);
}

}  // namespace

const char* stepSideBySide() { return stepBothWays(false); }

void sideBySideStep() { keepFirst(stepSideBySide()); }

void sideBySideStepByMarkedRows() { keepFirst(stepBothWays(true)); }

void rememberMarkedRows() { catchUpMarkedRows(); }

const char* unmarkedChange() {
  catchUpMarkedRows();
  for (int y = 0; y < screenHeight; ++y) {
    if (std::memcmp(pixelsBefore[y], screen.pixels[y], sizeof pixelsBefore[y]) == 0) continue;
    int x = 0;
    while (pixelsBefore[y][x] == screen.pixels[y][x]) ++x;
    std::snprintf(difference, sizeof difference, "pixel (%d, %d) changed from %d to %d, its row unmarked", x, y,
                  pixelsBefore[y][x], screen.pixels[y][x]);
    return difference;
  }
  return "";
}

const char* firstSideBySideDifference() { return firstDifference; }
long sideBySideSteps() { return steps; }

void forgetSideBySide() {
  firstDifference[0] = '\0';
  steps = 0;
  wholeScreenNext = true;
}

}  // namespace gravbox::reliability
