#pragma once

namespace gravbox {

// Prepares the screen, the random generator, the world, the switches, the
// first arrangement of bodies and the button panel, in that order.
void startUp();

// startUp, then the main loop; ends only through endProgram.
[[noreturn]] void runProgram();

}  // namespace gravbox
