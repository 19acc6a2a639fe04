#include "state/switches.h"

#include <cmath>

namespace gravbox {

float showGauges = 0.0F;
float showTrails = 0.0F;
float colorBodies = 0.0F;
float frictionOn = 0.0F;
float halted = 0.0F;
float initialSetup = 0.0F;
float commandIndex = 0.0F;

void toggle(float& aSwitch) { aSwitch = std::fabs(aSwitch - 1.0F); }

}  // namespace gravbox
