#pragma once
// The world constants and the window in which bodies are drawn. World
// coordinates are screen pixels: origin top left, y downwards.

namespace gravbox {

// Set once by start-up; single-precision reals like every stored value.
extern float pi;           // 3.1415926 in single precision
extern float worldWidth;   // 480
extern float worldHeight;  // 480
extern float lastBody;     // 14: bodies 0..14 take part in every pass

// Bodies are drawn only inside 24..worldWidth-25 x 24..worldHeight-25, both
// bounds included and tested on the unrounded coordinates: 455 is inside,
// 455.01 and 23.6 are not, although 23.6 would round to pixel 24.
inline bool insideVisibleWindow(float px, float py) {
  return px >= 24.0F && px <= worldWidth - 25.0F && py >= 24.0F && py <= worldHeight - 25.0F;
}

// lastBody as the whole number that ends a loop over the bodies.
int lastBodyIndex();

}  // namespace gravbox
