#include "instruments/sector_tests.h"

#include <cstdint>
#include <limits>

#include "platform/framebuffer.h"
#include "platform/lane_set.h"
#include "platform/platform_state.h"
#include "state/program_state.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gravbox {

SectorBits sectorTestsOneByOne(const ShownNeedles& shown, int from, int to) {
  SectorBits bits;
  for (int i = from; i <= to; ++i) {
    const double vx = bodies.vx[i], vy = bodies.vy[i];
    // Each test as a 0 or 1 and joined by arithmetic, so that none becomes
    // a branch: which gauges move is as good as random.
    const auto test = [](bool holds) { return static_cast<std::uint32_t>(holds); };
    const std::uint32_t before = test(vx * shown.toY[i] - vy * shown.toX[i] > 0.0);
    const auto at = static_cast<unsigned>(i);
    const std::uint32_t shows = test(screen.watch.drawings[i] == shown.code[i]);
    bits.same |= shows << at;
    bits.inside |= (test(shown.fromX[i] * vy - shown.fromY[i] * vx > 0.0) & before & shows) << at;
    bits.beforeTo |= before << at;
    bits.sure |= test(predictable(vx, vy)) << at;
  }
  return bits;
}

#if defined(__SSE2__)
// Two gauges at a time, and whether a velocity is predictable four at a time:
// a few that are may be left out, as a quotient within 2^100 surely fits a
// float (the product with 2^100 is exact, or beyond FLT_MAX where that is as
// good).
static_assert(watchedAreaSlots % 4 == 0 && watchedAreaSlots + 3 < bodySlots, "four velocities read at a time");
SectorBits sectorTestsInSse2Lanes(const ShownNeedles& shown, int from, int to) {
  SectorBits bits;
  const __m128d zero = _mm_setzero_pd();
  const auto twoFloats = [](const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  };
  for (int i = from & ~1; i <= to; i += 2) {
    const __m128d vx = twoFloats(&bodies.vx[i]), vy = twoFloats(&bodies.vy[i]);
    const __m128d afterFrom = _mm_cmpgt_pd(
        _mm_sub_pd(_mm_mul_pd(_mm_load_pd(&shown.fromX[i]), vy), _mm_mul_pd(_mm_load_pd(&shown.fromY[i]), vx)), zero);
    const __m128d before = _mm_cmpgt_pd(
        _mm_sub_pd(_mm_mul_pd(vx, _mm_load_pd(&shown.toY[i])), _mm_mul_pd(vy, _mm_load_pd(&shown.toX[i]))), zero);
    // The codes equal as 64-bit values: both 32-bit halves equal.
    const __m128i halves =
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&screen.watch.drawings[i])),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(&shown.code[i])));
    const __m128d shows = _mm_castsi128_pd(_mm_and_si128(halves, _mm_shuffle_epi32(halves, 0xB1)));
    const auto at = static_cast<unsigned>(i);
    bits.same |= static_cast<std::uint32_t>(_mm_movemask_pd(shows)) << at;
    bits.inside |= static_cast<std::uint32_t>(_mm_movemask_pd(_mm_and_pd(_mm_and_pd(afterFrom, before), shows))) << at;
    bits.beforeTo |= static_cast<std::uint32_t>(_mm_movemask_pd(before)) << at;
  }
  const __m128 noSign = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
  for (int i = from & ~3; i <= to; i += 4) {
    const __m128 vx = _mm_loadu_ps(&bodies.vx[i]), vy = _mm_loadu_ps(&bodies.vy[i]);
    const __m128 ax = _mm_and_ps(vx, noSign), ay = _mm_and_ps(vy, noSign);
    const __m128 sure = _mm_and_ps(_mm_and_ps(_mm_cmple_ps(ax, largest), _mm_cmple_ps(ay, largest)),
                                   _mm_and_ps(_mm_cmpneq_ps(vx, _mm_setzero_ps()),
                                              _mm_cmple_ps(ay, _mm_mul_ps(_mm_set1_ps(0x1p100F), ax))));
    bits.sure |= static_cast<std::uint32_t>(_mm_movemask_ps(sure)) << static_cast<unsigned>(i);
  }
  return bits;
}
#endif

SectorBits sectorTests(const ShownNeedles& shown, int from, int to) {
  switch (laneSetInUse()) {
#if defined(__x86_64__)
    // Four gauges a vector are the widest worth taking: eight in AVX-512
    // cost the step more than four, measured on a processor that has both.
    case LaneSet::avx512:
    case LaneSet::avx2: return sectorTestsInAvx2Lanes(shown, from, to);
#endif
#if defined(__SSE2__)
    case LaneSet::sse2: return sectorTestsInSse2Lanes(shown, from, to);
#endif
    default: return sectorTestsOneByOne(shown, from, to);
  }
}

}  // namespace gravbox
