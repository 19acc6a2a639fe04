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
// far end and its colour.
struct GaugeDrawing {
  int cx, cy;      // 0..1023
  int endX, endY;  // within needleReach of the centre
  unsigned colour;

  std::uint64_t code() const {
    const auto field = [](int v, unsigned shift) { return static_cast<std::uint64_t>(v) << shift; };
    return field(cx, 0) | field(cy, 10) | field(endX - cx + needleReach, 20) | field(endY - cy + needleReach, 26) |
           static_cast<std::uint64_t>(colour) << 32U;
  }
  static GaugeDrawing of(std::uint64_t code) {
    const auto field = [&](unsigned shift, unsigned bits) { return static_cast<int>(code >> shift & ((1U << bits) - 1U)); };
    const int cx = field(0, 10), cy = field(10, 10);
    return {cx, cy, cx + field(20, 6) - needleReach, cy + field(26, 6) - needleReach, static_cast<unsigned>(field(32, 4))};
  }
  bool sameCell(const GaugeDrawing& other) const { return cx == other.cx && cy == other.cy; }
};

// Remembered only for a whole pixel centre with the cell on the screen and the
// needle on the face, so that all the drawing stays inside the watched cell;
// any other look is simply drawn every time.
std::optional<GaugeDrawing> drawingOf(const GaugeLook& look) {
  if (!(look.cx >= cellReach && look.cx <= screenWidth - 1 - cellReach && look.cy >= cellReach &&
        look.cy <= screenHeight - 1 - cellReach))
    return std::nullopt;
  const auto cx = static_cast<int>(toPixel(look.cx));
  const auto cy = static_cast<int>(toPixel(look.cy));
  if (static_cast<float>(cx) != look.cx || static_cast<float>(cy) != look.cy) return std::nullopt;
  if (!(look.endX - look.cx >= -needleReach && look.endX - look.cx <= needleReach &&
        look.endY - look.cy >= -needleReach && look.endY - look.cy <= needleReach))
    return std::nullopt;  // also every end that is not a number
  return GaugeDrawing{cx, cy, static_cast<int>(toPixel(look.endX)), static_cast<int>(toPixel(look.endY)),
                 static_cast<unsigned>(look.needleColour) & 15U};
}

}  // namespace

void redrawGauge(int i) {
  // Most gauges still show their look: where the needle's end pixels are
  // certain from the velocity's direction alone, that is found without the
  // trigonometry.
  if (i < watchedAreaSlots) {
    const std::optional<std::uint64_t> shown = watchedDrawing(i);
    GaugeLook predicted{};
    if (shown && predictedLook(i, predicted)) {
      const std::optional<GaugeDrawing> drawing = drawingOf(predicted);
      if (drawing && drawing->code() == *shown) {
        if (drawing->colour != gaugeFaceColour)
          markRowsWritten(drawing->cy < drawing->endY ? drawing->cy : drawing->endY,
                          drawing->cy > drawing->endY ? drawing->cy : drawing->endY);
        return;
      }
    }
  }
  // Otherwise the look is worked out through the same functions as drawGauge.
  const GaugeLook look = gaugeLook(i);
  const std::optional<GaugeDrawing> drawing = i < watchedAreaSlots ? drawingOf(look) : std::nullopt;
  const std::uint64_t code = drawing ? drawing->code() : 0;
  const std::optional<std::uint64_t> shownCode = drawing ? watchedDrawing(i) : std::nullopt;
  if (shownCode && *shownCode == code) {
    // Drawn afresh, its face would blank the lit needle and the needle put it
    // back: no pixel changes, but the needle's rows count as written, and the
    // screen's marks stay as the plain drawing leaves them.
    if (drawing->colour != gaugeFaceColour)
      markRowsWritten(drawing->cy < drawing->endY ? drawing->cy : drawing->endY,
                      drawing->cy > drawing->endY ? drawing->cy : drawing->endY);
    return;
  }
  if (shownCode && GaugeDrawing::of(*shownCode).sameCell(*drawing)) {
    // The cell shows this gauge with another needle. Painting it afresh would
    // change just the old needle's pixels (to the face) and the new one's, in
    // this order, so those two lines alone leave the same screen.
    const GaugeDrawing shown = GaugeDrawing::of(*shownCode);
    drawLine(shown.cx, shown.cy, shown.endX, shown.endY, gaugeFaceColour);
    drawLine(look.cx, look.cy, look.endX, look.endY, look.needleColour);
  } else {
    paintGauge(look);
  }
  if (drawing)
    watchArea(i, drawing->cx - cellReach, drawing->cy - cellReach, drawing->cx + cellReach, drawing->cy + cellReach,
              code);
}

}  // namespace gravbox
