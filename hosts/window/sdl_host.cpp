#include "hosts/window/sdl_host.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "hosts/window/display_choice.h"
#include "hosts/window/display_connection.h"
#include "hosts/window/sdl_keys.h"
#include "hosts/window/stop_signals.h"
#include "hosts/window/window_surface.h"
#include "platform/clock.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/keyboard.h"
#include "shell/main_loop.h"

namespace gravbox {

namespace {

// Events are taken in at most this often; presents at most once per refresh.
constexpr double eventPumpSeconds = 0.002;
constexpr int fallbackRefreshHz = 60;
constexpr unsigned passesPerClockRead = 16;
// The longest a halted program sleeps between two looks at the signal flag
// (SDL's wait does not return for a signal).
constexpr int longestWaitMs = 100;

}  // namespace

struct WindowState {
  SDL_Window* window = nullptr;
  WindowSurface picture;
  KeyTranslator keys;

  Uint64 ticksPerPresent = 0;
  Uint64 ticksPerPump = 0;
  Uint64 presentSlot = ~Uint64{0};
  Uint64 nextPump = 0;
  unsigned passCount = 0;
  Uint64 keyArrival = 0;  // when keys last came in that no present has shown yet
  SdlHost::Timings timings;
  bool sdlStarted = false;
  bool surfaceLost = false;
};

SdlHost::SdlHost() : state_(std::make_unique<WindowState>()) {}

// No SDL_Quit here: at exit the display may be gone, and SDL would wait on it forever.
SdlHost::~SdlHost() = default;

namespace {

// Libraries tried on the way (Wayland's, when its socket is missing) write
// complaints of their own; the program reports in one line of its own.
// The lost-display line still reaches the real stderr meanwhile.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) {
      reportLossOn(saved_);
      dup2(null, STDERR_FILENO);
    }
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    reportLossOn(STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

bool onX11() { return std::strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0; }

// SDL on the chosen display, its connection watched from the first word to it.
void startVideo(Host& host, WindowState& s, const DisplayChoice& display) {
  if (display.drivers != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, display.drivers);
  // SDL's start-up already talks to the X server: a server that ends then
  // must give the same line as one that ends later.
  if (namesXDisplay()) watchXConnection(displayOfDriver(display, "x11").c_str());
  int started = 0;
  {
    QuietStderr quiet;
    started = SDL_Init(SDL_INIT_VIDEO);
  }
  if (started != 0) failToOpen(host, "a window", display, whyNotStarted(display, SDL_GetError()));
  s.sdlStarted = true;
  if (onX11()) watchXConnection(displayOfDriver(display, "x11").c_str());
  if (startedInvisibly(display, SDL_GetCurrentVideoDriver()))
    failToOpen(host, "a window", display, "SDL found no desktop, only an invisible one");
  // X11's own framebuffer (shared memory) beats a renderer here; Wayland has
  // none in SDL and needs the renderer's.
  if (onX11()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  catchStopSignals();
}

// Created at the desktop's size: without a window manager a smaller window would stay small.
void createWindow(Host& host, WindowState& s, const DisplayChoice& display) {
  SDL_DisplayMode desktop{};
  int width = screenWidth, height = screenHeight;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
    width = std::max(desktop.w, screenWidth);
    height = std::max(desktop.h, screenHeight);
  }
  s.window = SDL_CreateWindow("gravbox", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_ALLOW_HIGHDPI);
  if (s.window == nullptr) failToOpen(host, "a full-screen window", display, SDL_GetError());
  watchDisplayConnection(displayOfDriver(display, SDL_GetCurrentVideoDriver()).c_str(), s.window);
  SDL_ShowCursor(SDL_DISABLE);  // there is no pointer input
  SDL_StartTextInput();
}

// The refresh slots of the presents and the period of the event pump, from the window's display.
void timeRefresh(WindowState& s) {
  int refreshHz = fallbackRefreshHz;
  SDL_DisplayMode mode{};
  if (SDL_GetWindowDisplayMode(s.window, &mode) == 0 && mode.refresh_rate > 0) refreshHz = mode.refresh_rate;
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  s.ticksPerPresent = frequency / static_cast<Uint64>(refreshHz);
  s.ticksPerPump = static_cast<Uint64>(static_cast<double>(frequency) * eventPumpSeconds);
}

}  // namespace

void SdlHost::openScreen() {
  WindowState& s = *state_;
  if (s.window == nullptr) {
    const DisplayChoice display = chooseDisplay(*this);
    startVideo(*this, s, display);
    createWindow(*this, s, display);
    timeRefresh(s);
  }
  s.surfaceLost = true;  // the next present shows all of it, afresh when it was open already
}

namespace {

void present(SdlHost& host, WindowState& s) {
  if (s.surfaceLost) {
    if (const char* failure = takeSurface(s.picture, s.window); failure != nullptr) host.fail(failure);
    s.surfaceLost = false;
  }
  presentChanges(s.picture, s.window);
}

// A present shows what the keys taken in before it drew once none of them waits any more.
void noteTimings(WindowState& s, Uint64 started) {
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
    t.lastKeyShownTick = started;
    s.keyArrival = 0;
  }
}

bool presentPending(const WindowState& s) { return screen.changed || s.surfaceLost; }

// Until an event comes, or the next refresh slot when a present waits for one;
// a while at most, since a signal does not end SDL's wait.
void waitForEvent(const WindowState& s, Uint64 now) {
  int waitMs = longestWaitMs;
  if (presentPending(s)) {
    const Uint64 untilSlot = (now / s.ticksPerPresent + 1) * s.ticksPerPresent - now;
    waitMs = std::min(waitMs, static_cast<int>(untilSlot * 1000 / SDL_GetPerformanceFrequency()) + 1);
  }
  SDL_WaitEventTimeout(nullptr, waitMs);
}

void takeEvents(Host& host, WindowState& s, Uint64 now) {
  if (stopRequested()) host.end(0);
  if (displayConnectionLost()) endOnLostDisplay();
  const int keysBefore = keysWaiting();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        if (displayConnectionLost()) endOnLostDisplay();
        host.end(0);
      case SDL_TEXTINPUT: s.keys.text(event.text.text); break;
      case SDL_KEYDOWN: s.keys.keyDown(event.key.keysym); break;
      case SDL_WINDOWEVENT:
        // Whatever covered the window, or a new size or decoration: repaint all of it.
        switch (event.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED: s.surfaceLost = true; break;
          default: break;
        }
        break;
      default: break;
    }
  }
  if (keysWaiting() > keysBefore && s.keyArrival == 0) s.keyArrival = now;
}

}  // namespace

