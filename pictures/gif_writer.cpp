#include "pictures/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/vga_palette.h"

namespace gravbox {

namespace {

int writeToFile(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* file = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), file));
}

constexpr unsigned allColours = 0xffffU;
constexpr bool little = std::endian::native == std::endian::little;

// Bit k: pixels 64k..64k+63 of the two rows differ. Most of a marked row is
// still what it was: this finds the few places to look at closely, sixteen
// pixels at a time in the compiler's vectors.
std::uint32_t differingParts(const std::uint8_t* a, const std::uint8_t* b) {
  typedef std::uint8_t Bytes __attribute__((vector_size(16)));
  std::uint32_t parts = 0;
  for (int x = 0; x < screenWidth; x += 64) {
    Bytes differ{};
    for (int k = 0; k < 64; k += 16) {
      Bytes p, q;
      std::memcpy(&p, a + x + k, sizeof p);
      std::memcpy(&q, b + x + k, sizeof q);
      differ |= p ^ q;
    }
    std::uint64_t halves[2];
    std::memcpy(halves, &differ, sizeof halves);
    if ((halves[0] | halves[1]) != 0) parts |= 1U << (x / 64);
  }
  return parts;
}

// The bits of word w of a row's lit_ that stand for columns left..right-1.
std::uint64_t columnsOf(int w, int left, int right) {
  const int from = std::max(left - w * 64, 0), to = std::min(right - w * 64, 64);
  if (from >= to) return 0;
  const std::uint64_t upTo = to == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << to) - 1;
  return upTo & (~std::uint64_t{0} << from);
}

// Bit w: word w of a row's lit_ stands for some of columns left..right-1.
std::uint16_t wordsOf(int left, int right) {
  return static_cast<std::uint16_t>(((1U << ((right + 63) / 64)) - 1) & ~((1U << (left / 64)) - 1));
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
  // 4 bits a pixel: the code size giflib writes before each image's codes.
  static_assert(GifLzw::minimumCodeSize == 4);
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
  changed_.assign(shown_.size(), 0);
  lit_.assign(static_cast<std::size_t>(screenHeight) * litWords, 0);
  litWordsUsed_.assign(screenHeight, 0);
  frames_ = 0;
  return true;
}

void GifWriter::setLit(int x, int y, bool lit) {
  std::uint64_t& word = lit_[static_cast<std::size_t>(y) * litWords + static_cast<std::size_t>(x / 64)];
  const std::uint64_t bit = std::uint64_t{1} << (x % 64);
  word = lit ? word | bit : word & ~bit;
  const auto used = static_cast<std::uint16_t>(1U << (x / 64));
  litWordsUsed_[y] = static_cast<std::uint16_t>(word != 0 ? litWordsUsed_[y] | used : litWordsUsed_[y] & ~used);
}

void GifWriter::takeScreen(Framebuffer& framebuffer) {
  std::copy(&framebuffer.pixels[0][0], &framebuffer.pixels[0][0] + shown_.size(), shown_.begin());
  for (int y = 0; y < screenHeight; ++y)
    for (int x = 0; x < screenWidth; ++x) setLit(x, y, framebuffer.pixels[y][x] != 0);
  std::fill(std::begin(framebuffer.rowChanged), std::end(framebuffer.rowChanged), false);
  framebuffer.changed = false;
}

