#include "state/trig_tables.h"

#include <cmath>

#include "state/program_state.h"

namespace gravbox {

void fillTrigTables() {
  // In double, then rounded once: each entry is the single nearest to the true value.
  for (int k = 0; k < trigTableSize; ++k) {
    const double angle = k / 100.0;
    cosTable[k] = static_cast<float>(std::cos(angle));
    sinTable[k] = static_cast<float>(std::sin(angle));
  }
}

}  // namespace gravbox
