// A pass of the main loop, on the headless host and in the SDL window. With
// the same simulation in both, the difference is the window's own cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "hosts/headless/headless_host.h"
#include "platform/platform_state.h"
#include "hosts/window/sdl_host.h"
#include "shell/main_loop.h"
#include "state/program_state.h"
#include "shell/startup.h"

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
  passes(state, state.range(0) != 0, [&] {
    // The restart repaints the whole window: start-up's cost, not a pass's.
    openWindow(state)->presentAll();
  });
}
// Running only: a halted pass in the window waits for the next event (the
// host timings measure that as processor time while halted).
BENCHMARK(BM_PassSdlWindow)->ArgName("halted")->Arg(0);

// The two hosts in turns, over the same 20000 passes from the same start, so
// that a machine whose speed drifts (a shared one) still gives a fair ratio.
void BM_PassWindowOverHeadless(benchmark::State& state) {
  SdlHost* window = openWindow(state);
  if (window == nullptr) return;
  HeadlessHost headless(43200.0F, {}, -1);
  using Clock = std::chrono::steady_clock;
  auto timePasses = [] {
    const auto started = Clock::now();
    for (int k = 0; k < passesPerStart; ++k) runPass();
    return std::chrono::duration<double, std::nano>(Clock::now() - started).count();
  };
  double headlessNs = 0, windowNs = 0;
  for (auto _ : state) {
    headless.start();
    const double h = timePasses();
    openWindow(state)->presentAll();
    const double w = timePasses();
    headlessNs += h;
    windowNs += w;
    state.SetIterationTime((h + w) * 1e-9);
  }
  const double blocks = static_cast<double>(state.iterations()) * passesPerStart;
  state.counters["headless_ns"] = headlessNs / blocks;
  state.counters["window_ns"] = windowNs / blocks;
  state.counters["ratio"] = windowNs / headlessNs;
}
BENCHMARK(BM_PassWindowOverHeadless)->UseManualTime()->Iterations(50);

// The whole framebuffer to the screen, at the scale the X screen gives.
void BM_PresentWholeScreen(benchmark::State& state) {
  SdlHost* window = openWindow(state);
  if (window == nullptr) return;
  for (auto _ : state) window->presentAll();
}
BENCHMARK(BM_PresentWholeScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gravbox
