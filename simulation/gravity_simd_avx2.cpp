// The lanes in AVX2, eight bodies a vector; this file alone is compiled for
// AVX2, and runs only where the processor has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include "simulation/gravity_simd.h"
#include "simulation/gravity_simd_kernel.h"

namespace gravbox {

namespace {

struct Avx2 {
  using V = __m256;
  static constexpr int width = 8;
  static constexpr int blockBodies = 16;
  static V load(const float* p) { return _mm256_loadu_ps(p); }
  static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
  static V zero() { return _mm256_setzero_ps(); }
  static V broadcast(float v) { return _mm256_set1_ps(v); }
  static V laneNumbers(int first) {
    const auto f = static_cast<float>(first);
    return _mm256_add_ps(_mm256_set1_ps(f), _mm256_setr_ps(0.0F, 1.0F, 2.0F, 3.0F, 4.0F, 5.0F, 6.0F, 7.0F));
  }
  static V add(V a, V b) { return _mm256_add_ps(a, b); }
  static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
  static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
  static V div(V a, V b) { return _mm256_div_ps(a, b); }
  static V sqrt(V a) { return _mm256_sqrt_ps(a); }
  // The predicates of C++'s > and ==.
  static V greater(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
  static V equal(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
  static V bitAnd(V a, V b) { return _mm256_and_ps(a, b); }
  static V bitOr(V a, V b) { return _mm256_or_ps(a, b); }
  static V bitAndNot(V notThis, V b) { return _mm256_andnot_ps(notThis, b); }
  static V larger(V a, V b) { return _mm256_max_ps(a, b); }  // a where a > b, else b
  static V select(V mask, V a, V b) { return _mm256_blendv_ps(b, a, mask); }
  static unsigned signBits(V mask) { return static_cast<unsigned>(_mm256_movemask_ps(mask)); }
};

}  // namespace

int settleInAvx2Lanes(int last, bool friction) { return lanes::settle<Avx2>(last, friction); }

}  // namespace gravbox

#endif
