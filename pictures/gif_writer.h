#pragma once
// An animated GIF of the screen, one frame at a time, with the 16 colours of
// the VGA palette, one delay for every frame, looping for ever.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/platform_state.h"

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

  // Appends the framebuffer as the next frame. Only the rectangle that changed
  // since the last frame is stored; the rest stays from the frames before.
  bool addFrame(const Framebuffer& framebuffer);

  // Writes the trailer. The file stays open.
  bool close();

  long frames() const { return frames_; }

  // What went wrong, when open, addFrame or close returned false.
  const std::string& error() const { return error_; }

 private:
  bool failed(int gifError);

  GifFileType* gif_ = nullptr;
  std::vector<std::uint8_t> shown_;  // the picture after the last frame, row by row
  long frames_ = 0;
  int frameDelay_ = gifFrameDelay;
  std::string error_;
};

}  // namespace gravbox
