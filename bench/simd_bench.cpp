// The step at the machine's limit: the SIMD floor kernel beside the scalar
// one, the gravity pass in each lane set, and the figures held for them,
// measured in turns from the same start so that a drifting machine still
// gives fair ratios.
#include <benchmark/benchmark.h>

#include <chrono>

#include "hosts/headless/headless_host.h"
#include "simulation/gravity_simd.h"
#include "simulation/step.h"
#include "state/program_state.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gravbox {
namespace {

constexpr int n = 15;

// The bodies of the orbit arrangement, padded to 16 lanes.
struct FloorBodies {
  alignas(32) float x[16], y[16], vx[16], vy[16], mass[16];

  static FloorBodies ofOrbits() {
    HeadlessHost h(43200.0F, {}, -1);
    h.start();
    FloorBodies b{};
    for (int i = 0; i < n; ++i) {
      b.x[i] = bodies.x[i];
      b.y[i] = bodies.y[i];
      b.vx[i] = bodies.vx[i];
      b.vy[i] = bodies.vy[i];
      b.mass[i] = bodies.mass[i];
    }
    return b;
  }
};

#if defined(__x86_64__)
// The 210 pair evaluations of one step in two vectors of eight bodies:
// subtractions, products, sum, square root, the two divisions, the velocity
// update and friction, the body's own lane left as it was; no capture test,
// no drawing, nothing stored but the velocities.
__attribute__((target("avx2"))) void floorPassAvx2(FloorBodies& b) {
  __m256 xi[2], yi[2], vx[2], vy[2], self[2];
  for (int g = 0; g < 2; ++g) {
    xi[g] = _mm256_load_ps(b.x + 8 * g);
    yi[g] = _mm256_load_ps(b.y + 8 * g);
    vx[g] = _mm256_load_ps(b.vx + 8 * g);
    vy[g] = _mm256_load_ps(b.vy + 8 * g);
    self[g] = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(8 * g)),
                            _mm256_setr_ps(0.0F, 1.0F, 2.0F, 3.0F, 4.0F, 5.0F, 6.0F, 7.0F));
  }
  const __m256 divisor = _mm256_set1_ps(1e9F);
  const __m256 friction = _mm256_set1_ps(0.9999F);
  for (int j = 0; j < n; ++j) {
    const __m256 xj = _mm256_set1_ps(b.x[j]);
    const __m256 yj = _mm256_set1_ps(b.y[j]);
    const __m256 mj = _mm256_set1_ps(b.mass[j]);
    const __m256 partner = _mm256_set1_ps(static_cast<float>(j));
    for (int g = 0; g < 2; ++g) {
      const __m256 dx = _mm256_sub_ps(xj, xi[g]);
      const __m256 dy = _mm256_sub_ps(yj, yi[g]);
      const __m256 r = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)));
      const __m256 pull = _mm256_div_ps(_mm256_div_ps(mj, _mm256_mul_ps(r, r)), divisor);
      const __m256 nx = _mm256_mul_ps(friction, _mm256_add_ps(vx[g], _mm256_mul_ps(pull, dx)));
      const __m256 ny = _mm256_mul_ps(friction, _mm256_add_ps(vy[g], _mm256_mul_ps(pull, dy)));
      const __m256 isSelf = _mm256_cmp_ps(self[g], partner, _CMP_EQ_OQ);
      vx[g] = _mm256_blendv_ps(nx, vx[g], isSelf);
      vy[g] = _mm256_blendv_ps(ny, vy[g], isSelf);
    }
  }
  for (int g = 0; g < 2; ++g) {
    _mm256_store_ps(b.vx + 8 * g, vx[g]);
    _mm256_store_ps(b.vy + 8 * g, vy[g]);
  }
}
#endif

bool haveAvx2() { return bestLaneSet() == LaneSet::avx2; }

