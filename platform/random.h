#pragma once
// The random generator: PCG32 (XSH-RR), so that a run is the same on every
// build and host for the same seed.

#include <cstddef>
#include <cstdint>

namespace gravbox {

// Restarts the sequence from the seed's single-precision bit pattern.
void seedRandom(float seed);

// Uniform in 0 <= r < 1: the top 24 bits of the next output, times 2^-24.
float randomUnit();

// The next raw 32-bit output of the generator.
std::uint32_t randomBits();

// Tests replace the generator by a list of numbers, taken in order; running
// past the end of the list is an error of the test.
void useScriptedRandom(const float* values, std::size_t count);
void useGeneratorRandom();
std::size_t scriptedRandomUsed();

}  // namespace gravbox
