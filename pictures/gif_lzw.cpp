#include "pictures/gif_lzw.h"

#include <algorithm>
#include <cstring>

namespace gravbox {

namespace {
constexpr int tableSize = 4096;
}

// At most one code a pixel, with a clear code now and then, none wider than
// 12 bits, and a length byte for every 255: two bytes a pixel hold them all.
GifLzw::GifLzw(long maximumPixels)
    : child_(static_cast<std::size_t>(tableSize) * colours),
      runColour_(tableSize, noColour),
      runLength_(tableSize),
      chain_(static_cast<std::size_t>(tableSize) * colours),
      codes_(static_cast<std::size_t>(maximumPixels + 16) * 2 + 64),
      out_(codes_.size() + codes_.size() / 255 + 2) {}

// Out of line: rare, and the coding loop stays small without it.
[[gnu::noinline]] void GifLzw::reset() {
  // Only the strings in use have children to forget: the one-pixel strings
  // here, the others as their codes are given out again.
  std::fill(child_.begin(), child_.begin() + colours * colours, 0);
  for (int c = 0; c < colours; ++c) {
    runColour_[c] = static_cast<std::uint8_t>(c);
    runLength_[c] = 1;
    chain_[static_cast<std::size_t>(c) * tableSize + 1] = static_cast<std::uint16_t>(c);
    chainLength_[c] = 1;
  }
}

void GifLzw::begin() {
  state_ = State{};
  reset();
  put(state_, clearCode);
}

inline void GifLzw::put(State& s, unsigned code) {
  s.bits |= static_cast<std::uint64_t>(code) << s.bitCount;
  s.bitCount += s.width;
  if (s.bitCount >= 32) {
    std::uint8_t* to = codes_.data() + s.size;
    for (int i = 0; i < 4; ++i) to[i] = static_cast<std::uint8_t>(s.bits >> (8 * i));
    s.size += 4;
    s.bits >>= 32;
    s.bitCount -= 32;
  }
}

inline void GifLzw::emit(State& s, std::uint8_t colour) {
  put(s, static_cast<unsigned>(s.current));
  if (s.next > lastCode) [[unlikely]] {
    put(s, clearCode);
    reset();
    s.next = firstFree;
    s.width = minimumCodeSize + 1;
  } else {
    // A code one past the widest so far needs one bit more, from the next code on.
    if (s.next == 1 << s.width) ++s.width;
    const auto code = static_cast<std::uint16_t>(s.next++);
    std::uint16_t* table = child_.data();
    table[static_cast<std::size_t>(s.current) * colours + colour] = code;
    std::memset(table + static_cast<std::size_t>(code) * colours, 0, colours * sizeof *table);
    if (runColour_[s.current] == colour) {
      // Only the longest run of a colour has no child of that colour.
      const int length = runLength_[s.current] + 1;
      runColour_[code] = colour;
      runLength_[code] = static_cast<std::uint16_t>(length);
      chain_[static_cast<std::size_t>(colour) * tableSize + length] = code;
      chainLength_[colour] = static_cast<std::uint16_t>(length);
    } else {
      runColour_[code] = noColour;
    }
  }
  s.current = colour;
}

void GifLzw::run(std::uint8_t colour, long length) {
  if (length <= 0) return;
  // The state in locals, which the stores of output bytes cannot be taken to change.
  State s = state_;
  if (s.current < 0) {
    s.current = colour;
    --length;
  }
  const std::uint16_t* chain = chain_.data() + static_cast<std::size_t>(colour) * tableSize;
  while (length > 0) {
    if (runColour_[s.current] == colour) {
      // colour n times, as far as the table's longest run of it goes
      const int n = runLength_[s.current];
      if (length <= chainLength_[colour] - n) {
        s.current = chain[n + length];
        break;
      }
      length -= chainLength_[colour] - n;
      s.current = chain[chainLength_[colour]];
      // The longest run ends here, and the next string starts with colour:
      // each turn gives one code, and a run one longer to the table, which
      // the next turn goes to the end of, until the pixels do not reach it.
      for (;;) {
        emit(s, colour);
        --length;
        const int longest = chainLength_[colour];
        if (length <= longest - 1) {
          s.current = chain[1 + length];
          length = 0;
          break;
        }
        length -= longest - 1;
        s.current = chain[longest];
      }
      break;
    }
    const std::uint16_t next = child_[static_cast<std::size_t>(s.current) * colours + colour];
    if (next != 0) {
      s.current = next;
      --length;
      continue;
    }
    emit(s, colour);
    --length;
  }
  state_ = s;
}

std::span<const std::uint8_t> GifLzw::finish() {
  State& s = state_;
  if (s.current >= 0) put(s, static_cast<unsigned>(s.current));
  put(s, endCode);
  for (; s.bitCount > 0; s.bitCount -= 8, s.bits >>= 8) codes_[s.size++] = static_cast<std::uint8_t>(s.bits);
  s.bitCount = 0;
  // Cut into blocks of 255 bytes and the rest, each after its length.
  std::size_t size = 0;
  for (std::size_t at = 0; at < s.size; at += 255) {
    const std::size_t length = std::min<std::size_t>(255, s.size - at);
    out_[size++] = static_cast<std::uint8_t>(length);
    std::memcpy(out_.data() + size, codes_.data() + at, length);
    size += length;
  }
  return {out_.data(), size};
}

}  // namespace gravbox
