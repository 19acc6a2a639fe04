// The simulation step on the orbit arrangement, beside a floor kernel that
// makes the same 210 pair evaluations with nothing else around them.
#include <benchmark/benchmark.h>

#include <cmath>

#include "orbit_start.h"
#include "state/program_state.h"
#include "simulation/step.h"

namespace gravbox {
namespace {

using bench::prepareOrbits;

// Steps between two fresh orbit setups: long enough to leave the first steps'
// transient behind, short enough that the arrangement stays the orbit one.
constexpr int stepsPerSetup = 4096;

void BM_SimulationStep(benchmark::State& state) {
  prepareOrbits();
  int steps = 0;
  for (auto _ : state) {
    if (++steps == stepsPerSetup) {
      state.PauseTiming();
      prepareOrbits();
      steps = 0;
      state.ResumeTiming();
    }
    simulationStep();
  }
  benchmark::DoNotOptimize(bodies);
}
BENCHMARK(BM_SimulationStep);

// The step's passes one by one, to see where a step's time goes. Without the
// move pass the bodies stand still, as they do in the floor kernel.
void BM_DrawPass(benchmark::State& state) {
  prepareOrbits();
  simulationStep();  // previous positions inside the window: two dots per body
  for (auto _ : state) drawPass();
  benchmark::DoNotOptimize(bodies);
}
BENCHMARK(BM_DrawPass);

void BM_GravityPass(benchmark::State& state) {
  prepareOrbits();
  for (auto _ : state) gravityPass();
  benchmark::DoNotOptimize(bodies);
}
BENCHMARK(BM_GravityPass);

// Every ordered pair once: square root, the two divisions of the pull, the
// velocity update. No drawing, no capture test, no friction, no move.
void BM_PairFloor(benchmark::State& state) {
  prepareOrbits();
  constexpr int n = 15;
  float x[n], y[n], vx[n], vy[n], mass[n];
  for (int i = 0; i < n; ++i) {
    x[i] = bodies.x[i];
    y[i] = bodies.y[i];
    vx[i] = bodies.vx[i];
    vy[i] = bodies.vy[i];
    mass[i] = bodies.mass[i];
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(mass);
    for (int i = 0; i < n; ++i) {
      float ax = vx[i];
      float ay = vy[i];
      for (int j = 0; j < n; ++j) {
        if (j == i) continue;
        const float dx = x[j] - x[i];
        const float dy = y[j] - y[i];
        const float r = std::sqrt(dx * dx + dy * dy);
        const float pull = (mass[j] / (r * r)) / 1e9F;
        ax = ax + pull * dx;
        ay = ay + pull * dy;
      }
      vx[i] = ax;
      vy[i] = ay;
    }
    benchmark::DoNotOptimize(vx);
    benchmark::DoNotOptimize(vy);
  }
}
BENCHMARK(BM_PairFloor);

}  // namespace
}  // namespace gravbox
