#include "state/program_state.h"

#include <cmath>

#include "platform/platform_state.h"

namespace gravbox {

ProgramState programState;

void resetProgramState() {
  platformState = PlatformState{};
  programState = ProgramState{};
}

void setWorldConstants() {
  pi = 3.1415926F;
  worldWidth = startingWorldWidth;
  worldHeight = startingWorldHeight;
}

void toggle(float& aSwitch) { aSwitch = std::fabs(aSwitch - 1.0F); }

void fillTrigTables() {
  // In double, then rounded once: each entry is the single nearest to the true value.
  for (int k = 0; k < trigTableSize; ++k) {
    const double angle = k / 100.0;
    cosTable[k] = static_cast<float>(std::cos(angle));
    sinTable[k] = static_cast<float>(std::sin(angle));
  }
}

}  // namespace gravbox
