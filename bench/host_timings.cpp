// The window host measured in time rather than per pass: start-up to the first
// present, presents per second while running and while halted, and how soon a
// key's drawing reaches the screen. Needs a display (run it under Xvfb).
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/host.h"
#include "platform/platform_state.h"
#include "hosts/window/sdl_host.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "state/program_state.h"

namespace {

using gravbox::SdlHost;

double seconds(Uint64 ticks) { return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency()); }

// Runs passes for the given time; returns the passes run.
long long runFor(double duration) {
  const Uint64 end = SDL_GetPerformanceCounter() + static_cast<Uint64>(duration * static_cast<double>(SDL_GetPerformanceFrequency()));
  long long passes = 0;
  while (SDL_GetPerformanceCounter() < end) {
    for (int k = 0; k < 256; ++k) gravbox::runPass();
    passes += 256;
  }
  return passes;
}

void typeKey(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

void keyLatency(SdlHost& host, const char* state, int samples) {
  const auto before = host.timings();
  for (int k = 0; k < samples; ++k) {
    typeKey("c");  // colours on or off: redraws the COLORS button
    runFor(0.037);  // an interval that drifts against the refresh
  }
  const auto& after = host.timings();
  const auto n = after.keyLatencySamples - before.keyLatencySamples;
  const double mean = n ? seconds(after.keyLatencyTicksTotal - before.keyLatencyTicksTotal) / static_cast<double>(n) : 0;
  std::printf("key to present (%s): %llu keys, mean %.2f ms, worst %.2f ms; a present takes %.3f ms on average, %.3f ms at worst\n",
              state, n, mean * 1e3, seconds(after.keyLatencyTicksWorst) * 1e3,
              seconds(after.presentTicksTotal) * 1e3 / static_cast<double>(after.presents),
              seconds(after.presentTicksWorst) * 1e3);
}

}  // namespace

int main() {
  const auto started = std::chrono::steady_clock::now();
  static SdlHost window;
  gravbox::useHost(window);
  gravbox::startUp();
  while (window.timings().presents == 0) gravbox::runPass();
  const double startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::printf("main() to first present: %.1f ms\n", startMs);

  auto presentsDuring = [&](double duration, const char* state) {
    const auto before = window.timings().presents;
    const long long passes = runFor(duration);
    const auto n = window.timings().presents - before;
    std::printf("%s: %.1f presents per second, %.0f passes per second\n", state, static_cast<double>(n) / duration,
                static_cast<double>(passes) / duration);
  };
  presentsDuring(3.0, "running");
  keyLatency(window, "running", 40);
  gravbox::halted = 1.0F;  // as if "h" had been pressed, without drawing its button
  runFor(0.1);
  presentsDuring(3.0, "halted, no key");
  keyLatency(window, "halted", 40);
  window.end(0);
}
