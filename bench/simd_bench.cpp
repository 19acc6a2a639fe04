// The step at the machine's limit: a floor kernel for each pass that does
// its essential arithmetic and memory writes and nothing else, beside the
// pass itself, and the figures held for them, measured in turns from the
// same start so that a drifting machine still gives fair ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "draw_floor.h"
#include "gauge_floor.h"
#include "hosts/headless/headless_host.h"
#include "platform/framebuffer.h"
#include "simulation/gravity_simd.h"
#include "simulation/step.h"
#include "state/program_state.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gravbox {
namespace {

using bench::DotCycle;
using bench::drawFloor;
using bench::vectorDrawFloor;
using bench::floorPixels;

constexpr int n = 15;

// The bodies as they stand, padded to 16 lanes: the floors' input, never
// written, so that every call computes from the same values (velocities
// that a kernel fed back to itself would decay, with friction, into
// subnormals, which cost the arithmetic twice its time).
struct FloorBodies {
  alignas(64) float x[16], y[16], vx[16], vy[16], mass[16], prevX[16], prevY[16];
  int trailColour, colourStep;  // colour = 15 - colourStep * i

  static FloorBodies ofBodies() {
    FloorBodies b{};
    for (int i = 0; i < n; ++i) {
      b.x[i] = bodies.x[i];
      b.y[i] = bodies.y[i];
      b.vx[i] = bodies.vx[i];
      b.vy[i] = bodies.vy[i];
      b.mass[i] = bodies.mass[i];
      b.prevX[i] = bodies.prevX[i];
      b.prevY[i] = bodies.prevY[i];
    }
    b.trailColour = static_cast<int>(showTrails);
    b.colourStep = static_cast<int>(colorBodies);
    return b;
  }
  static FloorBodies ofOrbits() {
    HeadlessHost h(43200.0F, {}, -1);
    h.start();
    return ofBodies();
  }
};

// What the gravity floor writes: the velocities and the lanes captured.
struct FloorVelocities {
  alignas(64) float vx[16], vy[16];
  unsigned captured;
};

#if defined(__x86_64__)
// The 210 pair evaluations of one step in two vectors of eight bodies i, each
// partner j broadcast: subtractions, products, sum, square root, r², the two
// divisions, the velocity update, friction after every pair when on, the
// capture compare, the body's own lane left as it was. No capture hand-over,
// no test for bodies at one point, nothing stored but the velocities and the
// capture mask.
template <bool friction>
[[gnu::noinline]] __attribute__((target("avx2"))) void gravityFloorAvx2(const FloorBodies& b,
                                                                        FloorVelocities& out) {
  __m256 xi[2], yi[2], vx[2], vy[2], self[2], captured[2];
  for (int g = 0; g < 2; ++g) {
    xi[g] = _mm256_load_ps(b.x + 8 * g);
    yi[g] = _mm256_load_ps(b.y + 8 * g);
    vx[g] = _mm256_load_ps(b.vx + 8 * g);
    vy[g] = _mm256_load_ps(b.vy + 8 * g);
    self[g] = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(8 * g)),
                            _mm256_setr_ps(0.0F, 1.0F, 2.0F, 3.0F, 4.0F, 5.0F, 6.0F, 7.0F));
    captured[g] = _mm256_setzero_ps();
  }
  const __m256 divisor = _mm256_set1_ps(1e9F);
  const __m256 threshold = _mm256_set1_ps(1.0F);
  const __m256 factor = _mm256_set1_ps(0.9999F);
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
      const __m256 isSelf = _mm256_cmp_ps(self[g], partner, _CMP_EQ_OQ);
      captured[g] = _mm256_or_ps(captured[g], _mm256_andnot_ps(isSelf, _mm256_cmp_ps(pull, threshold, _CMP_GT_OS)));
      __m256 nx = _mm256_add_ps(vx[g], _mm256_mul_ps(pull, dx));
      __m256 ny = _mm256_add_ps(vy[g], _mm256_mul_ps(pull, dy));
      if constexpr (friction) {
        nx = _mm256_mul_ps(factor, nx);
        ny = _mm256_mul_ps(factor, ny);
      }
      vx[g] = _mm256_blendv_ps(nx, vx[g], isSelf);
      vy[g] = _mm256_blendv_ps(ny, vy[g], isSelf);
    }
  }
  for (int g = 0; g < 2; ++g) {
    _mm256_store_ps(out.vx + 8 * g, vx[g]);
    _mm256_store_ps(out.vy + 8 * g, vy[g]);
  }
  out.captured = static_cast<unsigned>(_mm256_movemask_ps(captured[0])) |
                 static_cast<unsigned>(_mm256_movemask_ps(captured[1])) << 8U;
}

