#pragma once
// The random generator: PCG32 (XSH-RR), so that a run is the same on every
// build and host for the same seed.

#include <cstddef>
#include <cstdint>

namespace gravbox {

struct RandomState {
  // The generator's state and its stream (always odd once seeded).
  std::uint64_t state = 0;
  std::uint64_t increment = 0;
  // A test's list of numbers, taken in order instead of the generator's while set.
  const float* script = nullptr;
  std::size_t scriptLength = 0;
  std::size_t scriptUsed = 0;
};

// Restarts the sequence from the seed's single-precision bit pattern.
void seedRandom(float seed);

// Uniform in 0 <= r < 1: the top 24 bits of the next output, times 2^-24.
float randomUnit();

// Tests replace the generator by a list of numbers, taken in order; running
// past the end of the list is an error of the test.
void useScriptedRandom(const float* values, std::size_t count);
void useGeneratorRandom();
std::size_t scriptedRandomUsed();

}  // namespace gravbox
