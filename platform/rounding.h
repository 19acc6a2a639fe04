#pragma once

namespace gravbox {

inline constexpr int roundToIntMin = -32768;
inline constexpr int roundToIntMax = 32767;

// Nearest integer, ties to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). A value beyond
// -32768..32767 (or not a number) records an overflow fault and gives the
// nearest end of the range.
int roundToInt(double value);

}  // namespace gravbox
