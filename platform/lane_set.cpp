#include "platform/lane_set.h"

#include <initializer_list>

namespace gravbox {

namespace {

const char* const laneSetNames[] = {"plain", "sse2", "avx2", "avx512"};  // in the enum's order

bool processorRuns(LaneSet lanes) {
  switch (lanes) {
    case LaneSet::none: return true;
#if defined(__x86_64__)
    // SSE2 is part of x86-64 itself; AVX2 and AVX-512 only where the processor
    // and the system both have them (the check includes the system's saving
    // of the wider registers).
    case LaneSet::sse2: return true;
    case LaneSet::avx2: return __builtin_cpu_supports("avx2");
    case LaneSet::avx512: return __builtin_cpu_supports("avx512f");
#elif defined(__wasm_simd128__)
    // The web build: SIMD128 under the SSE2 lanes' intrinsics, which Emscripten
    // maps one to one onto the same IEEE operations.
    case LaneSet::sse2: return true;
#endif
    default: return false;
  }
}

LaneSet detectLanes() {
  for (const LaneSet lanes : {LaneSet::avx512, LaneSet::avx2, LaneSet::sse2})
    if (laneSetRunsHere(lanes)) return lanes;
  // Elsewhere the plain code does it all.
  return LaneSet::none;
}

}  // namespace

LaneSet lane_choice::choose() {
  inUse = detectLanes();
  chosen = true;
  return inUse;
}

bool laneSetRunsHere(LaneSet lanes) { return processorRuns(lanes); }

LaneSet bestLaneSet() { return detectLanes(); }

const char* laneSetName(LaneSet lanes) {
  const auto k = static_cast<unsigned>(lanes);
  return k < 4 ? laneSetNames[k] : "unknown";
}

void useLaneSet(LaneSet lanes) {
  lane_choice::inUse = lanes;
  lane_choice::chosen = true;
}

}  // namespace gravbox
