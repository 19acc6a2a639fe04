#pragma once

#include "panel/picture.h"

namespace gravbox {

// Paints the picture column by column from the left, each column from top to
// bottom, one setPixel per pixel: column c (from 1) at x = left + c, row r at
// y = top + r. Spaces are black, so the whole W x 16 rectangle is rewritten.
void drawPicture(const Picture& picture, int left, int top);

}  // namespace gravbox
