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

  // Each command by its key; a key missing from the command table does not compile.
  switch (command) {
    case commandNumber('g'): toggleAndRedraw(showGauges); break;
    case commandNumber('t'): toggleAndRedraw(showTrails); break;
    case commandNumber('c'): toggleAndRedraw(colorBodies); break;
    case commandNumber('f'): toggleAndRedraw(frictionOn); break;
    case commandNumber('e'): drawButton(); break;  // the ERASE button clears the world as it is drawn
    case commandNumber('s'): setupScatter(); break;
    case commandNumber('p'): setupOrbits(); break;
    case commandNumber('h'): toggleAndRedraw(halted); break;
    case commandNumber('x'):
      drawButton();
      endProgram();
    default: break;
  }
}

}  // namespace gravbox
