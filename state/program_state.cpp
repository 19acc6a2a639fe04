#include "state/program_state.h"

#include "platform/platform_state.h"
#include "platform/rounding.h"

namespace gravbox {

ProgramState programState;

void resetProgramState() {
  platformState = PlatformState{};
  programState = ProgramState{};
}

int lastBodyIndex() { return roundToInt(lastBody); }

}  // namespace gravbox
