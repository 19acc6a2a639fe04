#include "pictures/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>

#include "platform/vga_palette.h"

namespace gravbox {

namespace {

int writeToFile(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* file = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), file));
}

struct Rectangle {
  int left, top, width, height;
};

// The smallest rectangle that holds every pixel where the two pictures differ;
// one pixel at the top left when they are equal, since a frame cannot be empty.
Rectangle changedRectangle(const std::uint8_t* before, const Framebuffer& after) {
  int top = screenHeight, bottom = -1, left = screenWidth, right = -1;
  for (int y = 0; y < screenHeight; ++y) {
    const std::uint8_t* row = before + y * screenWidth;
    if (std::equal(row, row + screenWidth, after.pixels[y])) continue;
    top = std::min(top, y);
    bottom = y;
    int x0 = 0;
    while (row[x0] == after.pixels[y][x0]) ++x0;
    int x1 = screenWidth - 1;
    while (row[x1] == after.pixels[y][x1]) --x1;
    left = std::min(left, x0);
    right = std::max(right, x1);
  }
  if (bottom < 0) return {0, 0, 1, 1};
  return {left, top, right - left + 1, bottom - top + 1};
}

}  // namespace

GifWriter::~GifWriter() {
  if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

bool GifWriter::failed(int gifError) {
  const char* reason = GifErrorString(gifError);
  error_ = reason != nullptr ? reason : "GIF error";
  // A writer that has failed lets go of the file at once, so that nothing is
  // written to it later (the caller may close it as soon as it sees the failure).
  if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  gif_ = nullptr;
  return false;
}

bool GifWriter::open(std::FILE* file, int frameDelay) {
  frameDelay_ = frameDelay;
  int error = 0;
  gif_ = EGifOpen(file, writeToFile, &error);
  if (gif_ == nullptr) return failed(error);
  // The frame delay and the loop need the 89a format.
  EGifSetGifVersion(gif_, true);

  GifColorType colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = {vgaPalette[i].red, vgaPalette[i].green, vgaPalette[i].blue};
  const ColorMapObject map{16, 4, false, colours};  // copied by the screen description
  if (EGifPutScreenDesc(gif_, screenWidth, screenHeight, 8, 0, &map) == GIF_ERROR) return failed(gif_->Error);

  // The application extension that makes viewers loop: 0 repeats for ever.
  const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  const GifByteType loop[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof application, application) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof loop, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR)
    return failed(gif_->Error);

  shown_.assign(static_cast<std::size_t>(screenWidth) * screenHeight, 0);
  frames_ = 0;
  return true;
}

bool GifWriter::addFrame(const Framebuffer& framebuffer) {
  if (gif_ == nullptr) return false;
  // The first frame is whole: a viewer starts from the background, not from black.
  const Rectangle r = frames_ == 0 ? Rectangle{0, 0, screenWidth, screenHeight}
                                   : changedRectangle(shown_.data(), framebuffer);

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // later frames draw over this one
  control.UserInputFlag = false;
  control.DelayTime = frameDelay_;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR ||
      EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, nullptr) == GIF_ERROR)
    return failed(gif_->Error);

  for (int y = r.top; y < r.top + r.height; ++y) {
    std::uint8_t* row = shown_.data() + y * screenWidth;
    std::copy(framebuffer.pixels[y], framebuffer.pixels[y] + screenWidth, row);
    // giflib masks the line in place, so it gets our copy, not the screen.
    if (EGifPutLine(gif_, row + r.left, r.width) == GIF_ERROR) return failed(gif_->Error);
  }
  ++frames_;
  return true;
}

bool GifWriter::close() {
  if (gif_ == nullptr) return false;
  int error = 0;
  const int closed = EGifCloseFile(gif_, &error);
  gif_ = nullptr;
  return closed != GIF_ERROR || failed(error);
}

}  // namespace gravbox
