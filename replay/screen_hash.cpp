/*
 * Folds the whole pixel array, taken as one flat run of bytes, into 64 bits.
 */
#include "replay/screen_hash.h"

namespace gravbox::replay {

std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::uint8_t b : bytes) {
    // The xor comes before the multiply, which wraps modulo 2^64.
    hash ^= b;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::uint64_t screenHash(const Framebuffer& framebuffer) {
  return fnv1a64({&framebuffer.pixels[0][0], sizeof framebuffer.pixels});
}

}  // namespace gravbox::replay
