// The lanes in AVX-512, sixteen bodies a vector: the fifteen bodies of a run
// fill one. Written apart from the template the narrower sets share, because
// here the comparisons give mask registers, which pick the lanes an operation
// writes at no cost of their own; kept as vectors they cost a blend or an AND
// on every pair. This file alone is compiled for AVX-512 (F only: no fused
// multiply-adds), and runs only where the processor has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include "simulation/gravity_rule.h"
#include "simulation/gravity_simd.h"
#include "state/program_state.h"

namespace gravbox {

namespace {

constexpr int width = 16;
constexpr __mmask16 allLanes = 0xFFFF;

// The square root of every lane. Written masked, with every lane written:
// g++ 12 warns that the unmasked form's source, left undefined on purpose,
// may be used uninitialized; both are the same one instruction.
__m512 squareRoots(__m512 a) { return _mm512_mask_sqrt_ps(a, allLanes, a); }

// The lanes of bodies base..base+15 while their partners are visited.
struct Lanes {
  __m512 xi, yi, vx, vy;
  __mmask16 captured;
};

// Partners from..to-1, in order. With own, the lanes' own bodies lie among
// them: a lane meeting its own body takes no pull and is not captured by
// itself. Each lane's operations are the plain pass's, in its order: the two
// divisions, the pull times the offset added, then friction.
template <bool friction, bool own>
void takePartners(Lanes& b, int base, int from, int to) {
  const __m512 zero = _mm512_setzero_ps();
  const __m512 divisor = _mm512_set1_ps(pullDivisor);
  const __m512 threshold = _mm512_set1_ps(captureThreshold);
  const __m512 factor = _mm512_set1_ps(frictionFactor);
  for (int j = from; j < to; ++j) {
    const __m512 dx = _mm512_sub_ps(_mm512_set1_ps(bodies.x[j]), b.xi);
    const __m512 dy = _mm512_sub_ps(_mm512_set1_ps(bodies.y[j]), b.yi);
    const __m512 r = squareRoots(_mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy)));
    const __m512 r2 = _mm512_mul_ps(r, r);
    const __m512 massJ = _mm512_set1_ps(bodies.mass[j]);
    // The predicates of C++'s >. Lanes at one point (r² not above 0) divide
    // nothing and pull nothing; there a partner with mass captures.
    const __mmask16 apart = _mm512_cmp_ps_mask(r2, zero, _CMP_GT_OS);
    const __m512 pull = _mm512_div_ps(_mm512_maskz_div_ps(apart, massJ, r2), divisor);
    const __mmask16 atOnePoint = _mm512_mask_cmp_ps_mask(static_cast<__mmask16>(~apart), massJ, zero, _CMP_GT_OS);
    __mmask16 captures = _mm512_mask_cmp_ps_mask(apart, pull, threshold, _CMP_GT_OS) | atOnePoint;
    // A lane that is captured goes on with wrong values: it is never stored.
    if constexpr (own) {
      const auto pulled = static_cast<__mmask16>(~(1U << static_cast<unsigned>(j - base)));
      captures &= pulled;
      b.vx = _mm512_mask_add_ps(b.vx, pulled, b.vx, _mm512_mul_ps(pull, dx));
      b.vy = _mm512_mask_add_ps(b.vy, pulled, b.vy, _mm512_mul_ps(pull, dy));
      if constexpr (friction) {
        b.vx = _mm512_mask_mul_ps(b.vx, pulled, factor, b.vx);
        b.vy = _mm512_mask_mul_ps(b.vy, pulled, factor, b.vy);
      }
    } else {
      b.vx = _mm512_add_ps(b.vx, _mm512_mul_ps(pull, dx));
      b.vy = _mm512_add_ps(b.vy, _mm512_mul_ps(pull, dy));
      if constexpr (friction) {
        b.vx = _mm512_mul_ps(factor, b.vx);
        b.vy = _mm512_mul_ps(factor, b.vy);
      }
    }
    b.captured = static_cast<__mmask16>(b.captured | captures);
  }
}

// Settles bodies base..base+15 (those up to last): returns the first of them
// that a partner captures, or -1. The velocities of the bodies before that
// one are written; the rest are left for the plain pass.
template <bool friction>
int settleBlock(int base, int last) {
  const int end = last + 1;
  const int inBlock = end - base < width ? end - base : width;
  const auto bodiesHere = static_cast<__mmask16>((1U << static_cast<unsigned>(inBlock)) - 1U);
  // Where the table has sixteen slots from base, whole vectors are read and
  // written (measured 41 ns a pass against 44 with masked ones): the lanes
  // past last read spare slots, are ignored, and are written back as they
  // were read. At the table's end masks keep every access inside it.
  const bool whole = base + width <= bodySlots;
  const auto load = [&](const float* table) {
    return whole ? _mm512_loadu_ps(table + base) : _mm512_maskz_loadu_ps(bodiesHere, table + base);
  };
  const __m512 vxBefore = load(bodies.vx);
  const __m512 vyBefore = load(bodies.vy);
  Lanes b{load(bodies.x), load(bodies.y), vxBefore, vyBefore, 0};
  takePartners<friction, false>(b, base, 0, base);
  takePartners<friction, true>(b, base, base, base + inBlock);
  takePartners<friction, false>(b, base, base + inBlock, end);

  const unsigned captured = b.captured & bodiesHere;
  // The lanes below the first captured one; all of them when none is.
  const auto settled = static_cast<__mmask16>(captured == 0 ? bodiesHere : (captured & (0U - captured)) - 1U);
  if (whole) {
    _mm512_storeu_ps(bodies.vx + base, _mm512_mask_mov_ps(vxBefore, settled, b.vx));
    _mm512_storeu_ps(bodies.vy + base, _mm512_mask_mov_ps(vyBefore, settled, b.vy));
  } else {
    _mm512_mask_storeu_ps(bodies.vx + base, settled, b.vx);
    _mm512_mask_storeu_ps(bodies.vy + base, settled, b.vy);
  }
  return captured == 0 ? -1 : base + __builtin_ctz(captured);
}

}  // namespace

int settleInAvx512Lanes(int last, bool friction) {
  for (int base = 0; base <= last; base += width) {
    const int captured = friction ? settleBlock<true>(base, last) : settleBlock<false>(base, last);
    if (captured >= 0) return captured;
  }
  return last + 1;
}

}  // namespace gravbox

#endif
