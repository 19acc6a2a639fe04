#include "scenarios/setups.h"

namespace gravbox {

void setupOrbits() {}
void setupScatter() {}

}  // namespace gravbox
