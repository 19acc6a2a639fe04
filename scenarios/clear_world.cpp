#include "scenarios/clear_world.h"

#include "platform/framebuffer.h"
#include "state/program_state.h"

namespace gravbox {

void clearWorld() { fillBox(23, 23, worldWidth - 24, worldHeight - 24, 0); }

}  // namespace gravbox
