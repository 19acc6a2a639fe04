#pragma once
// Everything the platform services remember, in one value: the screen, the
// keys waiting, the random generator and the fault register. All 0 when the
// program starts; resetting it is assigning PlatformState{}.

#include "platform/faults.h"
#include "platform/framebuffer.h"
#include "platform/keyboard.h"
#include "platform/random.h"

namespace gravbox {

struct PlatformState {
  Framebuffer screen;
  KeyBuffer keyboard;
  RandomState random;
  FaultRegister faults;
};

extern PlatformState platformState;

// The screen that every drawing service writes and every host shows.
inline constexpr Framebuffer& screen = platformState.screen;

inline int pixelAt(int x, int y) { return screen.pixels[y][x]; }

}  // namespace gravbox
