#include "side_by_side.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform_state.h"
#include "simulation/step.h"
#include "state/program_state.h"

namespace gravbox::reliability {

namespace {

// Copies of the whole state, kept static: a screen is 300 KB.
PlatformState platformBefore;
ProgramState programBefore;
PlatformState platformPlain;
ProgramState programPlain;

char difference[320];
char firstDifference[320];
long steps = 0;

const char* const fieldNames[] = {"x", "y", "vx", "vy", "mass", "prevX", "prevY"};

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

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

bool compareScreens() {
  const Framebuffer& plain = platformPlain.screen;
  for (int y = 0; y < screenHeight; ++y) {
    if (std::memcmp(plain.pixels[y], screen.pixels[y], sizeof plain.pixels[y]) != 0) {
      int x = 0;
      while (plain.pixels[y][x] == screen.pixels[y][x]) ++x;
      std::snprintf(difference, sizeof difference, "pixel (%d, %d): plain %d, fast %d", x, y, plain.pixels[y][x],
                    screen.pixels[y][x]);
      return false;
    }
    if (plain.rowChanged[y] != screen.rowChanged[y]) {
      std::snprintf(difference, sizeof difference, "row %d marked changed: plain %d, fast %d", y, plain.rowChanged[y],
                    screen.rowChanged[y]);
      return false;
    }
  }
  if (plain.changed != screen.changed) {
    std::snprintf(difference, sizeof difference, "screen marked changed: plain %d, fast %d", plain.changed,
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

}  // namespace

const char* stepSideBySide() {
  platformBefore = platformState;
  programBefore = programState;
  plainSimulationStep();
  platformPlain = platformState;
  programPlain = programState;
  platformState = platformBefore;
  programState = programBefore;
  simulationStep();
  ++steps;
  difference[0] = '\0';
  if (compareBodies() && compareScreens() && compareTheRest()) return "";
  return difference;
}

void sideBySideStep() {
  const char* d = stepSideBySide();
  if (d[0] != '\0' && firstDifference[0] == '\0')
    std::snprintf(firstDifference, sizeof firstDifference, "step %ld: %s", steps, d);
}

const char* firstSideBySideDifference() { return firstDifference; }
long sideBySideSteps() { return steps; }

void forgetSideBySide() {
  firstDifference[0] = '\0';
  steps = 0;
}

}  // namespace gravbox::reliability
