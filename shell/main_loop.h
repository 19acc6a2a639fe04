#pragma once

namespace gravbox {

// Poll a key without waiting, run its command, step the simulation unless
// halted; over and over until the exit command ends the program.
[[noreturn]] void mainLoop();

}  // namespace gravbox
