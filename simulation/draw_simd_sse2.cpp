// The dots in SSE2, four bodies a vector; the web build compiles them to
// WebAssembly's SIMD128.
#if defined(__x86_64__) || defined(__wasm_simd128__)

#include <emmintrin.h>

#include <cstdint>

#include "platform/framebuffer.h"
#include "simulation/draw_simd.h"
#include "simulation/draw_simd_kernel.h"

namespace gravbox {

namespace {

struct Sse2 {
  using V = __m128;
  using I = __m128i;
  static constexpr int width = 4;
  static V load(const float* p) { return _mm_loadu_ps(p); }
  static V broadcast(float v) { return _mm_set1_ps(v); }
  static V atLeast(V a, V b) { return _mm_cmpge_ps(a, b); }
  static V atMost(V a, V b) { return _mm_cmple_ps(a, b); }
  static V bitAnd(V a, V b) { return _mm_and_ps(a, b); }
  static unsigned signBits(V mask) { return static_cast<unsigned>(_mm_movemask_ps(mask)); }
  // nearestPixel in each lane, for values well within an int's range.
  static I nearest(V v) {
#if defined(__wasm__)
    // As nearestPixel there: Emscripten's conversion is a call per lane, and
    // 1.5 x 2^23 added leaves the rounded value in the float's low bits.
    const V magic = _mm_set1_ps(12582912.0F);
    return _mm_sub_epi32(_mm_castps_si128(_mm_add_ps(v, magic)), _mm_castps_si128(magic));
#else
    return _mm_cvtps_epi32(v);  // in the current rounding mode, as nearestPixel's one instruction
#endif
  }
  // Each pixel's place in the screen's pixels, y * screenWidth + x.
  static_assert(screenWidth == 512 + 128);
  static I placeOf(I x, I y) { return _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(y, 9), _mm_slli_epi32(y, 7)), x); }
  static void storeWhole(std::uint32_t* p, I v) { _mm_store_si128(reinterpret_cast<I*>(p), v); }
};

}  // namespace

void drawDotsInSse2Lanes(int last, float highX, float highY, std::uint8_t trailColour, int colourStep) {
  dot_lanes::drawDots<Sse2>(last, highX, highY, trailColour, colourStep);
}

}  // namespace gravbox

#endif
