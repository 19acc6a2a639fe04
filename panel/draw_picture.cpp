/*
 * Turns a picture's characters into pixels; with left = 100, a 66-wide one covers x 101 to 166.
 */
#include "panel/draw_picture.h"

#include "platform/framebuffer.h"

namespace gravbox {

void drawPicture(const Picture& picture, int left, int top) {
  for (int c = 1; c <= picture.width; ++c)
    for (int r = 0; r < pictureHeight; ++r) setPixel(left + c, top + r, pictureColour(picture.rows[r][c - 1]));
}

}  // namespace gravbox
