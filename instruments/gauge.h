#pragma once

#include <cmath>
#include <limits>

#include "platform/real_functions.h"

namespace gravbox {

inline constexpr int gaugeOutlineColour = 15;
inline constexpr int gaugeFaceColour = 0;

// A 4 x 4 grid of 36-pixel cells, its first centre 2 pixels left of the
// world's right edge and 36 below the top; each dial an outline 17 pixels
// from its centre around a face reaching 16 from it, and a needle 8 long.
// The quick redraw (instruments/gauge_cache.h) sizes its tables from these.
inline constexpr int gaugesPerRow = 4;
inline constexpr float gaugeCellSpacing = 36.0F;
inline constexpr float firstGaugeLeftOfWorldEdge = 2.0F;
inline constexpr float firstGaugeY = 36.0F;
inline constexpr int gaugeOutlineHalfWidth = 17;
inline constexpr int gaugeFaceHalfWidth = 16;
inline constexpr float needleLength = 8.0F;

// The centre of body i's cell in a world `width` wide.
constexpr float gaugeCentreX(int i, float width) {
  return gaugeCellSpacing * static_cast<float>(i % gaugesPerRow) + width - firstGaugeLeftOfWorldEdge;
}
constexpr float gaugeCentreY(int i) { return gaugeCellSpacing * static_cast<float>(i / gaugesPerRow) + firstGaugeY; }

// No needle end lies farther from a whole-pixel centre than this on either
// axis: the length rounded up, since the end is rounded to the nearest pixel.
inline constexpr int needleEndReach =
    static_cast<int>(needleLength) + (needleLength > static_cast<float>(static_cast<int>(needleLength)) ? 1 : 0);

static_assert(needleEndReach <= gaugeFaceHalfWidth && gaugeFaceHalfWidth < gaugeOutlineHalfWidth,
              "a needle lies on its face, and the face inside its outline");
// The quick redraw's sectors of directions take a needle end's pixel to be
// narrower than a half turn seen from the centre.
static_assert(needleLength >= 1.0F, "a needle at least a pixel long");

// What body i's gauge shows: the centre of its cell, the far end of its needle
// and the needle's colour, all as handed to the drawing services.
struct GaugeLook {
  float cx, cy;
  float endX, endY;
  int needleColour;
};

GaugeLook gaugeLook(int i);

// Body i's cell centre into `look`, the rest left as it was.
void placeGaugeCentre(int i, GaugeLook& look);

// True when vy / vx has no single-precision value: vx is 0, or so small that
// the quotient would overflow. The products are exact in double precision.
inline bool quotientOverflows(float vx, float vy) {
  constexpr double largest = std::numeric_limits<float>::max();
  return vx == 0.0F || static_cast<double>(absoluteValue(vy)) > largest * static_cast<double>(absoluteValue(vx));
}

// Outline, face, needle: the whole gauge afresh, whatever its cell showed.
void paintGauge(const GaugeLook& look);

// Body i's look, painted.
void drawGauge(int i);

}  // namespace gravbox
