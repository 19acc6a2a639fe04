#pragma once
// The state that start-up leaves before the first setup, for tests that build
// their own body tables.

#include "state/program_state.h"

namespace gravbox {

inline void prepareWorld(float last) {
  resetProgramState();
  setWorldConstants();
  fillTrigTables();
  lastBody = last;
}

inline void placeBody(int i, float x, float y, float vx, float vy, float mass) {
  bodies.x[i] = x;
  bodies.y[i] = y;
  bodies.vx[i] = vx;
  bodies.vy[i] = vy;
  bodies.mass[i] = mass;
}

}  // namespace gravbox
