/*
 * Flips a switch arithmetically: 0 becomes |0 - 1| = 1, 1 becomes 0.
 */
#include "state/switches.h"

#include <cmath>

namespace gravbox {

void toggle(float& aSwitch) { aSwitch = std::fabs(aSwitch - 1.0F); }

}  // namespace gravbox
