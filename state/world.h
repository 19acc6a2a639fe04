#pragma once
// The world constants. World coordinates are screen pixels: origin top left,
// y downwards.

namespace gravbox {

// Set once by start-up; single-precision reals like every stored value.
struct World {
  float pi;           // 3.1415926 in single precision
  float worldWidth;   // 480
  float worldHeight;  // 480
  // 14: bodies 0..14 take part in every pass. Not set by setWorldConstants:
  // start-up sets it in its own order, after drawing the world's frame and
  // with the switches (shell/startup.cpp).
  float lastBody;
};

// The world's size as start-up sets it. The screen places of the panel and
// the gauges follow from the width.
inline constexpr float startingWorldWidth = 480.0F;
inline constexpr float startingWorldHeight = 480.0F;

// pi and the size of the world, as start-up sets them; the tests and
// benchmarks that build a world of their own call it too.
void setWorldConstants();

}  // namespace gravbox
