// A pass of the main loop, on the headless host and in the SDL window. With
// the same simulation in both, the difference is the window's own cost.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/headless_host.h"
#include "platform/sdl_host.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"
#include "shell/startup.h"
#include "shell/switches.h"

namespace gravbox {
namespace {

// Restarts the orbits every so many passes, outside the timing, so that every
// run measures the same kind of world.
constexpr int passesPerStart = 20000;

void passes(benchmark::State& state, bool halt, auto&& restart) {
  int sinceStart = passesPerStart;
  for (auto _ : state) {
    if (sinceStart == passesPerStart) {
      state.PauseTiming();
      restart();
      halted = halt ? 1.0F : 0.0F;
      sinceStart = 0;
      state.ResumeTiming();
    }
    runPass();
    ++sinceStart;
  }
}

void BM_PassHeadless(benchmark::State& state) {
  HeadlessHost h(43200.0F, {}, -1);
  passes(state, state.range(0) != 0, [&] { h.start(); });
}
BENCHMARK(BM_PassHeadless)->ArgName("halted")->Arg(0)->Arg(1);

// The window opens once and stays for every benchmark that needs it.
SdlHost* openWindow(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no DISPLAY: run under Xvfb");
    return nullptr;
  }
  static SdlHost window;
  resetProgramState();
  useHost(window);
  startUp();
  return &window;
}

void BM_PassSdlWindow(benchmark::State& state) {
  if (openWindow(state) == nullptr) return;
  passes(state, state.range(0) != 0, [&] { openWindow(state); });
}
BENCHMARK(BM_PassSdlWindow)->ArgName("halted")->Arg(0)->Arg(1);

// The whole framebuffer to the screen, at the scale the X screen gives.
void BM_PresentWholeScreen(benchmark::State& state) {
  SdlHost* window = openWindow(state);
  if (window == nullptr) return;
  for (auto _ : state) window->presentAll();
}
BENCHMARK(BM_PresentWholeScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gravbox