// The same float work in one vector of sixteen bodies, the comparisons in
// mask registers: body j's own lane is left as it was by a masked add and
// multiply, and the sixteenth lane, no body, is computed and thrown away.
template <bool friction>
[[gnu::noinline]] __attribute__((target("avx512f"))) void gravityFloorAvx512(const FloorBodies& b,
                                                                            FloorVelocities& out) {
  const __m512 xi = _mm512_load_ps(b.x);
  const __m512 yi = _mm512_load_ps(b.y);
  __m512 vx = _mm512_load_ps(b.vx);
  __m512 vy = _mm512_load_ps(b.vy);
  __mmask16 captured = 0;
  const __m512 divisor = _mm512_set1_ps(1e9F);
  const __m512 threshold = _mm512_set1_ps(1.0F);
  const __m512 factor = _mm512_set1_ps(0.9999F);
  for (int j = 0; j < n; ++j) {
    const auto pulled = static_cast<__mmask16>(~(1U << static_cast<unsigned>(j)));
    const __m512 dx = _mm512_sub_ps(_mm512_set1_ps(b.x[j]), xi);
    const __m512 dy = _mm512_sub_ps(_mm512_set1_ps(b.y[j]), yi);
    // Masked with every lane written: the same instruction, without g++ 12's
    // warning of the unmasked form's undefined source.
    const __m512 r = _mm512_mask_sqrt_ps(dx, 0xFFFF, _mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy)));
    const __m512 pull = _mm512_div_ps(_mm512_div_ps(_mm512_set1_ps(b.mass[j]), _mm512_mul_ps(r, r)), divisor);
    captured = static_cast<__mmask16>(captured | _mm512_mask_cmp_ps_mask(pulled, pull, threshold, _CMP_GT_OS));
    vx = _mm512_mask_add_ps(vx, pulled, vx, _mm512_mul_ps(pull, dx));
    vy = _mm512_mask_add_ps(vy, pulled, vy, _mm512_mul_ps(pull, dy));
    if constexpr (friction) {
      vx = _mm512_mask_mul_ps(vx, pulled, factor, vx);
      vy = _mm512_mask_mul_ps(vy, pulled, factor, vy);
    }
  }
  _mm512_store_ps(out.vx, vx);
  _mm512_store_ps(out.vy, vy);
  out.captured = captured;
}

#endif

bool haveAvx2() { return laneSetRunsHere(LaneSet::avx2); }
bool haveAvx512() { return laneSetRunsHere(LaneSet::avx512); }

#if defined(__x86_64__)
// A gravity floor alone, friction on, from the orbits' start.
template <void (*floor)(const FloorBodies&, FloorVelocities&)>
void timeFloorAlone(benchmark::State& state, bool runsHere, const char* missing) {
  if (!runsHere) {
    state.SkipWithError(missing);
    return;
  }
  const FloorBodies b = FloorBodies::ofOrbits();
  FloorVelocities out{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(&b);
    floor(b, out);
    benchmark::DoNotOptimize(&out);
  }
}
#endif

void BM_PairFloorSimd(benchmark::State& state) {
#if defined(__x86_64__)
  timeFloorAlone<gravityFloorAvx2<true>>(state, haveAvx2(), "no AVX2 on this processor");
#else
  state.SkipWithError("no SIMD floor kernel for this processor");
#endif
}
BENCHMARK(BM_PairFloorSimd);