void GifWriter::takeChanges(Framebuffer& framebuffer) {
  std::size_t count = 0;
  unsigned colours = 0;
  long erased = 0;
  int left = screenWidth, right = -1;
  for (int y = 0; y < screenHeight; ++y) {
    if (!framebuffer.rowChanged[y]) continue;
    framebuffer.rowChanged[y] = false;
    const std::uint8_t* now = framebuffer.pixels[y];
    std::uint8_t* was = shown_.data() + static_cast<std::ptrdiff_t>(y) * screenWidth;
    const std::size_t first = count;
    for (std::uint32_t parts = differingParts(now, was); parts != 0; parts &= parts - 1) {
      const int x = std::countr_zero(parts) * 64;
      for (int k = 0; k < 64; k += 8) {
        std::uint64_t a = 0, b = 0;
        std::memcpy(&a, now + x + k, sizeof a);
        std::memcpy(&b, was + x + k, sizeof b);
        // The differing bytes of the word, from the first pixel on.
        for (std::uint64_t d = a ^ b; d != 0;) {
          const int byte = (little ? std::countr_zero(d) : std::countl_zero(d)) / 8;
          d &= ~(std::uint64_t{0xff} << (little ? byte * 8 : 56 - byte * 8));
          const int i = x + k + byte;
          changed_[count++] = static_cast<std::uint32_t>(y * screenWidth + i);
          colours |= 1U << now[i];
          erased += now[i] == 0 ? 1 : 0;
          if ((now[i] == 0) != (was[i] == 0)) setLit(i, y, now[i] != 0);
          was[i] = now[i];
        }
      }
    }
    if (count == first) continue;  // written, but put back as it was
    left = std::min(left, static_cast<int>(changed_[first] % screenWidth));
    right = std::max(right, static_cast<int>(changed_[count - 1] % screenWidth));
  }
  framebuffer.changed = false;
  changedCount_ = count;
  changedColours_ = colours;
  erased_ = erased;
  changedLeft_ = left;
  changedRight_ = right;
}

void GifWriter::codeWhole(const Framebuffer& framebuffer, Rectangle r) {
  for (int y = r.top; y < r.top + r.height; ++y) {
    const std::uint8_t* p = framebuffer.pixels[y] + r.left;
    const std::uint8_t* end = p + r.width;
    while (p != end) {
      const std::uint8_t* q = p + 1;
      while (q != end && *q == *p) ++q;
      lzw_.run(*p, q - p);
      p = q;
    }
  }
}

long GifWriter::litRuns(Rectangle r, long enough) const {
  const int right = r.left + r.width;
  const std::uint16_t words = wordsOf(r.left, right);
  long runs = 0;
  for (int y = r.top; y < r.top + r.height && runs < enough; ++y) {
    if ((litWordsUsed_[y] & words) == 0) continue;
    const std::uint64_t* lit = &lit_[static_cast<std::size_t>(y) * litWords];
    std::uint64_t before = 0;  // the pixel before the word is not 0
    for (int w = r.left / 64; w * 64 < right; ++w) {
      const std::uint64_t bits = lit[w] & columnsOf(w, r.left, right);
      for (std::uint64_t starts = bits & ~(bits << 1 | before); starts != 0; starts &= starts - 1) ++runs;
      before = bits >> 63;
    }
  }
  return runs;
}

