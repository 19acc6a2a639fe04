#include "platform/real_functions.h"

#include <cmath>

#include "platform/faults.h"

namespace gravbox {

float sine(float radians) { return std::sin(radians); }
float cosine(float radians) { return std::cos(radians); }
float arctangent(float v) { return std::atan(v); }

float squareRoot(float v) {
  if (v < 0.0F) failNow("square root of a negative number");
  return std::sqrt(v);
}

float floorOf(float v) { return std::floor(v); }
float signOf(float v) { return v > 0.0F ? 1.0F : (v < 0.0F ? -1.0F : 0.0F); }
float absoluteValue(float v) { return std::fabs(v); }

float wholePower(float base, int exponent) {
  float result = 1.0F;
  const int count = exponent < 0 ? -exponent : exponent;
  for (int k = 0; k < count; ++k) result *= base;
  if (exponent >= 0) return result;
  if (result == 0.0F) {
    recordFault(Fault::divisionByZero, "wholePower");
    return 0.0F;
  }
  return 1.0F / result;
}

}  // namespace gravbox
