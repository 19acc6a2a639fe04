#include "scenarios/setups.h"

#include "platform/random.h"
#include "platform/rounding.h"
#include "scenarios/clear_world.h"
#include "state/program_state.h"

namespace gravbox {

namespace {

// Speed along the heading, from the tables in hundredths of a radian. Headings
// from 6.275 up to 2 pi round to index 628, one full turn: entry 0 again.
void setVelocity(int i, float heading, float speed) {
  const int k = roundToInt(100.0F * heading) % trigTableSize;
  bodies.vx[i] = speed * cosTable[k];
  bodies.vy[i] = speed * sinTable[k];
}

// Both setups end by making body 0 the heavy body resting near the centre.
void placeCentralMass() {
  bodies.x[0] = worldWidth / 2.0F;
  bodies.y[0] = worldHeight / 2.0F;
  bodies.vx[0] = 1e-5F;
  bodies.vy[0] = 1e-5F;
  bodies.mass[0] = 1e9F;
}

}  // namespace

void setupOrbits() {
  const int last = lastBodyIndex();
  for (int i = 0; i <= last; ++i) {
    clearWorld();
    const auto n = static_cast<float>(i);
    bodies.x[i] = worldWidth / 2.0F;
    // From 5 i up to 13 i below the centre, drawn afresh for each body.
    bodies.y[i] = (8.0F * randomUnit() + 5.0F) * n + worldHeight / 2.0F;
    // Speed 1 across the line to the centre: the speed of a circular orbit about 1e9 at any distance.
    setVelocity(i, 0.0F, 1.0F);
    bodies.mass[i] = randomUnit() / (1.0F + n);
  }
  placeCentralMass();
}

void setupScatter() {
  const int last = lastBodyIndex();
  for (int i = 0; i <= last; ++i) {
    clearWorld();
    bodies.x[i] = worldWidth * randomUnit();
    bodies.y[i] = worldHeight * randomUnit();
    const float heading = 2.0F * randomUnit() * pi;
    const float speed = randomUnit();
    setVelocity(i, heading, speed);
    bodies.mass[i] = randomUnit();
  }
  placeCentralMass();
}

}  // namespace gravbox
