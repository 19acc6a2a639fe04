// The sector tests four gauges a vector, in AVX2; this file alone is compiled
// for AVX2, and runs only where the processor has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>
#include <limits>

#include "instruments/sector_tests.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "state/program_state.h"

namespace gravbox {

// `to` stays below watchedAreaSlots, a multiple of four, so the last group of four ends within
// watchedAreaSlots, and hence within bodySlots.
static_assert(watchedAreaSlots % 4 == 0 && watchedAreaSlots <= bodySlots, "four gauges read at a time");

SectorBits sectorTestsInAvx2Lanes(const ShownNeedles& shown, int from, int to) {
  SectorBits bits;
  const __m256d zero = _mm256_setzero_pd();
  const __m256d noSign = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  const __m256d largest = _mm256_set1_pd(std::numeric_limits<float>::max());
  const auto mask = [](__m256d m) { return static_cast<std::uint32_t>(_mm256_movemask_pd(m)); };
  // Groups start at multiples of four, so gauges beside the range are tested too: from 5 to 9
  // reads 4..7 and 8..11, and bits 4, 10 and 11 can come back set.
  for (int i = from & ~3; i <= to; i += 4) {
    const __m256d vx = _mm256_cvtps_pd(_mm_loadu_ps(&bodies.vx[i]));
    const __m256d vy = _mm256_cvtps_pd(_mm_loadu_ps(&bodies.vy[i]));
    // The cross product is positive when the velocity lies past the `from` edge: edge (1, 0) and
    // velocity (1, 1) give 1. The ordered compare is false for a NaN, and a zero velocity gives 0,
    // so neither counts as inside.
    const __m256d afterFrom = _mm256_cmp_pd(_mm256_sub_pd(_mm256_mul_pd(_mm256_loadu_pd(&shown.fromX[i]), vy),
                                                          _mm256_mul_pd(_mm256_loadu_pd(&shown.fromY[i]), vx)),
                                            zero, _CMP_GT_OQ);
    const __m256d before = _mm256_cmp_pd(_mm256_sub_pd(_mm256_mul_pd(vx, _mm256_loadu_pd(&shown.toY[i])),
                                                       _mm256_mul_pd(vy, _mm256_loadu_pd(&shown.toX[i]))),
                                         zero, _CMP_GT_OQ);
    // The cast changes no bits: a lane of equal codes is all ones, and its sign bit is what `mask`
    // collects.
    const __m256d shows = _mm256_castsi256_pd(
        _mm256_cmpeq_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(&screen.watch.drawings[i])),
                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&shown.code[i]))));
    // predictable(), lane by lane: the products are exact in double.
    const __m256d ax = _mm256_and_pd(vx, noSign), ay = _mm256_and_pd(vy, noSign);
    // A NaN vx passes the unordered "not equal" but fails the ordered test of ax. The last test
    // rejects quotients too big for a float: vx 1e-30 with vy 1e10 compares 1e10 with about 3.4e8.
    const __m256d sure =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(ax, largest, _CMP_LE_OQ), _mm256_cmp_pd(ay, largest, _CMP_LE_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(vx, zero, _CMP_NEQ_UQ),
                                    _mm256_cmp_pd(ay, _mm256_mul_pd(largest, ax), _CMP_LE_OQ)));
    // Lane 0 is gauge i and the mask's lowest bit: at i = 8, mask 0101 sets bits 8 and 10.
    const auto at = static_cast<unsigned>(i);
    bits.same |= mask(shows) << at;
    bits.inside |= mask(_mm256_and_pd(_mm256_and_pd(afterFrom, before), shows)) << at;
    bits.beforeTo |= mask(before) << at;
    bits.sure |= mask(sure) << at;
  }
  return bits;
}

}  // namespace gravbox

#endif
