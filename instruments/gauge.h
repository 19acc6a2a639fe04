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

// Outline, face, needle: the whole gauge afresh, whatever its cell showed.
void paintGauge(const GaugeLook& look);

// Body i's look, painted.
void drawGauge(int i);

}  // namespace gravbox
