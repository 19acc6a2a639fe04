#include "platform/trig_reduction.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/real_function_tables.h"

namespace gravbox {

namespace {

// A 128-bit whole number as two words, for arithmetic modulo 2^128.
struct Wide {
  std::uint64_t hi;
  std::uint64_t lo;
};

double powerOfTwo(int n) {
  const std::uint64_t bits = static_cast<std::uint64_t>(n + 1023) << 52U;
  double v = 0.0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// 128 bits of the table from bit `first` on (bit 0 is the top of word 0).
Wide twoOverPiWindow(int first) {
  const auto& t = tables::twoOverPiBits;
  const int word = first / 64;
  const unsigned shift = static_cast<unsigned>(first % 64);
  if (shift == 0) return {t[word], t[word + 1]};
  return {(t[word] << shift) | (t[word + 1] >> (64U - shift)),
          (t[word + 1] << shift) | (t[word + 2] >> (64U - shift))};
}

// m * w modulo 2^128 for m < 2^24: in 32-bit limbs, each partial product fits 64 bits.
Wide multiply(std::uint64_t m, Wide w) {
  constexpr std::uint64_t low32 = 0xFFFFFFFFU;
  std::uint64_t t = m * (w.lo & low32);
  const std::uint64_t limb0 = t & low32;
  t = m * (w.lo >> 32U) + (t >> 32U);
  const std::uint64_t limb1 = t & low32;
  t = m * (w.hi & low32) + (t >> 32U);
  const std::uint64_t limb2 = t & low32;
  t = m * (w.hi >> 32U) + (t >> 32U);
  return {(t << 32U) | limb2, (limb1 << 32U) | limb0};
}

// A nonzero whole number below 2^127 as a double-double, exactly to 106 bits.
DoubleDouble toDoubleDouble(Wide a) {
  const int lead = a.hi != 0 ? std::countl_zero(a.hi) : 64 + std::countl_zero(a.lo);
  Wide n = a;
  if (lead >= 64) {
    n = {a.lo << static_cast<unsigned>(lead - 64), 0};
  } else if (lead > 0) {
    const auto s = static_cast<unsigned>(lead);
    n = {(a.hi << s) | (a.lo >> (64U - s)), a.lo << s};
  }
  const auto top = static_cast<std::int64_t>(n.hi >> 11U);
  const auto next = static_cast<std::int64_t>(((n.hi & 0x7FFU) << 42U) | (n.lo >> 22U));
  return {static_cast<double>(top) * powerOfTwo(75 - lead), static_cast<double>(next) * powerOfTwo(22 - lead)};
}

}  // namespace

ReducedAngle reduceAngle(float magnitude, int stepBits) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased = static_cast<int>(bits >> 23U);
  // magnitude = m * 2^e with m a whole number below 2^24.
  const std::uint64_t m = (bits & 0x7FFFFFU) | (biased != 0 ? 0x800000U : 0U);
  const int e = (biased != 0 ? biased : 1) - 150;

  // The bits of 2/pi of weight 2^-i for i <= e - 2 give m 2^e 2^-i a multiple
  // of 4 (a whole turn), so the window starts at i = e - 1; bit i of 2/pi is
  // bit i + 63 of the table. The product then holds |x| 2/pi modulo 4 with 126
  // fractional bits, and what the window leaves out is below m 2^-126 < 2^-102.
  const Wide p = multiply(m, twoOverPiWindow(e - 1 + 63));

  // Steps of 2^-stepBits quarter turns: the fraction has 126 - stepBits bits,
  // the top 62 - stepBits of them in the high word.
  const auto fractionInHigh = static_cast<unsigned>(62 - stepBits);
  const std::uint64_t half = std::uint64_t{1} << (fractionInHigh - 1U);
  const std::uint64_t roundedHi = p.hi + half;  // wraps modulo 2^64, as the turn does
  const auto step = static_cast<unsigned>(roundedHi >> fractionInHigh);
  const std::uint64_t fractionHi = roundedHi & ((std::uint64_t{1} << fractionInHigh) - 1U);

  // The remainder is the fraction less a half step: its sign and magnitude.
  const bool negative = fractionHi < half;
  Wide rest{fractionHi - half, p.lo};
  if (negative) rest = p.lo == 0 ? Wide{half - fractionHi, 0} : Wide{half - fractionHi - 1U, 0U - p.lo};
  if (rest.hi == 0 && rest.lo == 0) return {step, {0.0, 0.0}};

  DoubleDouble r = toDoubleDouble(rest);
  const double scale = powerOfTwo(stepBits - 126);
  r = {r.hi * scale, r.lo * scale};
  return {step, negative ? -r : r};
}

}  // namespace gravbox
