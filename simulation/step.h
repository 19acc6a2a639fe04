#pragma once

namespace gravbox {

// One step of the world: the draw pass, the gravity pass and the move pass.
void simulationStep();

// Erase or trail each body's previous dot, plot its current dot, redraw its
// gauge while gauges are shown.
void drawPass();
// Pairwise pulls on every body, capture and respawn, friction.
void gravityPass();
// Remember each position, then move it by its velocity.
void movePass();

}  // namespace gravbox
