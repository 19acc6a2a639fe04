#include "platform/real_functions.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/double_double.h"
#include "platform/real_function_tables.h"
#include "platform/trig_reduction.h"

namespace gravbox {

namespace {

// Below this magnitude sin x and atan x round to x, and cos x to 1: x^3/6,
// x^3/3 and x^2/2 stay under half an ulp.
constexpr float tiny = 0x1p-12F;

// Beyond this magnitude atan x rounds to the float nearest pi/2, which lies
// 4.4e-8 above it: less than half an ulp (6.0e-8) even with 1/x taken away.
constexpr float arctangentFlat = 0x1p26F;
constexpr float halfPiRounded = 0x1.921fb6p+0F;

constexpr std::uint64_t halfFloatUlp = std::uint64_t{1} << 28U;  // in units of the double's last bit

std::uint64_t bitsBelowFloat(double v) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return bits & ((halfFloatUlp << 1U) - 1U);
}

// True when the double's 29 bits below a float's last lie within `margin`
// units of a half: the nearest float is then not sure. The double paths'
// errors stay within 8 units (2.9 the most seen); a result this near a
// boundary is worked out again in double-double.
bool nearRoundingBoundary(double v) {
  constexpr std::uint64_t margin = 256;
  return bitsBelowFloat(v) - (halfFloatUlp - margin) < 2 * margin;
}

// The float next to f, up or down.
float nextFloat(float f, bool up) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  bits = (f > 0.0F) == up ? bits + 1U : bits - 1U;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// The float nearest hi + lo (normal, never exactly halfway between floats).
float roundOnce(DoubleDouble v) {
  const auto f = static_cast<float>(v.hi);
  if (bitsBelowFloat(v.hi) != halfFloatUlp || v.lo == 0.0) return f;
  // hi is itself halfway: lo says which side the value is on.
  const bool roundedUp = static_cast<double>(f) > v.hi;
  if (roundedUp && v.lo < 0.0) return nextFloat(f, false);
  if (!roundedUp && v.lo > 0.0) return nextFloat(f, true);
  return f;
}

constexpr float infinity = std::numeric_limits<float>::infinity();

// v, negated when `sign` is negative: the sign bit moved across, without a
// branch on a sign that the gauges' headings make unpredictable.
float flippedWhenNegative(float v, float sign) {
  std::uint32_t bits = 0;
  std::uint32_t signBits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  std::memcpy(&signBits, &sign, sizeof signBits);
  bits ^= signBits & 0x80000000U;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// ---- sine and cosine ------------------------------------------------------

// sin and cos of a remainder |r| <= pi/128, less 1 for cos: the Taylor terms
// left out are below 2^-58 of the result.
double sinOfRemainder(double r) {
  const double r2 = r * r;
  return r + r * r2 * (-1.0 / 6.0 + r2 * (1.0 / 120.0 + r2 * (-1.0 / 5040.0)));
}
double cosOfRemainderLessOne(double r) {
  const double r2 = r * r;
  return r2 * (-0.5 + r2 * (1.0 / 24.0 + r2 * (-1.0 / 720.0)));
}

// sin(j pi/64 + r) = sin a + (sin a (cos r - 1) + cos a sin r), for a = j pi/64.
double sinOfSteps(unsigned j, double r) {
  const double sinA = tables::sineOfStep[j & 127U];
  const double cosA = tables::sineOfStep[(j + 32U) & 127U];
  return sinA + (sinA * cosOfRemainderLessOne(r) + cosA * sinOfRemainder(r));
}

// The careful path: sin (cos when `cosine`) of r, |r| <= pi/4, by Taylor's
// series in double-double, nested as r (1 - r^2/(2 3) (1 - r^2/(4 5) (...))).
// Fifteen terms leave out less than 2^-110.
DoubleDouble sinOrCosDoubleDouble(DoubleDouble r, bool cosine) {
  const DoubleDouble r2 = r * r;
  DoubleDouble t{1.0, 0.0};
  for (int k = 15; k >= 1; --k) {
    const double divisor = cosine ? (2.0 * k - 1.0) * (2.0 * k) : (2.0 * k) * (2.0 * k + 1.0);
    t = DoubleDouble{1.0, 0.0} - r2 * t / DoubleDouble{divisor, 0.0};
  }
  return cosine ? t : r * t;
}

// sin |x| (quarter = 0) or cos |x| (quarter = 1) in double-double; out of
// line, so that the common path keeps its registers.
[[gnu::noinline, gnu::cold]] DoubleDouble sinOfMagnitudeDoubleDouble(float magnitude, unsigned quarter) {
  unsigned q = quarter;
  DoubleDouble r{magnitude, 0.0};
  if (magnitude > 0x1.921fb6p-1F) {  // beyond pi/4: whole quarter turns off
    const ReducedAngle a = reduceAngle(magnitude, 0);
    q += a.step;
    r = a.remainder * tables::halfPi;
  }
  // sin(r + q pi/2): sin r, cos r, -sin r, -cos r.
  const DoubleDouble v = sinOrCosDoubleDouble(r, (q & 1U) != 0);
  return (q & 2U) != 0 ? -v : v;
}

// Below this magnitude the steps of pi/64 come off in double (Cody and Waite):
// j < 2^15, so j times the first two parts of pi/64 is exact, and so is
// |x| - j c1 (both multiples of c1's last bit, the difference below 2^-5).
constexpr float shortReductionLimit = 0x1p10F;

// sin |x| when quarter = 0, cos |x| when quarter = 1, in double; |x| finite, not tiny.
inline double sinOfMagnitudeDouble(float magnitude, unsigned quarter) {
  unsigned j = 32U * quarter;
  double r = magnitude;
  if (magnitude < 0x1.921fb6p-7F) {
    // within pi/128 of 0: no step to take off
  } else if (magnitude < shortReductionLimit) {
    // Adding 1.5 x 2^52 leaves the nearest whole number of steps in the low bits.
    constexpr double magic = 0x1.8p52;
    const double shifted = r * (1.0 / tables::piOver64) + magic;
    const double k = shifted - magic;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    const double* c = tables::piOver64Parts;
    r = ((r - k * c[0]) - k * c[1]) - k * c[2];
    j += static_cast<unsigned>(bits);
  } else {
    const ReducedAngle a = reduceAngle(magnitude, 5);
    j += a.step;
    r = a.remainder.hi * tables::piOver64;
  }
  return sinOfSteps(j, r);
}

inline float sinOfMagnitude(float magnitude, unsigned quarter) {
  const double v = sinOfMagnitudeDouble(magnitude, quarter);
  if (!nearRoundingBoundary(v)) [[likely]]
    return static_cast<float>(v);
  return roundOnce(sinOfMagnitudeDoubleDouble(magnitude, quarter));
}

// ---- arctangent -----------------------------------------------------------

// atan u for |u| <= 1/128 (a little more where k is off by one): the terms
// left out are below 2^-56 of the result.
double arctangentOfRemainder(double u) {
  const double u2 = u * u;
  return u + u * u2 * (-1.0 / 3.0 + u2 * (1.0 / 5.0 + u2 * (-1.0 / 7.0)));
}

// atan u in double-double: the series to u^21, for |u| <= 1/128.
DoubleDouble arctangentOfRemainderDoubleDouble(DoubleDouble u) {
  const DoubleDouble u2 = u * u;
  const DoubleDouble one{1.0, 0.0};
  DoubleDouble t = one / DoubleDouble{21.0, 0.0};
  for (int n = 9; n >= 0; --n) t = one / DoubleDouble{2.0 * n + 1.0, 0.0} - u2 * t;
  return u * t;
}

// atan v = atan c + atan u, with c = k/64 the nearest step and
// u = (v - c) / (1 + v c); above 1, atan v = pi/2 - atan(1/v), and then
// u = (1/v - c) / (1 + c/v) = (1 - c v) / (v + c). c v is exact (a float by a
// 7-bit step), and so is 1 - c v or v - c, by Sterbenz's lemma.
struct ArctangentSplit {
  int k;
  bool reflected;  // v > 1: the result is pi/2 - (atan c + atan u)
  double numerator;
  DoubleDouble denominator;
};

ArctangentSplit splitArctangent(float magnitude) {
  const double v = magnitude;
  if (magnitude <= 1.0F) {
    const int k = static_cast<int>(magnitude * 64.0F + 0.5F);
    const double c = k / 64.0;
    return {k, false, v - c, twoSum(1.0, v * c)};
  }
  const int k = static_cast<int>(64.0F / magnitude + 0.5F);
  const double c = k / 64.0;
  return {k, true, 1.0 - c * v, twoSum(v, c)};
}

[[gnu::noinline, gnu::cold]] DoubleDouble arctangentDoubleDouble(const ArctangentSplit& s) {
  const DoubleDouble u = DoubleDouble{s.numerator, 0.0} / s.denominator;
  const DoubleDouble a = tables::arctangentOfStep[s.k] + arctangentOfRemainderDoubleDouble(u);
  return s.reflected ? tables::halfPi - a : a;
}

inline double arctangentDouble(const ArctangentSplit& s) {
  const double u = s.numerator / s.denominator.hi;
  const double a = tables::arctangentOfStep[s.k].hi + arctangentOfRemainder(u);
  return s.reflected ? tables::halfPi.hi - a : a;
}

// atan |x| for tiny <= |x| < arctangentFlat.
inline float arctangentOfMagnitude(float magnitude) {
  const ArctangentSplit s = splitArctangent(magnitude);
  const double v = arctangentDouble(s);
  if (!nearRoundingBoundary(v)) [[likely]]
    return static_cast<float>(v);
  return roundOnce(arctangentDoubleDouble(s));
}

}  // namespace

float sine(float radians) {
  const float magnitude = std::fabs(radians);
  if (!(magnitude >= tiny && magnitude < infinity)) [[unlikely]]
    return magnitude < tiny ? radians : std::numeric_limits<float>::quiet_NaN();  // keeps NaN and a zero's sign
  return flippedWhenNegative(sinOfMagnitude(magnitude, 0), radians);
}

float cosine(float radians) {
  const float magnitude = std::fabs(radians);
  if (!(magnitude >= tiny && magnitude < infinity)) [[unlikely]]
    return magnitude < tiny ? 1.0F : std::numeric_limits<float>::quiet_NaN();
  return sinOfMagnitude(magnitude, 1);
}

float arctangent(float v) {
  const float magnitude = std::fabs(v);
  if (!(magnitude >= tiny && magnitude < arctangentFlat)) [[unlikely]]
    return magnitude >= arctangentFlat ? flippedWhenNegative(halfPiRounded, v) : v;  // keeps NaN and a zero's sign
  return flippedWhenNegative(arctangentOfMagnitude(magnitude), v);
}

}  // namespace gravbox