void GifWriter::codeChanges(const Framebuffer& framebuffer, Rectangle r, std::uint8_t clear) {
  // LZW codes a long run of one colour in few codes, and the runs of two
  // colours in many more. So the unchanged pixels are all clear; or, when
  // the pixels erased (to 0, the background) outnumber the runs of other
  // colours among the unchanged ones, they are 0 where they are 0, and the
  // erased pixels join the background's runs. The changed pixels not 0 are
  // among the runs counted, each at most one: hence the count against all
  // the changed pixels.
  const auto changed = static_cast<long>(changedCount_);
  const bool keepZeros = clear != 0 && erased_ > 0 && litRuns(r, changed + 1) <= changed;
  long zeros = 0;  // runs of 0 go to the coder as one
  auto put = [&](std::uint8_t colour, long length) {
    if (colour == 0) {
      zeros += length;
      return;
    }
    lzw_.run(0, zeros);
    zeros = 0;
    lzw_.run(colour, length);
  };
  const int right = r.left + r.width;
  const std::uint16_t words = wordsOf(r.left, right);
  // Pixels x..end-1 of row y, all unchanged.
  auto unchanged = [&](int y, int x, int end) {
    if (!keepZeros || (litWordsUsed_[y] & words) == 0) {
      put(keepZeros ? 0 : clear, end - x);
      return;
    }
    const std::uint64_t* lit = &lit_[static_cast<std::size_t>(y) * litWords];
    while (x < end) {
      const bool on = (lit[x / 64] >> (x % 64) & 1U) != 0;
      // Where the row turns from 0 to another colour, or back.
      int w = x / 64;
      std::uint64_t turns = (on ? ~lit[w] : lit[w]) & (~std::uint64_t{0} << (x % 64));
      while (turns == 0 && ++w < litWords) turns = on ? ~lit[w] : lit[w];
      const int turn = std::min(end, turns == 0 ? screenWidth : w * 64 + std::countr_zero(turns));
      put(on ? clear : 0, turn - x);
      x = turn;
    }
  };
  std::size_t i = 0;
  for (int y = r.top; y < r.top + r.height; ++y) {
    const int changedRow = i < changedCount_ ? static_cast<int>(changed_[i] / screenWidth) : r.top + r.height;
    if (y < changedRow && !keepZeros) {
      // Unchanged rows up to the next changed pixel's, all clear.
      put(clear, static_cast<long>(changedRow - y) * r.width);
      y = changedRow - 1;
      continue;
    }
    int x = r.left;
    for (; i < changedCount_ && static_cast<int>(changed_[i] / screenWidth) == y; ++i) {
      const int at = static_cast<int>(changed_[i] % screenWidth);
      unchanged(y, x, at);
      put(framebuffer.pixels[y][at], 1);
      x = at + 1;
    }
    unchanged(y, x, right);
  }
  lzw_.run(0, zeros);
}

bool GifWriter::addFrame(Framebuffer& framebuffer) {
  if (gif_ == nullptr) return false;
  Rectangle r{0, 0, screenWidth, screenHeight};
  int clear = NO_TRANSPARENT_COLOR;
  lzw_.begin();
  if (frames_ == 0) {
    // The first frame is whole: a viewer starts from the background, not from black.
    takeScreen(framebuffer);
    codeWhole(framebuffer, r);
  } else {
    takeChanges(framebuffer);
    if (changedCount_ == 0) {
      // A frame cannot be empty: one clear pixel. An unchanged screen still takes its frame's time.
      r = {0, 0, 1, 1};
      clear = 0;
      lzw_.run(0, 1);
    } else {
      const int top = static_cast<int>(changed_[0] / screenWidth);
      const int bottom = static_cast<int>(changed_[changedCount_ - 1] / screenWidth);
      r = {changedLeft_, top, changedRight_ - changedLeft_ + 1, bottom - top + 1};
      // Clear is a colour that no changed pixel has; when every colour is
      // taken, the rectangle is stored as it is.
      if (changedColours_ != allColours) {
        clear = std::countr_one(changedColours_);
        codeChanges(framebuffer, r, static_cast<std::uint8_t>(clear));
      } else {
        codeWhole(framebuffer, r);
      }
    }
  }

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;  // later frames draw over this one
  control.UserInputFlag = false;
  control.DelayTime = frameDelay_;
  control.TransparentColor = clear;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR ||
      EGifPutImageDesc(gif_, r.left, r.top, r.width, r.height, false, nullptr) == GIF_ERROR)
    return failed(gif_->Error);
  // The coded pixels go out as they are, block by block, then the empty block that ends them.
  const std::span<const std::uint8_t> blocks = lzw_.finish();
  for (std::size_t at = 0; at < blocks.size(); at += blocks[at] + 1U)
    if (EGifPutCodeNext(gif_, &blocks[at]) == GIF_ERROR) return failed(gif_->Error);
  if (EGifPutCodeNext(gif_, nullptr) == GIF_ERROR) return failed(gif_->Error);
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
