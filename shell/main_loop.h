#pragma once

#include "simulation/step.h"

namespace gravbox {

// One pass: poll a key without waiting, run its command, then one simulation
// step unless halted. The tests may hand in a step of their own.
void runPass(void (*step)() = simulationStep);

// Passes over and over, until the exit command ends the program.
[[noreturn]] void mainLoop(void (*step)() = simulationStep);

}  // namespace gravbox
