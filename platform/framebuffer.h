#pragma once
// The 640 x 480 screen in 16 colours, one byte per pixel, and the drawing
// services over it. Every drawing operation goes through here.

#include <cmath>
#include <cstdint>

#include "platform/rounding.h"

namespace gravbox {

inline constexpr int screenWidth = 640;
inline constexpr int screenHeight = 480;

inline constexpr int watchedAreaSlots = 32;
// Each area is one bit of the 32-bit masks below.
static_assert(watchedAreaSlots <= 32);

// What the screen knows of the areas that their owners watch (platform/screen_watch.h):
// whether each still shows what its owner last drew there.
struct ScreenWatch {
  // Bit k of rows[y] and of columns[x]: pixel (x, y) lies in area k. An area
  // is a rectangle, so the two tables together say exactly which pixels are its.
  std::uint32_t rows[screenHeight];
  std::uint32_t columns[screenWidth];
  std::uint32_t watched;  // bit k: area k is in use
  std::uint32_t intact;   // bit k: no pixel of area k has changed since it was watched
  struct Area {
    int x1, y1, x2, y2;
  } areas[watchedAreaSlots];
  std::uint64_t drawings[watchedAreaSlots];  // each owner's code for what it drew
};

struct Framebuffer {
  std::uint8_t pixels[screenHeight][screenWidth];  // colour indices 0..15
  // Rows written with a new colour since the host last showed them.
  bool rowChanged[screenHeight];
  bool changed;
  ScreenWatch watch;
};

// Switches to the 640 x 480 screen with every pixel colour 0.
void setGraphicsMode();
// Every pixel of the screen to colour 0.
void clearScreen();

// x and y are rounded to the nearest pixel (ties to even); a point off the
// screen, however far, is skipped silently; only the colour's low 4 bits count.
void setPixel(double x, double y, int colour);
// Both ends included; only the part on the screen is drawn.
void drawLine(double x1, double y1, double x2, double y2, int colour);
// A pixel's place from an origin, for plotPixels.
struct PixelOffset {
  signed char dx, dy;
};
// Pixel (x + dx, y + dy) for each offset of the list, in order, to `colour`;
// every one must lie on the screen. What setPixel does for each, without the
// rounding.
void plotPixels(int x, int y, const PixelOffset* offsets, int count, int colour);
// One-pixel outline of the rectangle with these opposite corners, in either order.
void drawBox(double x1, double y1, double x2, double y2, int colour);
// Every pixel of that rectangle, edges included.
void fillBox(double x1, double y1, double x2, double y2, int colour);

// One call of the drawing services above, as the drawing log reports it.
enum class Drawing { clearScreen, setPixel, drawLine, drawBox, fillBox, plotPixels };
struct DrawingCall {
  Drawing what;
  double x1, y1, x2, y2;  // the arguments as given; setPixel has only x1, y1, plotPixels its origin and count
  int colour;
};

#ifdef GRAVBOX_DRAWING_LOG
// Only in the tests' own build of framebuffer.cpp: every drawing call is
// reported here first, for the orders that no final screen shows. The
// program's build has no hook, so its drawing pays nothing for it.
extern void (*drawingLog)(const DrawingCall& call);
#endif

// Marks rows y1..y2 (on the screen) as written with a new colour, as a drawing
// that changed pixels there and put them back leaves them.
void markRowsWritten(int y1, int y2);

// A coordinate as the services round it to a whole pixel: nearest, ties to
// even. Far beyond the screen it is clamped to a point still far off it but
// safe to compute with, and not a number gives -1: not a fault, a point off
// the screen is simply not drawn.
inline long long toPixel(double v) {
  constexpr double farOff = 1e15;
  if (v > -farOff && v < farOff) [[likely]] return static_cast<long long>(roundHalfEven(v));
  if (std::isnan(v)) return -1;
  return static_cast<long long>(v < 0 ? -farOff : farOff);
}

}  // namespace gravbox
