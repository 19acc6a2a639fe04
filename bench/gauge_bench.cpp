// The heading gauges: the fifteen dials of one draw pass alone, and the
// simulation step with gauges on beside the same step with them off. The
// gauges' floor, in turns with the steps, is in simd_bench.cpp.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "instruments/gauge.h"
#include "instruments/gauge_cache.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "hosts/headless/headless_host.h"
#include "state/program_state.h"
#include "simulation/step.h"

namespace gravbox {
namespace {

// All fifteen gauges, as one draw pass with gauges on redraws them.
void BM_DrawGauges(benchmark::State& state) {
  HeadlessHost h(43200.0F, {}, -1);
  h.start();  // the orbit arrangement: every needle has a direction
  for (auto _ : state) {
    for (int i = 0; i <= 14; ++i) drawGauge(i);
    benchmark::DoNotOptimize(screen);
  }
  state.SetItemsProcessed(state.iterations() * 15);
}
BENCHMARK(BM_DrawGauges);

// The orbits 2000 steps on, where the velocities point every way, as they do
// in most of a run (at the start every light body moves along +x).
void startRunningWorld(HeadlessHost& h) {
  h.start();
  for (int s = 0; s < 2000; ++s) simulationStep();
}

// The fifteen gauges of a draw pass when none has changed: each velocity
// found in its needle's sector.
void BM_RedrawUnchangedGauges(benchmark::State& state) {
  HeadlessHost h(43200.0F, {}, -1);
  startRunningWorld(h);
  redrawGauges(0, 14);
  for (auto _ : state) {
    redrawGauges(0, 14);
    benchmark::DoNotOptimize(screen);
  }
  state.SetItemsProcessed(state.iterations() * 15);
}
BENCHMARK(BM_RedrawUnchangedGauges);

// The fifteen gauges when every needle has turned by a pixel or so since the
// last pass, as about three of them have in a step of the orbits: each one
// found moved, its old needle wiped and the new one drawn.
void BM_RedrawMovedGauges(benchmark::State& state) {
  HeadlessHost h(43200.0F, {}, -1);
  startRunningWorld(h);
  constexpr int turns = 64;
  static float vx[turns][15], vy[turns][15];
  for (int t = 0; t < turns; ++t)
    for (int i = 0; i <= 14; ++i) {
      const double a = 0.15 * t + 0.4 * i;  // 1.2 pixels along the needle's end each turn
      vx[t][i] = static_cast<float>(std::cos(a));
      vy[t][i] = static_cast<float>(std::sin(a));
    }
  int t = 0;
  for (auto _ : state) {
    for (int i = 0; i <= 14; ++i) {
      bodies.vx[i] = vx[t][i];
      bodies.vy[i] = vy[t][i];
    }
    redrawGauges(0, 14);
    t = (t + 1) % turns;
    benchmark::DoNotOptimize(screen);
  }
  state.SetItemsProcessed(state.iterations() * 15);
}
BENCHMARK(BM_RedrawMovedGauges);

// Only the fifteen looks: what deciding to leave a gauge alone costs at least.
void BM_GaugeLooks(benchmark::State& state) {
  HeadlessHost h(43200.0F, {}, -1);
  startRunningWorld(h);
  for (auto _ : state)
    for (int i = 0; i <= 14; ++i) {
      GaugeLook look = gaugeLook(i);
      benchmark::DoNotOptimize(look);
    }
  state.SetItemsProcessed(state.iterations() * 15);
}
BENCHMARK(BM_GaugeLooks);

// Steps between two fresh start-ups, outside the timing, so that every run
// measures the orbit world and not whatever it has become.
constexpr int stepsPerStart = 4096;

void BM_StepWithGauges(benchmark::State& state) {
  HeadlessHost h(43200.0F, {}, -1);
  const float gauges = state.range(0) != 0 ? 1.0F : 0.0F;
  int steps = stepsPerStart;
  for (auto _ : state) {
    if (steps == stepsPerStart) {
      state.PauseTiming();
      h.start();
      showGauges = gauges;
      steps = 0;
      state.ResumeTiming();
    }
    simulationStep();
    ++steps;
  }
  benchmark::DoNotOptimize(bodies);
}
BENCHMARK(BM_StepWithGauges)->ArgName("gauges")->Arg(0)->Arg(1);

// The fifteen gauges alone over the passes of the orbits that the step with
// gauges on runs, from a fresh start-up every stepsPerStart passes: the
// velocities of each pass, recorded beforehand, put back before its redraw.
void BM_RedrawGaugesOverOrbitPasses(benchmark::State& state) {
  HeadlessHost h(43200.0F, {}, -1);
  static float vx[stepsPerStart][15], vy[stepsPerStart][15];
  h.start();
  for (int pass = 0; pass < stepsPerStart; ++pass) {
    for (int i = 0; i <= 14; ++i) {
      vx[pass][i] = bodies.vx[i];
      vy[pass][i] = bodies.vy[i];
    }
    simulationStep();
  }
  int pass = stepsPerStart;
  for (auto _ : state) {
    if (pass == stepsPerStart) {
      state.PauseTiming();
      h.start();
      pass = 0;
      state.ResumeTiming();
    }
    for (int i = 0; i <= 14; ++i) {
      bodies.vx[i] = vx[pass][i];
      bodies.vy[i] = vy[pass][i];
    }
    redrawGauges(0, 14);
    ++pass;
  }
  benchmark::DoNotOptimize(screen);
}
BENCHMARK(BM_RedrawGaugesOverOrbitPasses);

}  // namespace
}  // namespace gravbox
