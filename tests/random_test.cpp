// The random generator: its sequence follows from its seed alone, lies in [0, 1) and is PCG32's.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/random.h"

namespace gravbox {
namespace {

TEST(Random, EqualSeedsGiveEqualSequences) {
  float first[64], second[64], other[64];
  seedRandom(43200.0F);
  for (float& v : first) v = randomUnit();
  seedRandom(43200.0F);
  for (float& v : second) v = randomUnit();
  seedRandom(43200.055F);
  for (float& v : other) v = randomUnit();
  EXPECT_TRUE(std::equal(std::begin(first), std::end(first), std::begin(second)));
  EXPECT_FALSE(std::equal(std::begin(first), std::end(first), std::begin(other)));
}

TEST(Random, ValuesLieInTheHalfOpenUnitInterval) {
  seedRandom(1.0F);
  float lo = 1.0F, hi = 0.0F;
  for (int k = 0; k < 200000; ++k) {
    const float r = randomUnit();
    ASSERT_GE(r, 0.0F);
    ASSERT_LT(r, 1.0F);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  EXPECT_LT(lo, 0.001F);
  EXPECT_GT(hi, 0.999F);
  // The largest output the generator can give maps below 1 exactly.
  EXPECT_LT(static_cast<float>(0xFFFFFFFFU >> 8U) * 0x1p-24F, 1.0F);
}

TEST(Random, FollowsThePcg32ReferenceSequence) {
  // PCG32 seeded with initstate 42, initseq 54 gives these first outputs;
  // randomUnit keeps their top 24 bits.
  seedRandom(std::bit_cast<float>(42U));
  const std::uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
  for (const std::uint32_t e : expected) EXPECT_EQ(randomUnit(), static_cast<float>(e >> 8U) * 0x1p-24F);
}

}  // namespace
}  // namespace gravbox
