#pragma once

#include "simulation/step.h"

namespace gravbox {

// One pass: poll a key without waiting, run its command, then one simulation
// step unless halted. The tests may hand in a step of their own.
void runPass(void (*step)() = simulationStep);

// Halted with no key to take, a pass changes nothing: a host may wait for the
// next key instead of running it. The window and the page both decide it here.
bool passChangesNothing();

// Passes over and over, until the exit command ends the program.
[[noreturn]] void mainLoop(void (*step)() = simulationStep);

}  // namespace gravbox