const SdlHost::Timings& SdlHost::timings() const { return state_->timings; }

void SdlHost::presentAll() {
  forgetShown(state_->picture);
  present(*this, *state_);
}

void SdlHost::service() {
  WindowState& s = *state_;
  // Halted with no key to take, a pass has nothing to do until something happens.
  const bool idle = passChangesNothing();
  // Even the clock costs more than a halted pass: look at it every few passes
  // only. The longest pass (a setup) is far below a refresh.
  if (!idle && (++s.passCount & (passesPerClockRead - 1)) != 0) return;
  Uint64 now = SDL_GetPerformanceCounter();
  // Time is cut into refresh slots, with at most one present in each, made as
  // early in its slot as something has changed: what a key draws is on the
  // screen within one refresh of its arrival.
  const bool presentDue = presentPending(s) && now / s.ticksPerPresent != s.presentSlot;
  if (idle && !presentDue) {
    waitForEvent(s, now);
    now = SDL_GetPerformanceCounter();
  }
  if (idle || now >= s.nextPump) {
    s.nextPump = now + s.ticksPerPump;
    takeEvents(*this, s, now);
  }
  const Uint64 slot = now / s.ticksPerPresent;
  if (presentPending(s) && slot != s.presentSlot) {
    s.presentSlot = slot;
    present(*this, s);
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
