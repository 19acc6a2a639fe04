#include "state/program_state.h"

#include <algorithm>

#include "platform/faults.h"
#include "platform/framebuffer.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "state/switches.h"
#include "state/body_table.h"
#include "state/trig_tables.h"
#include "state/world.h"

namespace gravbox {

void resetProgramState() {
  screen = Framebuffer{};
  clearKeyboard();
  clearFaults();
  seedRandom(0.0F);

  pi = worldWidth = worldHeight = lastBody = 0.0F;
  bodies = BodyTable{};
  std::fill(std::begin(cosTable), std::end(cosTable), 0.0F);
  std::fill(std::begin(sinTable), std::end(sinTable), 0.0F);

  showGauges = showTrails = colorBodies = frictionOn = halted = 0.0F;
  initialSetup = commandIndex = 0.0F;
}

}  // namespace gravbox
