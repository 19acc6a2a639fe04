#pragma once
// An animated GIF of the screen, one frame at a time, with the 16 colours of
// the VGA palette, one delay for every frame, looping for ever.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "pictures/gif_lzw.h"

struct GifFileType;

namespace gravbox {

// Hundredths of a second between frames: fast enough to show the motion,
// slow enough for a person to follow it. A frame's delay is 16 bits.
inline constexpr int gifFrameDelay = 2;
inline constexpr int gifLongestFrameDelay = 65535;

class GifWriter {
 public:
  GifWriter() = default;
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  ~GifWriter();

  // Writes the header, the palette and the loop to file, which stays open;
  // each frame then shows for frameDelay hundredths of a second (1 to gifLongestFrameDelay).
  bool open(std::FILE* file, int frameDelay = gifFrameDelay);

  // Appends the framebuffer as the next frame, and clears its row marks as a
  // display does when it shows the screen: only the marked rows are looked
  // at, so every row written since the last frame must be marked. A frame
  // holds the smallest rectangle around the pixels that changed, the others
  // in it transparent where they must be; the rest stays from the frames before.
  bool addFrame(Framebuffer& framebuffer);

  // Writes the trailer. The file stays open.
  bool close();

  long frames() const { return frames_; }

  // What went wrong, when open, addFrame or close returned false.
  const std::string& error() const { return error_; }

 private:
  static constexpr int litWords = screenWidth / 64;
  struct Rectangle {
    int left, top, width, height;
  };

  bool failed(int gifError);
  // The whole screen becomes shown_.
  void takeScreen(Framebuffer& framebuffer);
  // Compares the marked rows with shown_, gathers the pixels that changed and
  // brings shown_ up to date; clears the marks.
  void takeChanges(Framebuffer& framebuffer);
  // The rectangle's pixels as they are.
  void codeWhole(const Framebuffer& framebuffer, Rectangle r);
  // The rectangle's changed pixels as they are, the others `clear` or 0.
  void codeChanges(const Framebuffer& framebuffer, Rectangle r, std::uint8_t clear);
  // How many runs of pixels not colour 0 shown_ has in the rectangle, row by
  // row; the count stops at `enough`.
  long litRuns(Rectangle r, long enough) const;
  void setLit(int x, int y, bool lit);

  GifFileType* gif_ = nullptr;
  GifLzw lzw_{static_cast<long>(screenWidth) * screenHeight};
  std::vector<std::uint8_t> shown_;     // the picture after the last frame, row by row
  std::vector<std::uint32_t> changed_;  // where pixels changed, y * screenWidth + x, in that order
  std::size_t changedCount_ = 0;
  unsigned changedColours_ = 0;  // bit c: a changed pixel is now colour c
  long erased_ = 0;              // changed pixels now colour 0
  int changedLeft_ = 0, changedRight_ = 0;  // the columns they span
  // Bit x % 64 of lit_[y * litWords + x / 64]: pixel (x, y) of shown_ is not
  // colour 0; bit w of litWordsUsed_[y]: word w of row y has such a pixel.
  std::vector<std::uint64_t> lit_;
  std::vector<std::uint16_t> litWordsUsed_;
  long frames_ = 0;
  int frameDelay_ = gifFrameDelay;
  std::string error_;
};

}  // namespace gravbox
