#include "simulation/step.h"

#include <cstdint>

#include "instruments/gauge.h"
#include "instruments/gauge_cache.h"
#include "platform/framebuffer.h"
#include "platform/pixel_store.h"
#include "platform/real_functions.h"
#include "platform/rounding.h"
#include "state/program_state.h"
#include "simulation/draw_simd.h"
#include "simulation/gravity_rule.h"
#include "simulation/gravity_simd.h"
#include "simulation/respawn.h"

namespace gravbox {

namespace {

void drawPassWith(void (*gauge)(int)) {
  const int last = lastBodyIndex();
  const int trailColour = roundToInt(showTrails);
  for (int i = 0; i <= last; ++i) {
    const float px = bodies.prevX[i];
    const float py = bodies.prevY[i];
    if (insideVisibleWindow(px, py)) setPixel(px, py, trailColour);
    const float x = bodies.x[i];
    const float y = bodies.y[i];
    if (insideVisibleWindow(x, y)) setPixel(x, y, roundToInt(bodyColour(i)));
    if (showGauges == 1.0F) gauge(i);
  }
}

// The plain pass, for bodies first..last: each body i takes the pull of every
// other body j from 0 to last, in that order (its velocity gains pull × its
// offset to j, then is scaled by friction when it is on); a pull above the capture
// threshold means j captures i instead: j takes i's mass, and i respawns and
// goes on with the partners after j.
void gravityFrom(int first, int last, bool friction) {
  for (int i = first; i <= last; ++i) {
    // Body i's own fields stay in registers while its partners are visited;
    // only a respawn changes them from outside.
    float xi = bodies.x[i];
    float yi = bodies.y[i];
    float vx = bodies.vx[i];
    float vy = bodies.vy[i];
    for (int j = 0; j <= last; ++j) {
      if (j == i) continue;
      const float dx = bodies.x[j] - xi;
      const float dy = bodies.y[j] - yi;
      const float r = squareRoot(dx * dx + dy * dy);
      const float r2 = r * r;
      const float massJ = bodies.mass[j];

      float pull = 0.0F;
      bool captured = false;
      if (r2 > 0.0F) [[likely]] {
        pull = (massJ / r2) / pullDivisor;
        captured = pull > captureThreshold;  // a pull beyond float range is infinite and captures too
      } else {
        // Two bodies at one point: the limit of the capture test r² < mass(j) / 1e9.
        // A massless partner there pulls nothing.
        captured = massJ > 0.0F;
      }

      if (captured) [[unlikely]] {
        bodies.mass[j] = bodies.mass[i] + massJ;
        respawnBody(i);
        xi = bodies.x[i];
        yi = bodies.y[i];
        vx = bodies.vx[i];
        vy = bodies.vy[i];
        continue;
      }
      vx = vx + pull * dx;
      vy = vy + pull * dy;
      if (friction) {
        vx = frictionFactor * vx;
        vy = frictionFactor * vy;
      }
    }
    bodies.vx[i] = vx;
    bodies.vy[i] = vy;
  }
}

// The window's bounds as insideVisibleWindow tests them, read once.
struct WindowBounds {
  float highX, highY;
  bool inside(float x, float y) const {
    constexpr float low = visibleWindowInset;
    return x >= low && x <= highX && y >= low && y <= highY;
  }
};

// roundToInt for a float: one instruction where it lies well inside the
// range, roundToInt itself (with its overflow fault) anywhere else.
int roundFloatToInt(float v) {
  if (v > -32768.5F && v < 32767.5F) [[likely]]
    return static_cast<int>(nearestPixel(v));
  return roundToInt(v);
}

std::uint8_t trailDotColour() { return static_cast<std::uint8_t>(roundFloatToInt(showTrails) & 15); }

// The draw pass with each pixel set inline and the screen's bookkeeping
// gathered once for the whole pass. The loop calls nothing, so that its
// bounds stay in registers.
void drawInline(int last, WindowBounds window, int colourStep) {
  const std::uint8_t trailColour = trailDotColour();
  PixelStore pixels;
  for (int i = 0; i <= last; ++i) {
    const float px = bodies.prevX[i];
    const float py = bodies.prevY[i];
    if (window.inside(px, py)) pixels.setNearest(px, py, trailColour);
    const float x = bodies.x[i];
    const float y = bodies.y[i];
    if (window.inside(x, y)) pixels.setNearest(x, y, static_cast<std::uint8_t>((15 - colourStep * i) & 15));
  }
  pixels.finish();
}

// The drawing log's build sets every dot through setNearest, which reports it.
#ifdef GRAVBOX_DRAWING_LOG
constexpr bool dotsInLanes = false;
#else
constexpr bool dotsInLanes = true;
#endif

}  // namespace

// The same pixels as the plain pass. A window reaching off the screen, or a
// colour switch that is neither 0 nor 1, takes the pass one setPixel at a
// time; else the lanes in use locate the dots. The gauges come after all the
// dots, in one call: no dot reaches the cells, which lie right of the window,
// so the order of the two cannot show.
void drawPass() {
  constexpr float inset = visibleWindowInset + 1.0F;
  const WindowBounds window{worldWidth - inset, worldHeight - inset};
  const bool onScreen = window.highX < screenWidth - 0.5F && window.highY < screenHeight - 0.5F;
  const bool gaugesClear = window.highX + 1.0F < gaugeCentreX(0, worldWidth) - gaugeOutlineHalfWidth;
  if (!onScreen || (colorBodies != 0.0F && colorBodies != 1.0F) || (showGauges == 1.0F && !gaugesClear))
      [[unlikely]] {
    drawPassWith(redrawGauge);
    return;
  }
  const int colourStep = colorBodies == 1.0F ? 1 : 0;  // body i's colour: 15 - colourStep * i
  const int last = roundFloatToInt(lastBody);          // lastBodyIndex(), once
  const bool gauges = showGauges == 1.0F;
  const GaugeTests tests = gauges ? testGauges(0, last) : GaugeTests{};
  if (!dotsInLanes || !drawDotsInLanes(last, window.highX, window.highY, trailDotColour(), colourStep))
    drawInline(last, window, colourStep);
  if (gauges) redrawGauges(tests);
}

void plainDrawPass() { drawPassWith(drawGauge); }

void gravityPass() {
  const int last = lastBodyIndex();
  const bool friction = frictionOn == 1.0F;
  gravityFrom(settleInLanes(last, friction), last, friction);
}

void plainGravityPass() {
  const int last = lastBodyIndex();
  gravityFrom(0, last, frictionOn == 1.0F);
}

void movePass() {
  const int last = lastBodyIndex();
  for (int i = 0; i <= last; ++i) {
    bodies.prevX[i] = bodies.x[i];
    bodies.prevY[i] = bodies.y[i];
    bodies.x[i] = bodies.x[i] + bodies.vx[i];
    bodies.y[i] = bodies.y[i] + bodies.vy[i];
  }
}

void simulationStep() {
  drawPass();
  gravityPass();
  movePass();
}

void plainSimulationStep() {
  plainDrawPass();
  plainGravityPass();
  movePass();
}

}  // namespace gravbox
