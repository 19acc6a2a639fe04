#pragma once
// Double-double arithmetic: a value as the unevaluated sum hi + lo of two
// doubles, about 106 bits. The careful path of the real functions uses it
// where double precision leaves a result too near a rounding boundary.
// Without fused multiply-add (the build forbids contraction), products are
// split in halves (Dekker).

namespace gravbox {

struct DoubleDouble {
  double hi;
  double lo;
};

// a + b exactly.
inline DoubleDouble twoSum(double a, double b) {
  const double s = a + b;
  const double bv = s - a;
  return {s, (a - (s - bv)) + (b - bv)};
}

// a + b exactly, for |a| >= |b|.
inline DoubleDouble quickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

// a * b exactly (no overflow in our range).
inline DoubleDouble twoProduct(double a, double b) {
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  const double ca = splitter * a;
  const double ah = ca - (ca - a);
  const double al = a - ah;
  const double cb = splitter * b;
  const double bh = cb - (cb - b);
  const double bl = b - bh;
  const double p = a * b;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline DoubleDouble operator-(DoubleDouble a) { return {-a.hi, -a.lo}; }

inline DoubleDouble operator+(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble s = twoSum(a.hi, b.hi);
  const DoubleDouble t = twoSum(a.lo, b.lo);
  DoubleDouble r = quickTwoSum(s.hi, s.lo + t.hi);
  return quickTwoSum(r.hi, r.lo + t.lo);
}

inline DoubleDouble operator-(DoubleDouble a, DoubleDouble b) { return a + -b; }

inline DoubleDouble operator*(DoubleDouble a, DoubleDouble b) {
  const DoubleDouble p = twoProduct(a.hi, b.hi);
  return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// Long division, three partial quotients.
inline DoubleDouble operator/(DoubleDouble a, DoubleDouble b) {
  const double q1 = a.hi / b.hi;
  DoubleDouble r = a - b * DoubleDouble{q1, 0.0};
  const double q2 = r.hi / b.hi;
  r = r - b * DoubleDouble{q2, 0.0};
  const double q3 = r.hi / b.hi;
  return quickTwoSum(q1, q2) + DoubleDouble{q3, 0.0};
}

}  // namespace gravbox