void BM_PairFloor16Lanes(benchmark::State& state) {
#if defined(__x86_64__)
  timeFloorAlone<gravityFloorAvx512<true>>(state, haveAvx512(), "no AVX-512 on this processor");
#else
  state.SkipWithError("no SIMD floor kernel for this processor");
#endif
}
BENCHMARK(BM_PairFloor16Lanes);

void BM_DrawFloor(benchmark::State& state) {
#if defined(__x86_64__)
  HeadlessHost h(43200.0F, {}, -1);
  h.start();
  simulationStep();  // previous positions inside the window: two dots per body
  for (auto _ : state) {
    benchmark::DoNotOptimize(&bodies);
    drawFloor();
    benchmark::DoNotOptimize(floorPixels);
    benchmark::ClobberMemory();
  }
#else
  state.SkipWithError("no draw floor kernel for this processor");
#endif
}
BENCHMARK(BM_DrawFloor);

// The gravity pass with each lane set; none is the plain pass alone.
void BM_GravityPassLanes(benchmark::State& state) {
  const auto lanes = static_cast<LaneSet>(state.range(0));
  if (!laneSetRunsHere(lanes)) {
    state.SkipWithError("this processor lacks the instructions of these lanes");
    return;
  }
  HeadlessHost h(43200.0F, {}, -1);
  h.start();
  useLaneSet(lanes);
  for (auto _ : state) gravityPass();
  useLaneSet(bestLaneSet());
  benchmark::DoNotOptimize(bodies);
}
BENCHMARK(BM_GravityPassLanes)->ArgName("lanes")->Arg(0)->Arg(1)->Arg(2)->Arg(3);

