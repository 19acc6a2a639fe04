#pragma once
// The window's own pixels: the 640 x 480 picture scaled by whole pixels and
// centred on black, in whatever pixel format the desktop has (15, 16, 24 or 32 bits).

#include <SDL.h>

#include <cstdint>

#include "platform/framebuffer.h"

namespace gravbox {

struct WindowSurface {
  SDL_Surface* surface = nullptr;
  int scale = 1;
  int left = 0;  // where the picture's top-left pixel lands on the surface
  int top = 0;
  Uint32 colours[16] = {};  // the palette in the surface's pixel format
  bool wholeWindowDue = true;  // the border, too, goes out with the next present
  SDL_Rect changedBands[screenHeight];
  std::uint8_t shown[screenHeight][screenWidth];  // what the window shows now
};

// Takes the window's surface afresh (at start, after an expose or a resize):
// scale, place, colours, a black border, and every pixel due again. Gives the
// line to report when the surface is one that cannot be drawn on, else nullptr.
const char* takeSurface(WindowSurface& w, SDL_Window* window);

// Marks every pixel of the picture as not yet shown.
void forgetShown(WindowSurface& w);

// Copies the changed pixels of the framebuffer to the window and shows them;
// the whole window when wholeWindowDue.
void presentChanges(WindowSurface& w, SDL_Window* window);

}  // namespace gravbox
