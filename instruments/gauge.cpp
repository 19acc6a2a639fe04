#include "instruments/gauge.h"

#include <cmath>
#include <limits>

#include "platform/framebuffer.h"
#include "platform/real_functions.h"
#include "platform/rounding.h"
#include "state/program_state.h"

namespace gravbox {

namespace {

// A 4 x 4 grid of 36-pixel cells, its first centre 2 pixels left of the
// world's right edge and 36 below the top; each dial an outline of half-width
// 17 around a face of half-width 16.
constexpr int gaugesPerRow = 4;
constexpr float cellSpacing = 36.0F;
constexpr float firstCentreLeftOfWorldEdge = 2.0F;
constexpr float firstCentreY = 36.0F;
constexpr float outlineHalfWidth = 17.0F;
constexpr float faceHalfWidth = 16.0F;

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

void placeCentre(int i, GaugeLook& look) {
  const int row = i / gaugesPerRow;
  const int column = i - gaugesPerRow * row;
  look.cx = cellSpacing * static_cast<float>(column) + worldWidth - firstCentreLeftOfWorldEdge;
  look.cy = cellSpacing * static_cast<float>(row) + firstCentreY;
}

// The needle end on one axis, rounded, from centre + component * (8 / the
// velocity's length) in double. The float end that drawGauge computes lies
// within 4e-5 of that value: the heading misses the true direction by at most
// 5e-7 (the quotient's and arctangent's roundings, pi's single-precision error
// of 1.5e-7, the rounding of h - pi), cosine and sine add half an ulp, and the
// float sum cx + 8 c half an ulp of a number below 1024 (3.1e-5). Farther than
// the margin from a half, both round to the same pixel.
bool endPixel(float centre, double offset, float& end) {
  const double exact = static_cast<double>(centre) + offset;
  const double nearest = roundHalfEven(exact);
  if (std::fabs(exact - nearest) >= 0.5 - predictionMargin) return false;
  end = static_cast<float>(nearest);
  return true;
}

}  // namespace

bool predictedLook(int i, GaugeLook& look, NeedleOffset& offset) {
  placeCentre(i, look);
  const float vx = bodies.vx[i];
  const float vy = bodies.vy[i];
  look.needleColour = roundToInt(bodyColour(i));
  if (vx == 0.0F && vy == 0.0F) {
    look.endX = look.cx;
    look.endY = look.cy;
    offset = {0.0, 0.0};
    return true;
  }
  if (!directionIsPredictable(vx, vy)) return false;
  const double scale =
      static_cast<double>(needleLength) / std::sqrt(static_cast<double>(vx) * vx + static_cast<double>(vy) * vy);
  offset = {vx * scale, vy * scale};
  return endPixel(look.cx, offset.x, look.endX) && endPixel(look.cy, offset.y, look.endY);
}

GaugeLook gaugeLook(int i) {
  GaugeLook look{};
  placeCentre(i, look);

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
  const float cx = look.cx;
  const float cy = look.cy;
  drawBox(cx - outlineHalfWidth, cy - outlineHalfWidth, cx + outlineHalfWidth, cy + outlineHalfWidth,
          gaugeOutlineColour);
  fillBox(cx - faceHalfWidth, cy - faceHalfWidth, cx + faceHalfWidth, cy + faceHalfWidth, gaugeFaceColour);
  drawLine(cx, cy, look.endX, look.endY, look.needleColour);
}

void drawGauge(int i) { paintGauge(gaugeLook(i)); }

}  // namespace gravbox
