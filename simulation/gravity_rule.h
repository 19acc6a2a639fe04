#pragma once
// The numbers of the gravity pass, shared by its plain and its SIMD form.

namespace gravbox {

inline constexpr float pullDivisor = 1e9F;
inline constexpr float captureThreshold = 1.0F;  // a pull strictly above this captures
inline constexpr float frictionFactor = 0.9999F;

}  // namespace gravbox
