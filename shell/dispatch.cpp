#include "shell/dispatch.h"

#include "panel/button.h"
#include "platform/faults.h"
#include "platform/host.h"
#include "platform/rounding.h"
#include "scenarios/setups.h"
#include "state/program_state.h"

namespace gravbox {

int commandPosition(const Key& key) {
  const auto at = commandKeys.find(key.view());
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

namespace {

void toggleAndRedraw(float& aSwitch) {
  toggle(aSwitch);
  drawButton();
}

}  // namespace

void dispatchCommand(const Key& key) {
  commandIndex = static_cast<float>(commandPosition(key));
  const int command = roundToInt(commandIndex);
  if (command < 1) return;

  // A recognised key is one of the moments at which a pending fault ends the program.
  endOnPendingFault();

  switch (command) {
    case 1: toggleAndRedraw(showGauges); break;
    case 2: toggleAndRedraw(showTrails); break;
    case 3: toggleAndRedraw(colorBodies); break;
    case 4: toggleAndRedraw(frictionOn); break;
    case 5: drawButton(); break;  // the ERASE button clears the world as it is drawn
    case 6: setupScatter(); break;
    case 7: setupOrbits(); break;
    case 8: toggleAndRedraw(halted); break;
    case 9:
      drawButton();
      endProgram();
    default: break;
  }
}

}  // namespace gravbox
