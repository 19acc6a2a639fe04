#pragma once
// The program's state in one value: the world constants, the body table, the
// switches, the lookup tables and the gauge cache's mark. Every field is 0 when
// the program starts, and a reset is assigning ProgramState{}: there is no list
// of fields to keep, and nothing a run learns outlives it. The one choice kept
// across resets is the lanes' instruction set (platform/lane_set.h): it
// is the processor's, not the run's, every set gives the same bodies, and the
// tests pick one before they build each world.
// The names the program's code uses (pi, bodies, showGauges, cosTable, ...)
// stand for the fields below, so that the code reads as plain globals would.

#include "platform/rounding.h"
#include "state/body_table.h"
#include "state/switches.h"
#include "state/trig_tables.h"
#include "state/world.h"

namespace gravbox {

struct ProgramState {
  World world;
  BodyTable bodies;
  Switches switches;
  TrigTables trigTables;
  // Whether the gauge cache's tables hold what this run has learnt
  // (instruments/gauge_cache.h); the cache empties them before it first looks
  // at them with this still 0. The tables themselves live with the gauges,
  // which this layer lies below; they take no part in what the program shows,
  // only in how quickly.
  bool gaugeCacheInUse;
};

extern ProgramState programState;

inline constexpr float& pi = programState.world.pi;
inline constexpr float& worldWidth = programState.world.worldWidth;
inline constexpr float& worldHeight = programState.world.worldHeight;
inline constexpr float& lastBody = programState.world.lastBody;

inline constexpr BodyTable& bodies = programState.bodies;

inline constexpr Switches& switches = programState.switches;
inline constexpr float& showGauges = programState.switches.showGauges;
inline constexpr float& showTrails = programState.switches.showTrails;
inline constexpr float& colorBodies = programState.switches.colorBodies;
inline constexpr float& frictionOn = programState.switches.frictionOn;
inline constexpr float& halted = programState.switches.halted;
inline constexpr float& initialSetup = programState.switches.initialSetup;
inline constexpr float& commandIndex = programState.switches.commandIndex;

inline constexpr float (&cosTable)[trigTableSize] = programState.trigTables.cosTable;
inline constexpr float (&sinTable)[trigTableSize] = programState.trigTables.sinTable;

// Every variable, table entry, body field and pixel back to 0, the keyboard
// empty and the generator unseeded (a test's scripted numbers dropped too):
// the state the program starts in. The headless host runs each run from it.
void resetProgramState();

// lastBody as the whole number that ends a loop over the bodies; inline, as
// each pass's loops start with it.
inline int lastBodyIndex() { return roundToInt(lastBody); }

// Bodies are drawn only inside 24..worldWidth-25 x 24..worldHeight-25, both
// bounds included and tested on the unrounded coordinates: 455 is inside,
// 455.01 and 23.6 are not, although 23.6 would round to pixel 24.
inline constexpr float visibleWindowInset = 24.0F;
inline bool insideVisibleWindow(float px, float py) {
  constexpr float low = visibleWindowInset;
  return px >= low && px <= worldWidth - (low + 1.0F) && py >= low && py <= worldHeight - (low + 1.0F);
}

// Body i's colour: its own number counted down from white while colorBodies
// is 1, else white. Only the low four bits count when it is drawn.
inline float bodyColour(int i) { return 15.0F - colorBodies * static_cast<float>(i); }

inline Body bodyAt(int i) {
  return {bodies.x[i], bodies.y[i], bodies.vx[i], bodies.vy[i], bodies.mass[i], bodies.prevX[i], bodies.prevY[i]};
}

}  // namespace gravbox
