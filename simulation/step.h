#pragma once

namespace gravbox {

// One step of the world: the draw pass, the gravity pass and the move pass.
void simulationStep();

}  // namespace gravbox
