#pragma once
// A button picture: 16 rows of characters, one pixel per character, the
// character's code giving the pixel's colour.

#include <array>
#include <string_view>

namespace gravbox {

inline constexpr int pictureHeight = 16;

struct Picture {
  int width;  // W, pixel columns: 66, 77 or 97
  // Row 0 at the top. Each row holds at least `width` characters; any after the
  // width-th are never read.
  std::array<std::string_view, pictureHeight> rows;
};

// The low four bits of (code - 64): "@" to "O" give 0 to 15, a space gives 0.
constexpr int pictureColour(char c) { return (static_cast<unsigned char>(c) - 64) & 15; }

}  // namespace gravbox
