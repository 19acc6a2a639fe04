#include "instruments/gauge.h"

#include <cmath>
#include <limits>

#include "platform/framebuffer.h"
#include "platform/real_functions.h"
#include "platform/rounding.h"
#include "state/program_state.h"

namespace gravbox {

namespace {

// The direction of (vx, vy) as arctangent(vy / vx), less pi when moving left,
// so that (cos h, sin h) points along the velocity. The caller has ruled out
// a body at rest.
float heading(float vx, float vy) {
  float h = 0.0F;
  if (quotientOverflows(vx, vy)) {
    // The quotient's arctangent is then +-pi/2 to single precision, with the
    // quotient's sign; vx = 0 counts as moving right, so straight down is pi/2.
    const float quotientSign = vx < 0.0F ? -signOf(vy) : signOf(vy);
    h = quotientSign * arctangent(std::numeric_limits<float>::max());
  } else {
    h = arctangent(vy / vx);
  }
  if (vx < 0.0F) h = h - pi;
  return h;
}

}  // namespace

void placeGaugeCentre(int i, GaugeLook& look) {
  look.cx = gaugeCentreX(i, worldWidth);
  look.cy = gaugeCentreY(i);
}

GaugeLook gaugeLook(int i) {
  GaugeLook look{};
  placeGaugeCentre(i, look);

  const float vx = bodies.vx[i];
  const float vy = bodies.vy[i];
  look.endX = look.cx;
  look.endY = look.cy;
  // A body at rest has no direction: its needle is the centre pixel alone.
  if (vx != 0.0F || vy != 0.0F) {
    const float h = heading(vx, vy);
    look.endX = look.cx + needleLength * cosine(h);
    look.endY = look.cy + needleLength * sine(h);
  }
  look.needleColour = roundToInt(bodyColour(i));
  return look;
}

void paintGauge(const GaugeLook& look) {
  constexpr auto outline = static_cast<float>(gaugeOutlineHalfWidth);
  constexpr auto face = static_cast<float>(gaugeFaceHalfWidth);
  const float cx = look.cx;
  const float cy = look.cy;
  drawBox(cx - outline, cy - outline, cx + outline, cy + outline, gaugeOutlineColour);
  fillBox(cx - face, cy - face, cx + face, cy + face, gaugeFaceColour);
  drawLine(cx, cy, look.endX, look.endY, look.needleColour);
}

void drawGauge(int i) { paintGauge(gaugeLook(i)); }

}  // namespace gravbox