// The figures held, in turns: each round times 4096 of each from a fresh
// start-up: steps with gauges off and with gauges on; gravity passes and
// their floors, friction off (as in the orbits) and on; draw passes over the
// dot cycle, the draw floor and the vector draw floor over the same cycle,
// and the placing of the dots alone; move passes; the gauge floor over the
// passes of the step with gauges on.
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
    for (int k = 0; k < rounds; ++k) body(k);
    return std::chrono::duration<double, std::nano>(Clock::now() - started).count() / rounds;
  };
  HeadlessHost h(43200.0F, {}, -1);
  const FloorBodies floorBodies = FloorBodies::ofOrbits();
  h.start();
  const DotCycle cycle = DotCycle::fromHere();
  FloorVelocities floorOut{};
  static_assert(bench::GaugeFloor::passes == rounds, "the gauge floor's passes are the timed steps'");
  bench::GaugeFloor gaugeFloor(h);  // a run of its own, before the rounds
  enum { stepOff, stepOn, gravity, gravityFriction, gravityFloor, gravityFrictionFloor, placeAndDraw, place,
         placeAndFloor, placeAndVectorFloor, move, gaugeFloorPass, stepOffAndGaugeFloor, figures };
  double total[figures] = {};
  // The 16-lane floors, friction off and on, where the processor has AVX-512.
  const bool with16 = haveAvx512();
  double total16[2] = {};
  for (auto _ : state) {
    double t[figures];
    h.start();
    t[stepOff] = timed([](int) { simulationStep(); });
    h.start();
    // The gauge floor after each step with gauges off: what the floor costs
    // where the redraw runs, sharing the caches with the rest of the step.
    t[stepOffAndGaugeFloor] = timed([&](int k) {
      simulationStep();
      gaugeFloor.runPass(k);
      benchmark::DoNotOptimize(bench::gaugeFloorPixels);
    });
    h.start();
    showGauges = 1.0F;
    t[stepOn] = timed([](int) { simulationStep(); });
    h.start();
    t[gravity] = timed([](int) { gravityPass(); });
    t[gravityFloor] = timed([&](int) {
      benchmark::DoNotOptimize(&floorBodies);
      gravityFloorAvx2<false>(floorBodies, floorOut);
      benchmark::DoNotOptimize(&floorOut);
    });
    h.start();
    frictionOn = 1.0F;
    t[gravityFriction] = timed([](int) { gravityPass(); });
    t[gravityFrictionFloor] = timed([&](int) {
      benchmark::DoNotOptimize(&floorBodies);
      gravityFloorAvx2<true>(floorBodies, floorOut);
      benchmark::DoNotOptimize(&floorOut);
    });
    if (with16) {
      total16[0] += timed([&](int) {
        benchmark::DoNotOptimize(&floorBodies);
        gravityFloorAvx512<false>(floorBodies, floorOut);
        benchmark::DoNotOptimize(&floorOut);
      });
      total16[1] += timed([&](int) {
        benchmark::DoNotOptimize(&floorBodies);
        gravityFloorAvx512<true>(floorBodies, floorOut);
        benchmark::DoNotOptimize(&floorOut);
      });
    }
    h.start();
    t[placeAndDraw] = timed([&](int k) {
      cycle.place(k % 3);
      drawPass();
    });
    t[place] = timed([&](int k) {
      cycle.place(k % 3);
      benchmark::ClobberMemory();
    });
    t[placeAndFloor] = timed([&](int k) {
      cycle.place(k % 3);
      drawFloor();
      benchmark::DoNotOptimize(floorPixels);
      benchmark::ClobberMemory();
    });
    t[placeAndVectorFloor] = timed([&](int k) {
      cycle.place(k % 3);
      vectorDrawFloor();
      benchmark::DoNotOptimize(floorPixels);
      benchmark::ClobberMemory();
    });
    h.start();
    t[move] = timed([](int) { movePass(); });
    t[gaugeFloorPass] = timed([&](int k) {
      gaugeFloor.runPass(k);
      benchmark::DoNotOptimize(bench::gaugeFloorPixels);
    });
    double sum = 0;
    for (int f = 0; f < figures; ++f) {
      total[f] += t[f];
      sum += t[f];
    }
    state.SetIterationTime(sum * rounds * 1e-9);
  }
  const auto mean = [&](int f) { return total[f] / static_cast<double>(state.iterations()); };
  // The placing of the dots is taken off both.
  const double draw = mean(placeAndDraw) - mean(place);
  const double drawFloorNs = mean(placeAndFloor) - mean(place);
  const double vectorFloorNs = mean(placeAndVectorFloor) - mean(place);
  const double floors = mean(gravityFloor) + drawFloorNs + mean(move);
  const double vectorFloors = mean(gravityFloor) + vectorFloorNs + mean(move);
  // Each figure as a counter, named for what it measures, and the ratios
  // held; the table goes to standard error, so that standard output holds
  // only the suite's own report (valid JSON with --benchmark_format=json).
  state.counters["step_gauges_off_ns"] = mean(stepOff);
  state.counters["step_gauges_on_ns"] = mean(stepOn);
  state.counters["gauges_own_ns"] = mean(stepOn) - mean(stepOff);
  state.counters["gauge_floor_ns"] = mean(gaugeFloorPass);
  state.counters["gauge_floor_in_step_ns"] = mean(stepOffAndGaugeFloor) - mean(stepOff);
  state.counters["gauge_pixels_per_pass"] = gaugeFloor.changesPerPass();
  benchmark::DoNotOptimize(gaugeFloor.outcome());
  state.counters["gravity_ns"] = mean(gravity);
  state.counters["gravity_floor_ns"] = mean(gravityFloor);
  state.counters["gravity_friction_ns"] = mean(gravityFriction);
  state.counters["gravity_friction_floor_ns"] = mean(gravityFrictionFloor);
  state.counters["draw_ns"] = draw;
  state.counters["draw_floor_ns"] = drawFloorNs;
  state.counters["draw_vector_floor_ns"] = vectorFloorNs;
  state.counters["move_ns"] = mean(move);
  const struct {
    const char* name;
    const char* counter;
    double value;
    const char* target;
  } held[] = {
      {"gravity pass / SIMD floor (friction off, as in the orbits)", "gravity_ratio", mean(gravity) / mean(gravityFloor),
       "<= 1.5"},
      {"gravity pass / SIMD floor (friction on)", "gravity_friction_ratio",
       mean(gravityFriction) / mean(gravityFrictionFloor), "<= 1.5"},
      {"draw pass / draw floor", "draw_ratio", draw / drawFloorNs, "<= 1.5"},
      {"draw pass / vector draw floor", "draw_vector_ratio", draw / vectorFloorNs, "<= 1.5"},
      {"step, gauges off / (SIMD floor + draw floor + move)", "step_ratio", mean(stepOff) / floors, "<= 1.5"},
      {"step, gauges off / (SIMD floor + vector draw floor + move)", "step_vector_ratio", mean(stepOff) / vectorFloors,
       "<= 1.5"},
      {"step, gauges on / gauges off", "gauges_ratio", mean(stepOn) / mean(stepOff), "<= 2"},
      {"gauges' own (on - off) / gauge floor", "gauges_floor_ratio",
       (mean(stepOn) - mean(stepOff)) / mean(gaugeFloorPass), "<= 2"},
  };
  for (const auto& f : held) state.counters[f.counter] = f.value;
  const double floor16 = total16[0] / static_cast<double>(state.iterations());
  const double frictionFloor16 = total16[1] / static_cast<double>(state.iterations());
  if (with16) {
    state.counters["gravity_floor_16_ns"] = floor16;
    state.counters["gravity_friction_floor_16_ns"] = frictionFloor16;
    state.counters["gravity_ratio_16"] = mean(gravity) / floor16;
    state.counters["gravity_friction_ratio_16"] = mean(gravityFriction) / frictionFloor16;
    // The step against the widest floors here: 16-lane gravity, vector draw, move.
    state.counters["step_widest_ratio"] = mean(stepOff) / (floor16 + vectorFloorNs + mean(move));
  }
  std::fflush(stdout);  // the lines before the table, in order on a terminal
  std::fprintf(stderr,
               "Figures held, %lld rounds in turns of %d each (ns: step %.1f, with gauges %.1f, the gauges' own %.1f, "
               "gravity %.1f / floor %.1f, draw %.1f / floor %.1f / vector floor %.1f, move %.1f, gauge floor %.1f):\n",
               static_cast<long long>(state.iterations()), rounds, mean(stepOff), mean(stepOn),
               mean(stepOn) - mean(stepOff), mean(gravity), mean(gravityFloor), draw, drawFloorNs, vectorFloorNs,
               mean(move), mean(gaugeFloorPass));
  for (const auto& f : held) std::fprintf(stderr, "  %-60s %5.2f   target %s\n", f.name, f.value, f.target);
  if (with16) {
    std::fprintf(stderr, "  %-60s %5.2f   target <= 1.2 (floor %.1f ns)\n", "gravity pass / 16-lane floor (friction off)",
                 mean(gravity) / floor16, floor16);
    std::fprintf(stderr, "  %-60s %5.2f   target <= 1.2 (floor %.1f ns)\n", "gravity pass / 16-lane floor (friction on)",
                 mean(gravityFriction) / frictionFloor16, frictionFloor16);
    std::fprintf(stderr, "  %-60s %5.2f   target <= 1.5\n", "step, gauges off / (16-lane floor + vector draw floor + move)",
                 mean(stepOff) / (floor16 + vectorFloorNs + mean(move)));
  } else {
    std::fprintf(stderr, "  gravity pass / 16-lane floor: not measured, no AVX-512 on this processor\n");
  }
#else
  state.SkipWithError("no SIMD floor kernel for this processor");
#endif
}
BENCHMARK(BM_StepFiguresInTurns)->UseManualTime()->Iterations(30);

}  // namespace
}  // namespace gravbox
