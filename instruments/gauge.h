#pragma once

#include <cmath>
#include <limits>

#include "platform/real_functions.h"

namespace gravbox {

inline constexpr int gaugeOutlineColour = 15;
inline constexpr int gaugeFaceColour = 0;

// What body i's gauge shows: the centre of its cell, the far end of its needle
// and the needle's colour, all as handed to the drawing services.
struct GaugeLook {
  float cx, cy;
  float endX, endY;
  int needleColour;
};

GaugeLook gaugeLook(int i);

inline constexpr float needleLength = 8.0F;
// No needle end lies farther from its centre than this on either axis.
inline constexpr int needleEndReach = static_cast<int>(needleLength);
// Within this of a half, a needle end predicted from the velocity's direction
// is too close to call.
inline constexpr double predictionMargin = 1e-3;

// The needle's far end relative to the centre along the velocity's exact
// direction: 8 v / |v|, in double.
struct NeedleOffset {
  double x, y;
};

// Body i's look with its needle's far end already rounded to whole pixels,
// worked out from the direction of the velocity alone, without the heading's
// arctangent, cosine and sine, and that direction's offset. False where the
// direction leaves a pixel too close to call (or the velocity is not finite,
// or the heading takes its overflow branch): the caller then works the look
// out in full. A body at rest gives the centre and a zero offset.
bool predictedLook(int i, GaugeLook& look, NeedleOffset& offset);

// True when vy / vx has no single-precision value: vx is 0, or so small that
// the quotient would overflow. The products are exact in double precision.
inline bool quotientOverflows(float vx, float vy) {
  constexpr double largest = std::numeric_limits<float>::max();
  return vx == 0.0F || static_cast<double>(absoluteValue(vy)) > largest * static_cast<double>(absoluteValue(vx));
}

// False for the velocities whose needle predictedLook never claims to know
// (not finite, or a heading in its overflow branch); at rest counts as known.
inline bool directionIsPredictable(float vx, float vy) {
  if (vx == 0.0F && vy == 0.0F) return true;
  return std::isfinite(vx) && std::isfinite(vy) && !quotientOverflows(vx, vy);
}

// Outline, face, needle: the whole gauge afresh, whatever its cell showed.
void paintGauge(const GaugeLook& look);

// Body i's look, painted.
void drawGauge(int i);

}  // namespace gravbox
