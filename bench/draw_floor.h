#pragma once
// The draw pass's floor kernel and the cycle of dots that both it and the
// pass are timed over, shared by the native benchmarks and the module's.

#include <cstdint>

#include "platform/framebuffer.h"
#include "simulation/step.h"
#include "state/program_state.h"

#include "platform/rounding.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <emmintrin.h>
#endif

namespace gravbox::bench {

// The floor's own screen: whoever times drawFloor hands it to the compiler as
// read afterwards, so that its stores are not dropped as never read.
inline std::uint8_t floorPixels[screenHeight][screenWidth];

inline bool insideFloorWindow(float x, float y) { return x >= 24.0F && x <= 455.0F && y >= 24.0F && y <= 455.0F; }

// The draw pass's pixel writes, from the body table as the pass reads it: each
// of bodies 0..14's previous and current positions tested against the visible
// window, rounded to the nearest pixel (nearestPixel, one instruction) and its
// colour stored there. No compare
// with the pixel before, no row marks, no watched areas, no gauges.
[[gnu::noinline]] inline void drawFloor() {
  const auto trail = static_cast<std::uint8_t>(static_cast<int>(showTrails) & 15);
  const int colourStep = static_cast<int>(colorBodies);
  for (int i = 0; i < 15; ++i) {
    if (insideFloorWindow(bodies.prevX[i], bodies.prevY[i]))
      floorPixels[nearestPixel(bodies.prevY[i])][nearestPixel(bodies.prevX[i])] = trail;
    if (insideFloorWindow(bodies.x[i], bodies.y[i]))
      floorPixels[nearestPixel(bodies.y[i])][nearestPixel(bodies.x[i])] =
          static_cast<std::uint8_t>((15 - colourStep * i) & 15);
  }
}

// The same writes with the rounding and the indexes in lanes, as many at once
// as the vectors hold: bodies 0..15's previous and current positions tested
// against the window (the sixteenth's bits dropped), rounded (natively the
// one instruction in the current mode; in WebAssembly 1.5 x 2^23 added, as
// nearestPixel there), each pixel's place in the screen worked out from its
// row and column; then the inside ones stored one at a time, each body's
// trail dot and then its body dot. Natively in AVX2's eight lanes, in the
// module in SIMD128's four.
#if defined(__x86_64__)
[[gnu::noinline]] __attribute__((target("avx2"))) inline void vectorDrawFloor() {
  const auto trail = static_cast<std::uint8_t>(static_cast<int>(showTrails) & 15);
  const int colourStep = static_cast<int>(colorBodies);
  const float* const xs[2] = {bodies.prevX, bodies.x};
  const float* const ys[2] = {bodies.prevY, bodies.y};
  const __m256 low = _mm256_set1_ps(24.0F);
  const __m256 high = _mm256_set1_ps(455.0F);
  alignas(32) std::int32_t at[2][16];
  unsigned inside[2] = {};
  for (int d = 0; d < 2; ++d)
    for (int h = 0; h < 16; h += 8) {
      const __m256 x = _mm256_loadu_ps(xs[d] + h);
      const __m256 y = _mm256_loadu_ps(ys[d] + h);
      const __m256 inX = _mm256_and_ps(_mm256_cmp_ps(x, low, _CMP_GE_OS), _mm256_cmp_ps(x, high, _CMP_LE_OS));
      const __m256 inY = _mm256_and_ps(_mm256_cmp_ps(y, low, _CMP_GE_OS), _mm256_cmp_ps(y, high, _CMP_LE_OS));
      inside[d] |= static_cast<unsigned>(_mm256_movemask_ps(_mm256_and_ps(inX, inY))) << h;
      const __m256i px = _mm256_cvtps_epi32(x);
      const __m256i py = _mm256_cvtps_epi32(y);
      const __m256i place = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(py, 9), _mm256_slli_epi32(py, 7)), px);
      _mm256_store_si256(reinterpret_cast<__m256i*>(at[d] + h), place);
    }
  std::uint8_t* const pixels = reinterpret_cast<std::uint8_t*>(floorPixels);
  for (int i = 0; i < 15; ++i) {
    if ((inside[0] >> i & 1U) != 0) pixels[at[0][i]] = trail;
    if ((inside[1] >> i & 1U) != 0) pixels[at[1][i]] = static_cast<std::uint8_t>((15 - colourStep * i) & 15);
  }
}
#elif defined(__wasm_simd128__)
[[gnu::noinline]] inline void vectorDrawFloor() {
  const auto trail = static_cast<std::uint8_t>(static_cast<int>(showTrails) & 15);
  const int colourStep = static_cast<int>(colorBodies);
  const float* const xs[2] = {bodies.prevX, bodies.x};
  const float* const ys[2] = {bodies.prevY, bodies.y};
  const __m128 low = _mm_set1_ps(24.0F);
  const __m128 high = _mm_set1_ps(455.0F);
  const __m128 magic = _mm_set1_ps(12582912.0F);
  alignas(16) std::int32_t at[2][16];
  unsigned inside[2] = {};
  for (int d = 0; d < 2; ++d)
    for (int h = 0; h < 16; h += 4) {
      const __m128 x = _mm_loadu_ps(xs[d] + h);
      const __m128 y = _mm_loadu_ps(ys[d] + h);
      const __m128 inX = _mm_and_ps(_mm_cmpge_ps(x, low), _mm_cmple_ps(x, high));
      const __m128 inY = _mm_and_ps(_mm_cmpge_ps(y, low), _mm_cmple_ps(y, high));
      inside[d] |= static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(inX, inY))) << h;
      const __m128i px = _mm_sub_epi32(_mm_castps_si128(_mm_add_ps(x, magic)), _mm_castps_si128(magic));
      const __m128i py = _mm_sub_epi32(_mm_castps_si128(_mm_add_ps(y, magic)), _mm_castps_si128(magic));
      const __m128i place = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(py, 9), _mm_slli_epi32(py, 7)), px);
      _mm_store_si128(reinterpret_cast<__m128i*>(at[d] + h), place);
    }
  std::uint8_t* const pixels = reinterpret_cast<std::uint8_t*>(floorPixels);
  for (int i = 0; i < 15; ++i) {
    if ((inside[0] >> i & 1U) != 0) pixels[at[0][i]] = trail;
    if ((inside[1] >> i & 1U) != 0) pixels[at[1][i]] = static_cast<std::uint8_t>((15 - colourStep * i) & 15);
  }
}
#endif

// Three draw passes in a cycle, each body's dot going from position 0 to 1, 1
// to 2 and 2 back to 0 (the next three positions of the bodies as they stand):
// every pixel the pass writes changes colour, as it does in a running step,
// where a pass repeated on the same bodies would find its pixels already set.
struct DotCycle {
  float x[3][15], y[3][15];

  static DotCycle fromHere() {
    DotCycle c{};
    for (int k = 0; k < 3; ++k) {
      for (int i = 0; i < 15; ++i) {
        c.x[k][i] = bodies.x[i];
        c.y[k][i] = bodies.y[i];
      }
      movePass();
    }
    return c;
  }
  // Pass k's previous and current positions into the body table.
  void place(int k) const {
    const int next = (k + 1) % 3;
    for (int i = 0; i < 15; ++i) {
      bodies.prevX[i] = x[k][i];
      bodies.prevY[i] = y[k][i];
      bodies.x[i] = x[next][i];
      bodies.y[i] = y[next][i];
    }
  }
};

}  // namespace gravbox::bench
