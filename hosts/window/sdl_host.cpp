#include "hosts/window/sdl_host.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string_view>
#include <sys/time.h>

#include "platform/clock.h"
#include "platform/faults.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/keyboard.h"
#include "hosts/window/sdl_keys.h"
#include "platform/vga_palette.h"

namespace gravbox {

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }

// Events are taken in at most this often; presents at most once per refresh.
constexpr double eventPumpSeconds = 0.002;
constexpr int fallbackRefreshHz = 60;
constexpr unsigned passesPerClockRead = 16;

// What a user without a usable display can do about it.
constexpr const char* noDisplayAdvice = "run gravbox from a desktop session, or set DISPLAY";

[[noreturn]] void failToOpen(Host& host, const char* what, const char* detail) {
  char line[400];
  std::snprintf(line, sizeof line, "gravbox: %s%s%s; %s", what, detail[0] != '\0' ? ": " : "", detail,
                noDisplayAdvice);
  host.fail(line);
}

}  // namespace

struct WindowState {
  SDL_Window* window = nullptr;
  SDL_Surface* surface = nullptr;  // the window's own pixels
  int scale = 1;
  int left = 0;  // where the picture's top-left pixel lands on the surface
  int top = 0;
  Uint32 colours[16] = {};

  Uint64 ticksPerPresent = 0;
  Uint64 ticksPerPump = 0;
  Uint64 presentSlot = ~Uint64{0};
  Uint64 nextPump = 0;
  unsigned passCount = 0;
  Uint64 keyArrival = 0;  // when keys last came in that no present has shown yet
  SdlHost::Timings timings;
  bool sdlStarted = false;
  bool surfaceLost = false;
  SDL_Rect changedBands[screenHeight];
  std::uint8_t shown[screenHeight][screenWidth];  // what the window shows now
};

SdlHost::SdlHost() : state_(std::make_unique<WindowState>()) {}

SdlHost::~SdlHost() {
  if (state_->sdlStarted) SDL_Quit();
}

namespace {

// Which video drivers to try. A user's SDL_VIDEODRIVER is taken as it is; else
// only the desktops that the environment names, so that a machine without one
// gets a clear report instead of SDL's silent, invisible fallback.
const char* chooseDrivers(bool& userChose) {
  userChose = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (userChose) return nullptr;
  const bool x11 = std::getenv("DISPLAY") != nullptr;
  const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (x11 && wayland) return "wayland,x11";
  if (wayland) return "wayland";
  if (x11) return "x11";
  return "";
}

bool isInvisibleDriver(const char* name) {
  return name != nullptr && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

}  // namespace

void SdlHost::openScreen() {
  WindowState& s = *state_;
  if (s.window != nullptr) {  // already open: show it afresh
    s.surfaceLost = true;
    return;
  }
  bool userChose = false;
  const char* drivers = chooseDrivers(userChose);
  if (drivers != nullptr && drivers[0] == '\0')
    failToOpen(*this, "cannot open the display", "no desktop session found (DISPLAY and WAYLAND_DISPLAY are not set)");
  if (drivers != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
  // The window's own framebuffer (shared memory on X11) beats a renderer here.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

  if (SDL_Init(SDL_INIT_VIDEO) != 0) failToOpen(*this, "cannot open the display", SDL_GetError());
  s.sdlStarted = true;
  if (!userChose && isInvisibleDriver(SDL_GetCurrentVideoDriver()))
    failToOpen(*this, "cannot open the display", "no desktop session found");

  // SIGINT and SIGTERM end the program cleanly, also where the shell ignored SIGINT.
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);

  SDL_DisplayMode desktop{};
  int width = screenWidth, height = screenHeight;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    width = std::max(desktop.w, screenWidth);
    height = std::max(desktop.h, screenHeight);
  }
  // Created at the desktop's size: without a window manager a smaller window would stay small.
  s.window = SDL_CreateWindow("gravbox", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI);
  if (s.window == nullptr) failToOpen(*this, "cannot open a full-screen window", SDL_GetError());
  SDL_ShowCursor(SDL_DISABLE);  // there is no pointer input
  SDL_StartTextInput();

  int refreshHz = fallbackRefreshHz;
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(s.window, &mode) == 0 && mode.refresh_rate > 0) refreshHz = mode.refresh_rate;
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  s.ticksPerPresent = frequency / static_cast<Uint64>(refreshHz);
  s.ticksPerPump = static_cast<Uint64>(static_cast<double>(frequency) * eventPumpSeconds);
  s.surfaceLost = true;
}

namespace {

void fillSurfaceBlack(SDL_Surface* surface) { SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0)); }

}  // namespace

// Takes the window's surface afresh (after start or a resize): the scale, the
// place of the picture, the colours in the surface's format, a black border.
static bool takeSurface(WindowState& s) {
  s.surface = SDL_GetWindowSurface(s.window);
  if (s.surface == nullptr || s.surface->format->BytesPerPixel != 4) return false;
  s.scale = std::max(1, std::min(s.surface->w / screenWidth, s.surface->h / screenHeight));
  s.left = (s.surface->w - screenWidth * s.scale) / 2;
  s.top = (s.surface->h - screenHeight * s.scale) / 2;
  for (int c = 0; c < 16; ++c)
    s.colours[c] = SDL_MapRGB(s.surface->format, vgaPalette[c].red, vgaPalette[c].green, vgaPalette[c].blue);
  fillSurfaceBlack(s.surface);
  std::memset(s.shown, 0xFF, sizeof s.shown);  // no colour: every pixel is sent again
  std::fill(std::begin(screen.rowChanged), std::end(screen.rowChanged), true);
  screen.changed = true;
  s.surfaceLost = false;
  return true;
}

