#pragma once

namespace gravbox {

// One step of the world: the draw pass, the gravity pass and the move pass.
void simulationStep();
// The same step in its plain form: every pair in scalar code, every gauge
// drawn afresh. It leaves the same bodies and the same screen to the last
// bit; the tests hold the two side by side.
void plainSimulationStep();

// Erase or trail each body's previous dot, plot its current dot, redraw its
// gauge while gauges are shown (a gauge whose drawing would change nothing is
// left as it stands).
void drawPass();
void plainDrawPass();
// Pairwise pulls on every body, capture and respawn, friction: SIMD lanes up
// to the first captured body, the plain pass from there.
void gravityPass();
void plainGravityPass();
// Remember each position, then move it by its velocity.
void movePass();

}  // namespace gravbox
