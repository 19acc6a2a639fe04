// The screen hash of the replay command: FNV-1a 64 over the colour indices, row by row.
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "replay/screen_hash.h"

namespace gravbox::replay {
namespace {

std::uint64_t hashOf(std::string_view text) {
  return fnv1a64({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(ScreenHash, IsFnv1a64) {
  // The published test values of FNV-1a, 64 bits.
  EXPECT_EQ(hashOf(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(hashOf("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(hashOf("foobar"), 0x85944171f73967e8ULL);
}

TEST(ScreenHash, TakesThePixelsRowByRowFromTheTopLeft) {
  auto fb = std::make_unique<Framebuffer>();
  std::vector<std::uint8_t> bytes(640 * 480, 0);
  EXPECT_EQ(screenHash(*fb), fnv1a64(bytes));
  for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {0, 1}, {5, 479}, {639, 479}}) {
    *fb = Framebuffer{};
    fb->pixels[y][x] = 15;
    std::fill(bytes.begin(), bytes.end(), 0);
    bytes[static_cast<std::size_t>(y) * 640 + x] = 15;
    EXPECT_EQ(screenHash(*fb), fnv1a64(bytes)) << x << "," << y;
  }
  fb->rowChanged[3] = true;  // the host's bookkeeping is not part of the picture
  fb->changed = true;
  EXPECT_EQ(screenHash(*fb), fnv1a64(bytes));
}

}  // namespace
}  // namespace gravbox::replay
