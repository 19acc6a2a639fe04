#include "platform/random.h"

#include <bit>
#include <stdexcept>

namespace gravbox {

namespace {

struct Pcg32 {
  std::uint64_t state = 0;
  std::uint64_t inc = 0;
};

Pcg32 generator;

std::uint32_t next(Pcg32& rng) {
  const std::uint64_t old = rng.state;
  rng.state = old * 6364136223846793005ULL + rng.inc;
  const auto xorShifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
  const auto rot = static_cast<std::uint32_t>(old >> 59U);
  return (xorShifted >> rot) | (xorShifted << ((-rot) & 31U));
}

void seed(Pcg32& rng, std::uint64_t initState, std::uint64_t initSeq) {
  rng.state = 0U;
  rng.inc = (initSeq << 1U) | 1U;
  next(rng);
  rng.state += initState;
  next(rng);
}

const float* script = nullptr;
std::size_t scriptLength = 0;
std::size_t scriptUsed = 0;

}  // namespace

void seedRandom(float s) { seed(generator, std::bit_cast<std::uint32_t>(s), 54U); }

std::uint32_t randomBits() { return next(generator); }

float randomUnit() {
  if (script != nullptr) [[unlikely]] {
    if (scriptUsed == scriptLength) throw std::logic_error("scripted random numbers ran out");
    return script[scriptUsed++];
  }
  return static_cast<float>(next(generator) >> 8U) * 0x1p-24F;
}

void useScriptedRandom(const float* values, std::size_t count) {
  script = values;
  scriptLength = count;
  scriptUsed = 0;
}

void useGeneratorRandom() {
  script = nullptr;
  scriptLength = 0;
  scriptUsed = 0;
}

std::size_t scriptedRandomUsed() { return scriptUsed; }

}  // namespace gravbox
