#include "platform/framebuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/host.h"
#include "platform/line_steps.h"
#include "platform/pixel_store.h"
#include "platform/platform_state.h"
#include "platform/rounding.h"

namespace gravbox {

#ifdef GRAVBOX_DRAWING_LOG
void (*drawingLog)(const DrawingCall& call) = nullptr;
#endif

namespace {

// Compiled to nothing but in the tests' build of this file.
inline void logDrawing([[maybe_unused]] const DrawingCall& call) {
#ifdef GRAVBOX_DRAWING_LOG
  if (drawingLog != nullptr) drawingLog(call);
#endif
}

bool onScreen(long long x, long long y) {
  return x >= 0 && x < screenWidth && y >= 0 && y < screenHeight;
}

// A drawing call's colour as the screen holds it: only the low 4 bits count.
std::uint8_t colourIndex(int colour) { return static_cast<std::uint8_t>(colour & 15); }

void markAllChanged() {
  std::fill(std::begin(screen.rowChanged), std::end(screen.rowChanged), true);
  screen.changed = true;
}

// A horizontal run of pixels on one row, already clipped.
void plotRun(PixelStore& store, int x1, int x2, int y, std::uint8_t c) {
  std::uint8_t* row = screen.pixels[y];
  // Only a run that really changes something makes its row due for showing.
  // The bytes are compared as an OR of XORs, eight at a time: the compiler
  // vectorizes it, and a sanitizer checks each eight as one load.
  // The count is unsigned, so that a sanitized build has no overflow to
  // check; the last few bytes are the eight that end the run, when it has eight.
  const std::uint64_t eight = 0x0101010101010101ULL * c;
  std::uint8_t* const run = row + x1;
  const auto length = static_cast<std::size_t>(x2 - x1 + 1);
  const auto differing = [&](std::size_t at) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, run + at, sizeof bytes);
    return bytes ^ eight;
  };
  std::uint64_t differs = 0;
  std::size_t i = 0;
  for (; i + 8 <= length; i += 8) differs |= differing(i);
  if (i < length && length >= 8)
    differs |= differing(length - 8);
  else
    for (; i < length; ++i) differs |= run[i] ^ c;
  if (differs == 0) return;
  std::memset(run, c, length);
  store.runWritten(x1, x2, y);
}

// Fills the clipped rectangle of whole-pixel corners (x1 <= x2, y1 <= y2).
void fillPixels(long long x1, long long y1, long long x2, long long y2, int colour) {
  x1 = std::max<long long>(x1, 0);
  y1 = std::max<long long>(y1, 0);
  x2 = std::min<long long>(x2, screenWidth - 1);
  y2 = std::min<long long>(y2, screenHeight - 1);
  if (x1 > x2 || y1 > y2) return;
  const std::uint8_t c = colourIndex(colour);
  PixelStore store;
  if (x1 == x2) {  // a column, as the sides of a box
    for (long long y = y1; y <= y2; ++y) store.set(static_cast<long>(x1), static_cast<long>(y), c);
  } else {
    for (long long y = y1; y <= y2; ++y)
      plotRun(store, static_cast<int>(x1), static_cast<int>(x2), static_cast<int>(y), c);
  }
  store.finish();
}

// A line with both ends on the screen, so every pixel of it is.
void lineOnScreen(int ax, int ay, int bx, int by, int colour) {
  PixelStore store;
  const std::uint8_t c = colourIndex(colour);
  forEachLinePixel(ax, ay, bx, by, [&](int x, int y) { store.set(x, y, c); });
  store.finish();
}

// A line with an end off the screen, however far: only the steps whose
// major coordinate lies on the screen are visited. Out of line, so that
// drawLine's common case stays small.
[[gnu::noinline]] void clippedLine(long long ax, long long ay, long long bx, long long by, int colour) {
  const long long dx = bx - ax, dy = by - ay;
  const long long adx = std::llabs(dx), ady = std::llabs(dy);
  const bool alongX = adx >= ady;
  const long long major = alongX ? adx : ady;
  const long long minor = alongX ? ady : adx;
  const long long majorStep = (alongX ? dx : dy) < 0 ? -1 : 1;
  const long long minorStep = (alongX ? dy : dx) < 0 ? -1 : 1;
  const long long majorStart = alongX ? ax : ay;
  const long long minorStart = alongX ? ay : ax;
  const long long majorLimit = alongX ? screenWidth : screenHeight;

  // Step k along the major axis lands at the nearest pixel of the ideal line
  // (halves away from the start). Only the steps whose major coordinate lies on
  // the screen are visited, so a line reaching far off the screen costs no more
  // than one that stays on it.
  long long kFirst = 0, kLast = major;
  if (majorStep > 0) {
    kFirst = std::max(kFirst, -majorStart);
    kLast = std::min(kLast, majorLimit - 1 - majorStart);
  } else {
    kFirst = std::max(kFirst, majorStart - (majorLimit - 1));
    kLast = std::min(kLast, majorStart);
  }
  if (kFirst > kLast) return;
  const std::uint8_t c = colourIndex(colour);
  if (major == 0) {
    PixelStore::plot(static_cast<long>(ax), static_cast<long>(ay), c);
    return;
  }
  // The offset of step k is (2 k minor + major) / (2 major): computed once in
  // wide integers for the first step on the screen (far ends stay exact), then
  // carried from step to step by its remainder.
  __extension__ typedef __int128 Wide;
  const long long twoMajor = 2 * major, twoMinor = 2 * minor;
  // A line that starts on the screen needs no division: step 0's offset is 0.
  long long offset = 0, remainder = major;
  if (kFirst > 0) {
    constexpr long long narrow = 1LL << 30;  // below it the product fits 64 bits
    if (kFirst < narrow && minor < narrow) {
      const long long first = 2 * kFirst * minor + major;
      offset = first / twoMajor;
      remainder = first % twoMajor;
    } else {
      const Wide first = Wide{2} * kFirst * minor + major;
      offset = static_cast<long long>(first / twoMajor);
      remainder = static_cast<long long>(first % twoMajor);
    }
  }
  PixelStore store;
  for (long long k = kFirst; k <= kLast; ++k) {
    const long long mj = majorStart + k * majorStep;
    const long long mn = minorStart + offset * minorStep;
    const long long px = alongX ? mj : mn;
    const long long py = alongX ? mn : mj;
    if (onScreen(px, py)) store.set(static_cast<long>(px), static_cast<long>(py), c);
    remainder += twoMinor;
    if (remainder >= twoMajor) {  // minor <= major: at most one pixel sideways per step
      ++offset;
      remainder -= twoMajor;
    }
  }
  store.finish();
}

