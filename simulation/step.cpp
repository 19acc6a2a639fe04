#include "simulation/step.h"

namespace gravbox {

void simulationStep() {}

}  // namespace gravbox
