#pragma once
// The screen as an indexed PNG with the 16 colours of the VGA palette.

#include <cstdio>

#include "platform/framebuffer.h"

namespace gravbox {

// Writes the whole PNG to file, which stays open. False when libpng or a write failed.
bool writePng(std::FILE* file, const Framebuffer& framebuffer);

}  // namespace gravbox
