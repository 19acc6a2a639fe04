#pragma once
// The functions on reals, in single precision.

namespace gravbox {

float sine(float radians);
float cosine(float radians);
float arctangent(float v);  // principal value, -pi/2..pi/2
// A negative argument ends the program at once with a report.
float squareRoot(float v);
float floorOf(float v);
float signOf(float v);  // -1, 0 or 1
float absoluteValue(float v);
// base^exponent by repeated multiplication; valid for a negative base.
float wholePower(float base, int exponent);

}  // namespace gravbox
