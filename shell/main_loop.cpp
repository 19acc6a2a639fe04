/*
 * Drives the program pass by pass, taking at most one key in each.
 */
#include "shell/main_loop.h"

#include "platform/keyboard.h"
#include "shell/dispatch.h"
#include "state/program_state.h"
#include "simulation/step.h"

namespace gravbox {

void runPass(void (*step)()) {
  const Key key = pollKey();
  if (!key.empty()) dispatchCommand(key);
  // Read after the command, so a halting key already stops this pass's step.
  if (halted == 1.0F) return;
  step();
}

bool passChangesNothing() { return halted == 1.0F && keysWaiting() == 0; }

void mainLoop(void (*step)()) {
  for (;;) runPass(step);
}

}  // namespace gravbox
