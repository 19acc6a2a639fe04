#include "simulation/respawn.h"

#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "state/program_state.h"

namespace gravbox {

namespace {

// From -300 up to, but not including, 700.
float randomCoordinate() { return 1000.0F * randomUnit() - 300.0F; }

}  // namespace

void respawnBody(int i) {
  // Wherever it falls on the screen, even on the frame or the panel.
  setPixel(bodies.x[i], bodies.y[i], 0);

  float x = 0.0F;
  float y = 0.0F;
  // Both coordinates again until neither lies strictly inside the world span;
  // 0 and the world's width or height themselves count as outside.
  do {
    x = randomCoordinate();
    y = randomCoordinate();
  } while ((x > 0.0F && x < worldWidth) || (y > 0.0F && y < worldHeight));
  bodies.x[i] = x;
  bodies.y[i] = y;

  // Heading 0 at speed 1: straight to the right.
  bodies.vx[i] = 1.0F * cosTable[0];
  bodies.vy[i] = 1.0F * sinTable[0];

  bodies.mass[i] = randomUnit() / (1.0F + static_cast<float>(i));
}

}  // namespace gravbox
