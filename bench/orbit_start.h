#pragma once
// The state that start-up leaves, without a host: constants, tables, default
// switches, the orbits at noon.

#include "platform/random.h"
#include "scenarios/setups.h"
#include "state/program_state.h"

namespace gravbox::bench {

inline void prepareOrbits() {
  resetProgramState();
  seedRandom(43200.0F);
  setWorldConstants();
  fillTrigTables();
  lastBody = 14.0F;
  colorBodies = 1.0F;
  setupOrbits();
}

}  // namespace gravbox::bench
