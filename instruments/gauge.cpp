#include "instruments/gauge.h"

namespace gravbox {

void drawGauge(int /*i*/) {}

}  // namespace gravbox
