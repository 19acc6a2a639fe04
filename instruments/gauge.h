#pragma once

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

// Body i's look with its needle's far end already rounded to whole pixels,
// worked out from the direction of the velocity alone, without the heading's
// arctangent, cosine and sine. False where that direction leaves a pixel too
// close to call (or the velocity is not finite, or the heading takes its
// overflow branch): the caller then works the look out in full.
bool predictedLook(int i, GaugeLook& look);

// Outline, face, needle: the whole gauge afresh, whatever its cell showed.
void paintGauge(const GaugeLook& look);

// Body i's look, painted.
void drawGauge(int i);

}  // namespace gravbox