// A rectangle's whole-pixel corners, given in either order.
struct PixelBox {
  long long left, top, right, bottom;
};

// False when a corner is not a number: such a box has no pixels.
bool cornersOf(double x1, double y1, double x2, double y2, PixelBox& box) {
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return false;
  const long long ax = toPixel(x1), ay = toPixel(y1), bx = toPixel(x2), by = toPixel(y2);
  box = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
  return true;
}

}  // namespace

void clearScreen() {
  logDrawing({Drawing::clearScreen, 0, 0, 0, 0, 0});
  std::memset(screen.pixels, 0, sizeof screen.pixels);
  markAllChanged();
  screen.watch.intact = 0;
}

void setGraphicsMode() {
  host().openScreen();
  clearScreen();
}

void markRowsWritten(int y1, int y2) {
  screen.changed = true;
  // Most often the rows are marked already (the host clears the marks only
  // when it shows them). A short range is looked at in three loads of eight
  // marks, which cover it (and perhaps a few rows around it, which then must
  // be marked too for the answer to be yes).
  static_assert(sizeof(bool) == 1);
  constexpr std::uint64_t allMarked = 0x0101010101010101ULL;
  if (y2 - y1 < 24 && y1 + 8 <= screenHeight && y2 >= 7) {
    std::uint64_t first = 0, middle = 0, last = 0;
    std::memcpy(&first, &screen.rowChanged[y1], sizeof first);
    std::memcpy(&middle, &screen.rowChanged[std::min(y1 + 8, y2 - 7)], sizeof middle);
    std::memcpy(&last, &screen.rowChanged[y2 - 7], sizeof last);
    if ((first & middle & last) == allMarked) return;
  }
  for (int y = y1; y <= y2; ++y) screen.rowChanged[y] = true;
}

void setPixel(double x, double y, int colour) {
  logDrawing({Drawing::setPixel, x, y, 0, 0, colour});
  const long long px = toPixel(x);
  const long long py = toPixel(y);
  if (onScreen(px, py)) PixelStore::plot(static_cast<long>(px), static_cast<long>(py), colourIndex(colour));
}

void plotPixels(int x, int y, const PixelOffset* offsets, int count, int colour) {
  logDrawing({Drawing::plotPixels, static_cast<double>(x), static_cast<double>(y), static_cast<double>(count), 0, colour});
  PixelStore store;
  const std::uint8_t c = colourIndex(colour);
  for (int k = 0; k < count; ++k) store.set(x + offsets[k].dx, y + offsets[k].dy, c);
  store.finish();
}

void drawLine(double x1, double y1, double x2, double y2, int colour) {
  logDrawing({Drawing::drawLine, x1, y1, x2, y2, colour});
  if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return;
  const long long ax = toPixel(x1), ay = toPixel(y1);
  const long long bx = toPixel(x2), by = toPixel(y2);
  if (onScreen(ax, ay) && onScreen(bx, by)) [[likely]]
    lineOnScreen(static_cast<int>(ax), static_cast<int>(ay), static_cast<int>(bx), static_cast<int>(by), colour);
  else
    clippedLine(ax, ay, bx, by, colour);
}

void drawBox(double x1, double y1, double x2, double y2, int colour) {
  logDrawing({Drawing::drawBox, x1, y1, x2, y2, colour});
  PixelBox b{};
  if (!cornersOf(x1, y1, x2, y2, b)) return;
  fillPixels(b.left, b.top, b.right, b.top, colour);      // top
  fillPixels(b.left, b.bottom, b.right, b.bottom, colour);  // bottom
  fillPixels(b.left, b.top, b.left, b.bottom, colour);     // left
  fillPixels(b.right, b.top, b.right, b.bottom, colour);   // right
}

void fillBox(double x1, double y1, double x2, double y2, int colour) {
  logDrawing({Drawing::fillBox, x1, y1, x2, y2, colour});
  PixelBox b{};
  if (cornersOf(x1, y1, x2, y2, b)) fillPixels(b.left, b.top, b.right, b.bottom, colour);
}

}  // namespace gravbox
