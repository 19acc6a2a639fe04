/*
 * Writes pi and the world's size through references into programState.
 */
#include "state/world.h"

#include "state/program_state.h"

namespace gravbox {

void setWorldConstants() {
  pi = 3.1415926F;
  worldWidth = 480.0F;
  worldHeight = 480.0F;
}

}  // namespace gravbox
