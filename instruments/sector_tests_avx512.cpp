// The sector tests eight gauges a vector, in AVX-512 with mask registers;
// this file alone is compiled for AVX-512F, and runs only where the processor
// has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>
#include <limits>

#include "instruments/sector_tests.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "state/program_state.h"

namespace gravbox {

static_assert(watchedAreaSlots % 8 == 0 && watchedAreaSlots <= bodySlots, "eight gauges read at a time");

SectorBits sectorTestsInAvx512Lanes(const ShownNeedles& shown, int from, int to) {
  SectorBits bits;
  const __m512d zero = _mm512_setzero_pd();
  const __m512d largest = _mm512_set1_pd(std::numeric_limits<float>::max());
  // Eight floats to double; the masked form, as g++ 12 takes the plain one's
  // undefined source for an uninitialized value.
  const auto widen = [](const float* p) { return _mm512_maskz_cvtps_pd(0xFF, _mm256_loadu_ps(p)); };
  for (int i = from & ~7; i <= to; i += 8) {
    const __m512d vx = widen(&bodies.vx[i]), vy = widen(&bodies.vy[i]);
    const __mmask8 afterFrom = _mm512_cmp_pd_mask(_mm512_sub_pd(_mm512_mul_pd(_mm512_loadu_pd(&shown.fromX[i]), vy),
                                                                _mm512_mul_pd(_mm512_loadu_pd(&shown.fromY[i]), vx)),
                                                  zero, _CMP_GT_OQ);
    const __mmask8 before = _mm512_cmp_pd_mask(_mm512_sub_pd(_mm512_mul_pd(vx, _mm512_loadu_pd(&shown.toY[i])),
                                                             _mm512_mul_pd(vy, _mm512_loadu_pd(&shown.toX[i]))),
                                               zero, _CMP_GT_OQ);
    const __mmask8 shows =
        _mm512_cmpeq_epi64_mask(_mm512_loadu_si512(&screen.watch.drawings[i]), _mm512_loadu_si512(&shown.code[i]));
    // predictable(), lane by lane: the products are exact in double.
    const __m512d ax = _mm512_abs_pd(vx), ay = _mm512_abs_pd(vy);
    const __mmask8 sure = _mm512_cmp_pd_mask(ax, largest, _CMP_LE_OQ) & _mm512_cmp_pd_mask(ay, largest, _CMP_LE_OQ) &
                          _mm512_cmp_pd_mask(vx, zero, _CMP_NEQ_UQ) &
                          _mm512_cmp_pd_mask(ay, _mm512_mul_pd(largest, ax), _CMP_LE_OQ);
    const auto at = static_cast<unsigned>(i);
    const auto bitsOf = [at](__mmask8 m) { return static_cast<std::uint32_t>(m) << at; };
    bits.same |= bitsOf(shows);
    bits.inside |= bitsOf(static_cast<__mmask8>(afterFrom & before & shows));
    bits.beforeTo |= bitsOf(before);
    bits.sure |= bitsOf(sure);
  }
  return bits;
}

}  // namespace gravbox

#endif
