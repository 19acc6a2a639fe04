#include "scenarios/clear_world.h"

#include "platform/framebuffer.h"
#include "state/program_state.h"

namespace gravbox {

// Everything inside the frame's inner outline.
constexpr float insideInset = 23.0F;

void clearWorld() {
  fillBox(insideInset, insideInset, worldWidth - (insideInset + 1.0F), worldHeight - (insideInset + 1.0F), 0);
}

}  // namespace gravbox
