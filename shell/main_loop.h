#pragma once

namespace gravbox {

// One pass: poll a key without waiting, run its command, then one simulation
// step unless halted.
void runPass();

// Passes over and over, until the exit command ends the program.
[[noreturn]] void mainLoop();

}  // namespace gravbox
