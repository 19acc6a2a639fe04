#include "simulation/gravity_simd.h"

namespace gravbox {

namespace {

LaneSet detectLanes() {
#if defined(__x86_64__)
  // SSE2 is part of x86-64 itself; AVX2 only where the processor and the
  // system both have it.
  return __builtin_cpu_supports("avx2") ? LaneSet::avx2 : LaneSet::sse2;
#elif defined(__wasm_simd128__)
  // The web build: SIMD128 under the SSE2 lanes' intrinsics, which Emscripten
  // maps one to one onto the same IEEE operations.
  return LaneSet::sse2;
#else
  // Elsewhere the plain pass does it all.
  return LaneSet::none;
#endif
}

LaneSet& lanesInUse() {
  static LaneSet lanes = detectLanes();
  return lanes;
}

}  // namespace

LaneSet bestLaneSet() { return detectLanes(); }

void useLaneSet(LaneSet lanes) { lanesInUse() = lanes; }

LaneSet laneSetInUse() { return lanesInUse(); }

// Off x86-64 no lanes take the parameters.
int settleInLanes([[maybe_unused]] int last, [[maybe_unused]] bool friction) {
  switch (lanesInUse()) {
#if defined(__x86_64__)
    case LaneSet::avx2: return settleInAvx2Lanes(last, friction);
#endif
#if defined(__x86_64__) || defined(__wasm_simd128__)
    case LaneSet::sse2: return settleInSse2Lanes(last, friction);
#endif
    default: return 0;
  }
}

}  // namespace gravbox