// Copies the changed rows to the window, scaled by whole pixels, and shows them.
static void present(WindowState& s) {
  if (s.surfaceLost && !takeSurface(s))
    failNow("the display gives no 32-bit window surface to draw into; run gravbox on a 24- or 32-bit desktop");
  SDL_Surface* surface = s.surface;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  int bands = 0;
  const int scale = s.scale;
  // Parts of the picture beyond a surface smaller than 640 x 480 are cut off.
  const int visibleWidth = std::min(screenWidth, (surface->w - std::max(0, s.left)) / scale);
  const int visibleHeight = std::min(screenHeight, (surface->h - std::max(0, s.top)) / scale);
  const int left = std::max(0, s.left), top = std::max(0, s.top);
  for (int y = 0; y < visibleHeight; ++y) {
    if (!screen.rowChanged[y]) continue;
    // Only the span of the row that differs from what the window shows is
    // converted and sent: most presents carry a few dozen pixels.
    const std::uint8_t* in = screen.pixels[y];
    std::uint8_t* shown = s.shown[y];
    int first = 0, last = visibleWidth - 1;
    while (first <= last && in[first] == shown[first]) ++first;
    if (first > last) continue;
    while (in[last] == shown[last]) --last;
    std::memcpy(shown + first, in + first, static_cast<std::size_t>(last - first + 1));

    auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + (top + y * scale) * surface->pitch) + left;
    if (scale == 1) {
      for (int x = first; x <= last; ++x) out[x] = s.colours[in[x]];
    } else {
      for (int x = first; x <= last; ++x) std::fill_n(out + x * scale, scale, s.colours[in[x]]);
      for (int r = 1; r < scale; ++r)
        std::memcpy(reinterpret_cast<Uint8*>(out + first * scale) + r * surface->pitch, out + first * scale,
                    static_cast<std::size_t>((last - first + 1) * scale) * 4);
    }
    const SDL_Rect band{left + first * scale, top + y * scale, (last - first + 1) * scale, scale};
    SDL_Rect* previous = bands > 0 ? &s.changedBands[bands - 1] : nullptr;
    if (previous != nullptr && previous->y + previous->h == band.y) {
      // Rows next to each other travel as one rectangle around both spans.
      const int x1 = std::min(previous->x, band.x);
      const int x2 = std::max(previous->x + previous->w, band.x + band.w);
      previous->x = x1;
      previous->w = x2 - x1;
      previous->h += scale;
    } else {
      s.changedBands[bands++] = band;
    }
  }
  std::fill(std::begin(screen.rowChanged), std::end(screen.rowChanged), false);
  screen.changed = false;
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (bands > 0) SDL_UpdateWindowSurfaceRects(s.window, s.changedBands, bands);
}

const SdlHost::Timings& SdlHost::timings() const { return state_->timings; }

// A present shows what the keys taken in before it drew once none of them waits any more.
static void noteTimings(WindowState& s, Uint64 started) {
  const Uint64 done = SDL_GetPerformanceCounter();
  SdlHost::Timings& t = s.timings;
  if (t.presents++ == 0) t.firstPresentTick = done;
  t.presentTicksTotal += done - started;
  t.presentTicksWorst = std::max<Uint64>(t.presentTicksWorst, done - started);
  if (s.keyArrival != 0 && keysWaiting() == 0) {
    const Uint64 latency = started - s.keyArrival;
    ++t.keyLatencySamples;
    t.keyLatencyTicksTotal += latency;
    t.keyLatencyTicksWorst = std::max<Uint64>(t.keyLatencyTicksWorst, latency);
    s.keyArrival = 0;
  }
}

void SdlHost::presentAll() {
  std::memset(state_->shown, 0xFF, sizeof state_->shown);
  std::fill(std::begin(screen.rowChanged), std::end(screen.rowChanged), true);
  screen.changed = true;
  present(*state_);
}

void SdlHost::service() {
  WindowState& s = *state_;
  // Even the clock costs more than a halted pass: look at it every few passes
  // only. The longest pass (a setup) is far below a refresh.
  if ((++s.passCount & (passesPerClockRead - 1)) != 0) return;
  const Uint64 now = SDL_GetPerformanceCounter();
  if (now >= s.nextPump) {
    s.nextPump = now + s.ticksPerPump;
    if (stopRequested) end(0);
    const int keysBefore = keysWaiting();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_QUIT: end(0);
        case SDL_TEXTINPUT: pushTextKeys(event.text.text); break;
        case SDL_KEYDOWN: pushKeyDown(event.key.keysym); break;
        case SDL_WINDOWEVENT:
          if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED)
            s.surfaceLost = true;
          break;
        default: break;
      }
    }
    if (keysWaiting() > keysBefore && s.keyArrival == 0) s.keyArrival = now;
  }
  // Time is cut into refresh slots, with at most one present in each, made as
  // early in its slot as something has changed: what a key draws is on the
  // screen within one refresh of its arrival.
  const Uint64 slot = now / s.ticksPerPresent;
  if ((screen.changed || s.surfaceLost) && slot != s.presentSlot) {
    s.presentSlot = slot;
    present(s);
    noteTimings(s, now);
  }
}

float SdlHost::secondsSinceMidnight() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm local{};
  const std::time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local);
  const double sinceMidnight = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + tv.tv_usec / 1e6;
  return wholeClockTicks(sinceMidnight);
}

void SdlHost::endHere(int status) {
  if (state_->sdlStarted) SDL_Quit();
  state_->sdlStarted = false;
  std::exit(status);
}

void SdlHost::failHere(const char* line) {
  if (state_->sdlStarted) SDL_Quit();
  state_->sdlStarted = false;
  std::fprintf(stderr, "%s\n", line);
  std::exit(1);
}

}  // namespace gravbox
