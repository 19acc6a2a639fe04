// The lanes in SSE2, which every x86-64 processor has: four bodies a vector.
// The web build compiles them to WebAssembly's SIMD128.
#if defined(__x86_64__) || defined(__wasm_simd128__)

#include <emmintrin.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "simulation/gravity_simd.h"
#include "simulation/gravity_simd_kernel.h"

namespace gravbox {

namespace {

struct Sse2 {
  using V = __m128;
  static constexpr int width = 4;
#if defined(__wasm_simd128__)
  // V8 takes no operand from memory: sixteen bodies' lanes spill more there
  // than natively, and eight run the pass faster.
  static constexpr int blockBodies = 8;
#else
  static constexpr int blockBodies = 16;
#endif
  static V load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, V v) { _mm_storeu_ps(p, v); }
  static V zero() { return _mm_setzero_ps(); }
  static V broadcast(float v) { return _mm_set1_ps(v); }
  static V laneNumbers(int first) {
    const auto f = static_cast<float>(first);
    return _mm_setr_ps(f, f + 1.0F, f + 2.0F, f + 3.0F);
  }
  static V add(V a, V b) { return _mm_add_ps(a, b); }
  static V sub(V a, V b) { return _mm_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm_mul_ps(a, b); }
  static V div(V a, V b) { return _mm_div_ps(a, b); }
  static V sqrt(V a) { return _mm_sqrt_ps(a); }
  static V greater(V a, V b) { return _mm_cmpgt_ps(a, b); }
  static V equal(V a, V b) { return _mm_cmpeq_ps(a, b); }
  static V bitAnd(V a, V b) { return _mm_and_ps(a, b); }
  static V bitOr(V a, V b) { return _mm_or_ps(a, b); }
  static V bitAndNot(V notThis, V b) { return _mm_andnot_ps(notThis, b); }
  // a where a > b, else b: b where either is not a number. SIMD128's own
  // instruction for it, where the intrinsic would take a compare and a select.
#if defined(__wasm_simd128__)
  static V larger(V a, V b) { return wasm_f32x4_pmax(b, a); }
#else
  static V larger(V a, V b) { return _mm_max_ps(a, b); }
#endif
  static V select(V mask, V a, V b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
  static unsigned signBits(V mask) { return static_cast<unsigned>(_mm_movemask_ps(mask)); }
};

}  // namespace

// Returns the first captured body, else last + 1; the plain pass starts there.
int settleInSse2Lanes(int last, bool friction) { return lanes::settle<Sse2>(last, friction); }

}  // namespace gravbox

#endif
