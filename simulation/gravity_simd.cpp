/*
 * Sends the gravity pass to the kernel for the lane set in use and hands back the body where the
 * plain pass must start.
 */
#include "simulation/gravity_simd.h"

namespace gravbox {

// Off x86-64 no lanes take the parameters.
int settleInLanes([[maybe_unused]] int last, [[maybe_unused]] bool friction) {
  switch (laneSetInUse()) {
#if defined(__x86_64__)
    case LaneSet::avx512: return settleInAvx512Lanes(last, friction);
    case LaneSet::avx2: return settleInAvx2Lanes(last, friction);
#endif
#if defined(__x86_64__) || defined(__wasm_simd128__)
    case LaneSet::sse2: return settleInSse2Lanes(last, friction);
#endif
    // With 0, gravityPass runs its scalar loop from body 0, so no body is skipped.
    default: return 0;
  }
}

}  // namespace gravbox
