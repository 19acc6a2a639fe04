#include "hosts/window/window_surface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/platform_state.h"
#include "platform/vga_palette.h"

namespace gravbox {

namespace {

// A pixel of a 24-bit surface: three bytes, lowest first.
struct Packed24 {
  Uint8 bytes[3];
};

template <typename Pixel>
Pixel asPixel(Uint32 value) {
  if constexpr (sizeof(Pixel) == 3) {
    return Packed24{{static_cast<Uint8>(value), static_cast<Uint8>(value >> 8), static_cast<Uint8>(value >> 16)}};
  } else {
    return static_cast<Pixel>(value);
  }
}

// Copies the changed spans of the visible rows, scaled; returns the number of bands to send.
template <typename Pixel>
int copyChangedRows(WindowSurface& w) {
  SDL_Surface* surface = w.surface;
  const int scale = w.scale;
  // Parts of the picture beyond a surface smaller than 640 x 480 are cut off.
  const int left = std::max(0, w.left), top = std::max(0, w.top);
  const int visibleWidth = std::min(screenWidth, (surface->w - left) / scale);
  const int visibleHeight = std::min(screenHeight, (surface->h - top) / scale);
  int bands = 0;
  for (int y = 0; y < visibleHeight; ++y) {
    if (!screen.rowChanged[y]) continue;
    // Only the span of the row that differs from what the window shows is
    // converted and sent: most presents carry a few dozen pixels.
    const std::uint8_t* in = screen.pixels[y];
    std::uint8_t* shown = w.shown[y];
    int first = 0, last = visibleWidth - 1;
    while (first <= last && in[first] == shown[first]) ++first;
    if (first > last) continue;
    while (in[last] == shown[last]) --last;
    std::memcpy(shown + first, in + first, static_cast<std::size_t>(last - first + 1));

    auto* row = static_cast<Uint8*>(surface->pixels) + (top + y * scale) * surface->pitch;
    Pixel* out = reinterpret_cast<Pixel*>(row) + left;
    if (scale == 1) {
      for (int x = first; x <= last; ++x) out[x] = asPixel<Pixel>(w.colours[in[x]]);
    } else {
      for (int x = first; x <= last; ++x) std::fill_n(out + x * scale, scale, asPixel<Pixel>(w.colours[in[x]]));
      for (int r = 1; r < scale; ++r)
        std::memcpy(reinterpret_cast<Uint8*>(out + first * scale) + r * surface->pitch, out + first * scale,
                    static_cast<std::size_t>((last - first + 1) * scale) * sizeof(Pixel));
    }
    const SDL_Rect band{left + first * scale, top + y * scale, (last - first + 1) * scale, scale};
    SDL_Rect* previous = bands > 0 ? &w.changedBands[bands - 1] : nullptr;
    if (previous != nullptr && previous->y + previous->h == band.y) {
      // Rows next to each other travel as one rectangle around both spans.
      const int x1 = std::min(previous->x, band.x);
      const int x2 = std::max(previous->x + previous->w, band.x + band.w);
      previous->x = x1;
      previous->w = x2 - x1;
      previous->h += scale;
    } else {
      w.changedBands[bands++] = band;
    }
  }
  return bands;
}

}  // namespace

const char* takeSurface(WindowSurface& w, SDL_Window* window) {
  w.surface = SDL_GetWindowSurface(window);
  // Depths that SDL's window surface does not serve, such as 8 or 30 bits.
  if (w.surface == nullptr || w.surface->format->BytesPerPixel < 2) {
    static char line[400];
    std::snprintf(line, sizeof line,
                  "gravbox: cannot draw on this desktop (%s); set the desktop to 15, 16, 24 or 32 bits per pixel and "
                  "start gravbox again",
                  w.surface == nullptr ? SDL_GetError() : "fewer than 16 bits per pixel");
    return line;
  }
  w.scale = std::max(1, std::min(w.surface->w / screenWidth, w.surface->h / screenHeight));
  w.left = (w.surface->w - screenWidth * w.scale) / 2;
  w.top = (w.surface->h - screenHeight * w.scale) / 2;
  for (int c = 0; c < 16; ++c)
    w.colours[c] = SDL_MapRGB(w.surface->format, vgaPalette[c].red, vgaPalette[c].green, vgaPalette[c].blue);
  SDL_FillRect(w.surface, nullptr, SDL_MapRGB(w.surface->format, 0, 0, 0));
  forgetShown(w);
  w.wholeWindowDue = true;
  return nullptr;
}

void forgetShown(WindowSurface& w) {
  std::memset(w.shown, 0xFF, sizeof w.shown);  // no colour: every pixel is sent again
  std::fill(std::begin(screen.rowChanged), std::end(screen.rowChanged), true);
  screen.changed = true;
}

void presentChanges(WindowSurface& w, SDL_Window* window) {
  SDL_Surface* surface = w.surface;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  int bands = 0;
  switch (surface->format->BytesPerPixel) {
    case 2: bands = copyChangedRows<Uint16>(w); break;
    case 3: bands = copyChangedRows<Packed24>(w); break;
    default: bands = copyChangedRows<Uint32>(w); break;
  }
  std::fill(std::begin(screen.rowChanged), std::end(screen.rowChanged), false);
  screen.changed = false;
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (w.wholeWindowDue) {
    // After an expose the border may show whatever covered it: send it all.
    SDL_UpdateWindowSurface(window);
    w.wholeWindowDue = false;
  } else if (bands > 0) {
    SDL_UpdateWindowSurfaceRects(window, w.changedBands, bands);
  }
}

}  // namespace gravbox
