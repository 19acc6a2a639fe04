// The window host measured in time rather than per pass: start-up to the first
// present, presents per second while running and while halted, the processor
// time a halted program takes, and how soon a key's drawing reaches the screen.
// Needs a display (run it under Xvfb).
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "hosts/window/sdl_host.h"
#include "platform/host.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "state/program_state.h"

namespace {

using gravbox::SdlHost;

double seconds(Uint64 ticks) { return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency()); }

double processorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

bool halted() { return gravbox::switches.halted == 1.0F; }

// Runs passes for the given time; returns the passes run. A halted pass may
// wait for an event, so the clock is then read after every pass.
long long runFor(double duration) {
  const Uint64 end = SDL_GetPerformanceCounter() + static_cast<Uint64>(duration * static_cast<double>(SDL_GetPerformanceFrequency()));
  long long passes = 0;
  while (SDL_GetPerformanceCounter() < end) {
    const int batch = halted() ? 1 : 256;
    for (int k = 0; k < batch; ++k) gravbox::runPass();
    passes += batch;
  }
  return passes;
}

void typeKey(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, text, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

void printLatency(const char* what, unsigned long long n, double meanSeconds, double worstSeconds) {
  std::printf("%s: %llu keys, mean %.2f ms, worst %.2f ms\n", what, n, meanSeconds * 1e3, worstSeconds * 1e3);
}

void keyLatency(SdlHost& host, int samples) {
  const auto before = host.timings();
  for (int k = 0; k < samples; ++k) {
    typeKey("c");  // colours on or off: redraws the COLORS button
    runFor(0.037);  // an interval that drifts against the refresh
  }
  const auto& after = host.timings();
  const auto n = after.keyLatencySamples - before.keyLatencySamples;
  const double total = seconds(after.keyLatencyTicksTotal - before.keyLatencyTicksTotal);
  printLatency("key arrival in the host to present (running)", n, n ? total / static_cast<double>(n) : 0,
               seconds(after.keyLatencyTicksWorst));
  std::printf("a present takes %.3f ms on average, %.3f ms at worst\n",
              seconds(after.presentTicksTotal) * 1e3 / static_cast<double>(after.presents),
              seconds(after.presentTicksWorst) * 1e3);
}

// Halted, the program waits in SDL for the next event: the key comes from
// another thread, as from outside, and has to wake that wait.
void keyLatencyWhileHalted(SdlHost& host, int samples) {
  double total = 0, worst = 0;
  int n = 0;
  for (int k = 0; k < samples; ++k) {
    const auto counted = host.timings().keyLatencySamples;
    std::atomic<Uint64> pushedAt{0};
    std::thread typist([&pushedAt, k] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20 + 7 * (k % 5)));  // the program is waiting by then
      pushedAt = SDL_GetPerformanceCounter();
      typeKey("c");
    });
    while (host.timings().keyLatencySamples == counted) gravbox::runPass();
    typist.join();
    const double latency = seconds(host.timings().lastKeyShownTick - pushedAt);
    total += latency;
    worst = latency > worst ? latency : worst;
    ++n;
  }
  printLatency("key sent to present (halted, waking the wait)", static_cast<unsigned long long>(n), total / n, worst);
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
    const double processorBefore = processorSeconds();
    const long long passes = runFor(duration);
    const double processor = processorSeconds() - processorBefore;
    const auto n = window.timings().presents - before;
    std::printf("%s: %.1f presents per second, %.0f passes per second, %.1f %% of a core\n", state,
                static_cast<double>(n) / duration, static_cast<double>(passes) / duration,
                100.0 * processor / duration);
  };
  presentsDuring(3.0, "running");
  keyLatency(window, 40);
  gravbox::switches.halted = 1.0F;  // as if "h" had been pressed, without drawing its button
  runFor(0.1);
  presentsDuring(3.0, "halted, no key");
  keyLatencyWhileHalted(window, 40);
  window.end(0);
}