void BM_PairFloorSimd(benchmark::State& state) {
#if defined(__x86_64__)
  if (!haveAvx2()) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  FloorBodies b = FloorBodies::ofOrbits();
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.x);
    floorPassAvx2(b);
    benchmark::DoNotOptimize(b.vx);
  }
#else
  state.SkipWithError("no SIMD floor kernel for this processor");
#endif
}
BENCHMARK(BM_PairFloorSimd);

// The gravity pass with each lane set; none is the plain pass alone.
void BM_GravityPassLanes(benchmark::State& state) {
  const auto lanes = static_cast<LaneSet>(state.range(0));
  if (lanes == LaneSet::avx2 && !haveAvx2()) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  if (lanes != LaneSet::none && bestLaneSet() == LaneSet::none) {
    state.SkipWithError("no SIMD lanes on this processor");
    return;
  }
  HeadlessHost h(43200.0F, {}, -1);
  h.start();
  useLaneSet(lanes);
  for (auto _ : state) gravityPass();
  useLaneSet(bestLaneSet());
  benchmark::DoNotOptimize(bodies);
}
BENCHMARK(BM_GravityPassLanes)->ArgName("lanes")->Arg(0)->Arg(1)->Arg(2);

// The figures held, in turns: each round times 4096 steps from a fresh
// start-up with gauges off, the same with gauges on, and as many gravity
// passes (friction off as in the orbits, and on as in the floor kernel), draw
// passes and SIMD floor kernels.
void BM_StepFiguresInTurns(benchmark::State& state) {
#if defined(__x86_64__)
  if (!haveAvx2()) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  constexpr int rounds = 4096;
  using Clock = std::chrono::steady_clock;
  const auto timed = [](auto&& body) {
    const auto started = Clock::now();
    for (int k = 0; k < rounds; ++k) body();
    return std::chrono::duration<double, std::nano>(Clock::now() - started).count() / rounds;
  };
  HeadlessHost h(43200.0F, {}, -1);
  FloorBodies floorBodies = FloorBodies::ofOrbits();
  double off = 0, on = 0, gravity = 0, gravityFriction = 0, draw = 0, floor = 0;
  for (auto _ : state) {
    h.start();
    const double stepOff = timed(simulationStep);
    h.start();
    showGauges = 1.0F;
    const double stepOn = timed(simulationStep);
    h.start();
    const double gravityNs = timed(gravityPass);
    h.start();
    frictionOn = 1.0F;
    const double gravityFrictionNs = timed(gravityPass);
    h.start();
    simulationStep();  // previous positions inside the window: two dots per body
    const double drawNs = timed(drawPass);
    const double floorNs = timed([&] {
      benchmark::DoNotOptimize(floorBodies.x);
      floorPassAvx2(floorBodies);
      benchmark::DoNotOptimize(floorBodies.vx);
    });
    off += stepOff;
    on += stepOn;
    gravity += gravityNs;
    gravityFriction += gravityFrictionNs;
    draw += drawNs;
    floor += floorNs;
    state.SetIterationTime((stepOff + stepOn + gravityNs + gravityFrictionNs + drawNs + floorNs) * rounds * 1e-9);
  }
  const auto perRound = [&](double total) { return total / static_cast<double>(state.iterations()); };
  state.counters["floor_ns"] = perRound(floor);
  state.counters["gravity_ns"] = perRound(gravity);
  state.counters["draw_ns"] = perRound(draw);
  state.counters["step_ns"] = perRound(off);
  state.counters["gauges_ns"] = perRound(on);
  state.counters["gravity_friction_ns"] = perRound(gravityFriction);
  state.counters["gravity/floor"] = gravity / floor;
  state.counters["gravity_friction/floor"] = gravityFriction / floor;
  state.counters["step/(floor+draw)"] = off / (floor + draw);
  state.counters["gauges/step"] = on / off;
#else
  state.SkipWithError("no SIMD floor kernel for this processor");
#endif
}
BENCHMARK(BM_StepFiguresInTurns)->UseManualTime()->Iterations(30);

}  // namespace
}  // namespace gravbox
