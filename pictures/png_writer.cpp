#include "pictures/png_writer.h"

#include <png.h>

#include "platform/vga_palette.h"

namespace gravbox {

namespace {

// libpng's own handler would print; the caller reports the failure in its one line.
[[noreturn]] void onError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void onWarning(png_structp /*png*/, png_const_charp /*message*/) {}

// Apart from writePng so that no local of this frame changes after setjmp.
bool writeImage(png_structp png, png_infop info, std::FILE* file, const Framebuffer& framebuffer) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  // 16 colours fit in 4 bits a pixel; packing turns our byte a pixel into that.
  png_set_IHDR(png, info, screenWidth, screenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {vgaPalette[i].red, vgaPalette[i].green, vgaPalette[i].blue};
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  png_set_packing(png);
  for (int y = 0; y < screenHeight; ++y) png_write_row(png, framebuffer.pixels[y]);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool writePng(std::FILE* file, const Framebuffer& framebuffer) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  const bool written = info != nullptr && writeImage(png, info, file, framebuffer);
  png_destroy_write_struct(&png, &info);
  return written;
}

}  // namespace gravbox
