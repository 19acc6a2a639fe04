/*
 * Draws numbers from the state in platformState.random, either by stepping the generator or, while
 * a script is set, by reading the script's next entry. Reseeding leaves a script in force.
 */
#include "platform/random.h"

#include <cstring>
#include <stdexcept>

#include "platform/platform_state.h"

namespace gravbox {

namespace {

std::uint32_t next(RandomState& rng) {
  const std::uint64_t old = rng.state;
  rng.state = old * 6364136223846793005ULL + rng.increment;
  const auto xorShifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
  const auto rot = static_cast<std::uint32_t>(old >> 59U);
  // A rotation to the right: when rot is 0 the mask makes the left shift 0 as well, not 32, which
  // would be undefined.
  return (xorShifted >> rot) | (xorShifted << ((-rot) & 31U));
}

void seed(RandomState& rng, std::uint64_t initState, std::uint64_t initSeq) {
  rng.state = 0U;
  rng.increment = (initSeq << 1U) | 1U;
  next(rng);
  rng.state += initState;
  next(rng);
}

std::uint32_t bitsOf(float f) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

void seedRandom(float s) { seed(platformState.random, bitsOf(s), 54U); }

float randomUnit() {
  RandomState& rng = platformState.random;
  if (rng.script != nullptr) [[unlikely]] {
    if (rng.scriptUsed == rng.scriptLength) throw std::logic_error("scripted random numbers ran out");
    return rng.script[rng.scriptUsed++];
  }
  // 24 bits fit a float exactly, so the largest result is 1 - 2^-24 and nothing rounds up to 1.
  return static_cast<float>(next(rng) >> 8U) * 0x1p-24F;
}

// Keeps the pointer, not a copy: the array must outlive its use.
void useScriptedRandom(const float* values, std::size_t count) {
  RandomState& rng = platformState.random;
  rng.script = values;
  rng.scriptLength = count;
  rng.scriptUsed = 0;
}

void useGeneratorRandom() { useScriptedRandom(nullptr, 0); }

std::size_t scriptedRandomUsed() { return platformState.random.scriptUsed; }

}  // namespace gravbox
