#pragma once
// The LZW coding of a GIF image's pixels, in 16 colours, fed as runs of one
// colour: a run walks the table's strings of that colour in one step, so a
// long run costs about as much as the codes it yields, not one look-up a pixel.
// The codes are those of plain greedy LZW.

#include <cstdint>
#include <span>
#include <vector>

namespace gravbox {

class GifLzw {
 public:
  // Pixels are colour indices 0..15.
  static constexpr int minimumCodeSize = 4;

  // The largest image it takes, in pixels: its output has room for that many codes.
  explicit GifLzw(long maximumPixels);

  // Starts an image.
  void begin();
  // The next `length` pixels of the image, all `colour`.
  void run(std::uint8_t colour, long length);
  // Ends the image: its coded pixels as the GIF's data sub-blocks, each a
  // length byte and up to 255 bytes, without the empty block that closes them.
  std::span<const std::uint8_t> finish();

 private:
  static constexpr int colours = 16;
  static constexpr int clearCode = colours, endCode = colours + 1, firstFree = colours + 2;
  // The table is cleared before it would hold code 4095, as giflib's own coder
  // does, so that no decoder meets a table that is full.
  static constexpr int lastCode = 4094;
  static constexpr std::uint8_t noColour = 0xff;

  // What changes as pixels are coded, apart from the table.
  struct State {
    int current = -1;  // the string being matched, -1 before the first pixel
    int next = firstFree;
    int width = minimumCodeSize + 1;
    std::uint64_t bits = 0;  // coded but not yet in codes_
    int bitCount = 0;
    std::size_t size = 0;  // bytes in codes_
  };

  // The table as it starts, and after every clear code: the one-pixel strings.
  void reset();
  void put(State& s, unsigned code);
  // Ends the string s.current, which `colour` does not extend.
  void emit(State& s, std::uint8_t colour);

  // The table as a tree: child_[code * colours + c] is the code of that
  // string followed by colour c, 0 when there is none (code 0 is never a child).
  std::vector<std::uint16_t> child_;
  // For the strings of one colour repeated: which colour (noColour for any
  // other string) and how often; chain_[c * 4096 + n] is the code of c n times,
  // for n up to chainLength_[c].
  std::vector<std::uint8_t> runColour_;
  std::vector<std::uint16_t> runLength_;
  std::vector<std::uint16_t> chain_;
  std::uint16_t chainLength_[colours] = {};

  State state_;
  std::vector<std::uint8_t> codes_;  // the image's codes, bit by bit
  std::vector<std::uint8_t> out_;    // the same in blocks
};

}  // namespace gravbox
