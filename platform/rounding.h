#pragma once

#include <cstdint>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace gravbox {

inline constexpr int roundToIntMin = -32768;
inline constexpr int roundToIntMax = 32767;

// Adding and taking away 1.5 x 2^52 leaves a double rounded to a whole number,
// ties to even (in the default rounding mode, which is never changed). Exact
// for |v| < 2^51; far cheaper than a call to nearbyint on the drawing path.
inline double roundHalfEven(double v) {
  constexpr double magic = 6755399441055744.0;
  return (v + magic) - magic;
}

// Nearest, ties to even, for a value known to lie well within the range of
// an int: what roundHalfEven gives for it, in the one instruction that
// rounds in the current mode, at the width of an index.
inline long nearestPixel(float v) {
#if defined(__x86_64__)
  return _mm_cvtss_si64(_mm_set_ss(v));
#elif defined(__wasm__)
  // WebAssembly's float-to-integer conversions check their range; adding
  // 1.5 x 2^23 instead leaves the rounded value in the float's low bits,
  // exact for |v| < 2^22.
  constexpr float magic = 12582912.0F;
  return static_cast<long>(__builtin_bit_cast(std::int32_t, v + magic) - __builtin_bit_cast(std::int32_t, magic));
#else
  return static_cast<long>(__builtin_rintf(v));
#endif
}

// Records the overflow of a value beyond the range and gives the nearest end.
int roundToIntOverflow(double value);

// Nearest integer, ties to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). A value beyond
// -32768..32767 (or not a number) records an overflow fault and gives the
// nearest end of the range.
inline int roundToInt(double value) {
  // A little beyond the range on both sides: within it the quick rounding is
  // exact, and the range test after it catches what rounds to just outside.
  constexpr double quickRange = 40000.0;
  if (value > -quickRange && value < quickRange) [[likely]] {
#if defined(__wasm__)
    // As roundHalfEven; the sum's low bits hold the rounded value already,
    // where WebAssembly's conversion would test its range once more.
    constexpr double magic = 6755399441055744.0;
    const double shifted = value + magic;
    const double rounded = shifted - magic;
    if (rounded >= roundToIntMin && rounded <= roundToIntMax)
      return static_cast<int>(static_cast<std::uint32_t>(__builtin_bit_cast(std::uint64_t, shifted)));
#else
    const double rounded = roundHalfEven(value);
    if (rounded >= roundToIntMin && rounded <= roundToIntMax) return static_cast<int>(rounded);
#endif
  }
  return roundToIntOverflow(value);
}

}  // namespace gravbox
