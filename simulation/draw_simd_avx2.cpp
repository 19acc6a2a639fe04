// The dots for the AVX2 lane set: four bodies a vector, as SSE2's, in AVX's
// three-operand encoding, which drew them faster; eight a vector drew them
// more slowly (two wide loads over the table's last few stores, and the
// upper lanes each taken out in two steps). This file alone is compiled for
// AVX2, and runs only where the processor has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#include "platform/framebuffer.h"
#include "simulation/draw_simd.h"
#include "simulation/draw_simd_kernel.h"

namespace gravbox {

namespace {

struct Avx2 {
  using V = __m128;
  using I = __m128i;
  static constexpr int width = 4;
  static V load(const float* p) { return _mm_loadu_ps(p); }
  static V broadcast(float v) { return _mm_set1_ps(v); }
  // The predicates of C++'s >= and <=.
  static V atLeast(V a, V b) { return _mm_cmp_ps(a, b, _CMP_GE_OS); }
  static V atMost(V a, V b) { return _mm_cmp_ps(a, b, _CMP_LE_OS); }
  static V bitAnd(V a, V b) { return _mm_and_ps(a, b); }
  static unsigned signBits(V mask) { return static_cast<unsigned>(_mm_movemask_ps(mask)); }
  // nearestPixel in each lane: the same rounding, in the current mode.
  static I nearest(V v) { return _mm_cvtps_epi32(v); }
  // Each pixel's place in the screen's pixels, y * screenWidth + x.
  static_assert(screenWidth == 512 + 128);
  static I placeOf(I x, I y) { return _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(y, 9), _mm_slli_epi32(y, 7)), x); }
  static void storeWhole(std::uint32_t* p, I v) { _mm_store_si128(reinterpret_cast<I*>(p), v); }
};

}  // namespace

void drawDotsInAvx2Lanes(int last, float highX, float highY, std::uint8_t trailColour, int colourStep) {
  dot_lanes::drawDots<Avx2>(last, highX, highY, trailColour, colourStep);
}

}  // namespace gravbox

#endif
