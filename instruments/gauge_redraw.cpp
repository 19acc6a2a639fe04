#include "instruments/gauge_redraw.h"

#include <cstdint>
#include <optional>

#include "instruments/gauge.h"
#include "platform/framebuffer.h"
#include "platform/screen_watch.h"

namespace gravbox {

namespace {

constexpr int cellReach = 17;    // the outline lies 17 pixels from the centre
constexpr int needleReach = 16;  // a needle beyond the face is never remembered

// Everything paintGauge hands to the drawing services, as the pixels they
// round it to: the centre (the outline and face follow from it), the needle's
// far end and its colour. Remembered only for a whole pixel centre with the
// cell on the screen and the needle on the face, so that all the drawing
// stays inside the watched cell; any other look is simply drawn every time.
std::optional<std::uint64_t> drawingCode(const GaugeLook& look) {
  if (!(look.cx >= cellReach && look.cx <= screenWidth - 1 - cellReach && look.cy >= cellReach &&
        look.cy <= screenHeight - 1 - cellReach))
    return std::nullopt;
  const long long cx = toPixel(look.cx);
  const long long cy = toPixel(look.cy);
  if (static_cast<float>(cx) != look.cx || static_cast<float>(cy) != look.cy) return std::nullopt;
  if (!(look.endX - look.cx >= -needleReach && look.endX - look.cx <= needleReach &&
        look.endY - look.cy >= -needleReach && look.endY - look.cy <= needleReach))
    return std::nullopt;  // also every end that is not a number
  const long long dx = toPixel(look.endX) - cx + needleReach;
  const long long dy = toPixel(look.endY) - cy + needleReach;
  const auto colour = static_cast<unsigned>(look.needleColour) & 15U;
  return static_cast<std::uint64_t>(cx) | static_cast<std::uint64_t>(cy) << 10U |
         static_cast<std::uint64_t>(dx) << 20U | static_cast<std::uint64_t>(dy) << 26U |
         static_cast<std::uint64_t>(colour) << 32U;
}

constexpr std::uint64_t cellBits = (1U << 20U) - 1U;  // the centre's part of a code

// The needle that a code describes, drawn again in the face's colour.
void eraseNeedle(std::uint64_t code) {
  const auto cx = static_cast<double>(code & 1023U);
  const auto cy = static_cast<double>(code >> 10U & 1023U);
  const auto dx = static_cast<double>(code >> 20U & 63U) - needleReach;
  const auto dy = static_cast<double>(code >> 26U & 63U) - needleReach;
  drawLine(cx, cy, cx + dx, cy + dy, gaugeFaceColour);
}

}  // namespace

void redrawGauge(int i) {
  // The look is worked out every time, through the same functions as drawGauge.
  const GaugeLook look = gaugeLook(i);
  const std::optional<std::uint64_t> code = i < watchedAreaSlots ? drawingCode(look) : std::nullopt;
  const std::optional<std::uint64_t> shown = code ? watchedDrawing(i) : std::nullopt;
  if (shown && *shown == *code) return;
  if (shown && (*shown & cellBits) == (*code & cellBits)) {
    // The cell shows this gauge with another needle. Painting it afresh would
    // change just the old needle's pixels (to the face) and the new one's, in
    // this order, so those two lines alone leave the same screen.
    eraseNeedle(*shown);
    drawLine(look.cx, look.cy, look.endX, look.endY, look.needleColour);
  } else {
    paintGauge(look);
  }
  if (code) {
    const int cx = static_cast<int>(look.cx);
    const int cy = static_cast<int>(look.cy);
    watchArea(i, cx - cellReach, cy - cellReach, cx + cellReach, cy + cellReach, *code);
  }
}

}  // namespace gravbox
