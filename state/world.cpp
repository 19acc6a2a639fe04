#include "state/world.h"

#include "platform/rounding.h"

namespace gravbox {

float pi = 0.0F;
float worldWidth = 0.0F;
float worldHeight = 0.0F;
float lastBody = 0.0F;

int lastBodyIndex() { return roundToInt(lastBody); }

}  // namespace gravbox
