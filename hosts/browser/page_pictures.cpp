// The page's pictures of the screen: Save picture's PNG and Save GIF's
// animation, by gravbox-replay's own writers, into memory the page then reads.
// They belong to the page around the program: their buffers grow as the
// picture does, between passes, never inside one.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "pictures/gif_writer.h"
#include "pictures/png_writer.h"
#include "platform/platform_state.h"

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace gravbox {
namespace {

// A file in memory: what the writers write, for the page to copy out.
class MemoryFile {
 public:
  MemoryFile() = default;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { drop(); }

  std::FILE* open() {
    drop();
    file_ = open_memstream(&bytes_, &size_);
    return file_;
  }
  // The bytes written so far, once flushed; false when a write failed.
  bool flush() { return file_ != nullptr && std::fflush(file_) == 0 && !std::ferror(file_); }
  const char* bytes() const { return bytes_; }
  int size() const { return static_cast<int>(size_); }
  void drop() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(bytes_);
    file_ = nullptr;
    bytes_ = nullptr;
    size_ = 0;
  }

 private:
  std::FILE* file_ = nullptr;
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
};

MemoryFile picture;
MemoryFile animation;
std::optional<GifWriter> gif;

}  // namespace
}  // namespace gravbox

using namespace gravbox;

// The screen as gravbox-replay --png writes it: its length, the bytes at
// picture_bytes; 0 when it could not be written.
PAGE_EXPORT("png_of_screen") int pngOfScreen() {
  std::FILE* file = picture.open();
  if (file == nullptr || !writePng(file, screen) || !picture.flush()) {
    picture.drop();
    return 0;
  }
  return picture.size();
}
PAGE_EXPORT("picture_bytes") const char* pictureBytes() { return picture.bytes(); }

// A GIF as gravbox-replay --gif writes one, each frame shown `delay`
// hundredths of a second: 1 once opened, else 0.
PAGE_EXPORT("gif_open") int gifOpen(int delay) {
  gif.reset();
  std::FILE* file = animation.open();
  if (file == nullptr || !gif.emplace().open(file, delay)) {
    gif.reset();
    animation.drop();
    return 0;
  }
  return 1;
}

// The screen as the next frame: 1, or 0 when it could not be written.
PAGE_EXPORT("gif_add_frame") int gifAddFrame() { return gif && gif->addFrame(screen) ? 1 : 0; }
PAGE_EXPORT("gif_frames") int gifFrames() { return gif ? static_cast<int>(gif->frames()) : 0; }

// The trailer: the GIF's length, its bytes at gif_bytes until the next
// gif_open; 0 when it could not be written.
PAGE_EXPORT("gif_close") int gifClose() {
  const bool closed = gif && gif->close() && animation.flush();
  gif.reset();
  if (!closed) animation.drop();
  return closed ? animation.size() : 0;
}
PAGE_EXPORT("gif_bytes") const char* gifBytes() { return animation.bytes(); }
