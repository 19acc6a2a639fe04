#include "platform/platform_state.h"

namespace gravbox {

PlatformState platformState;

}  // namespace gravbox
