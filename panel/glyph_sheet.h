#pragma once
// A font kept as a sheet: its glyphs printed side by side, one space apart, so
// that the source shows the letters as they look.

#include <array>
#include <cstddef>
#include <string_view>

namespace gravbox {

inline constexpr int glyphWidth = 8;

template <std::size_t Rows>
using Glyph = std::array<std::string_view, Rows>;

// Glyph k (from 0) of the sheet.
template <std::size_t Rows>
constexpr Glyph<Rows> glyphOf(const Glyph<Rows>& sheet, int k) {
  Glyph<Rows> glyph{};
  const auto first = static_cast<std::size_t>(k) * (glyphWidth + 1);
  for (std::size_t r = 0; r < Rows; ++r) glyph[r] = sheet[r].substr(first, glyphWidth);
  return glyph;
}

// Every row holds `glyphs` glyphs of `ink` and `ground` characters, one space apart.
template <std::size_t Rows>
constexpr bool wellFormedSheet(const Glyph<Rows>& sheet, int glyphs, char ink, char ground) {
  for (const std::string_view row : sheet) {
    if (row.size() != static_cast<std::size_t>(glyphs * (glyphWidth + 1) - 1)) return false;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const bool gap = i % (glyphWidth + 1) == glyphWidth;
      if (gap ? row[i] != ' ' : row[i] != ink && row[i] != ground) return false;
    }
  }
  return true;
}

}  // namespace gravbox
