#include "instruments/gauge_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "instruments/gauge.h"
#include "platform/framebuffer.h"
#include "platform/rounding.h"
#include "platform/screen_watch.h"
#include "state/program_state.h"

namespace gravbox {

GaugeCache gaugeCacheTables;

void startGaugeCache() {
  // All bytes 0 is an empty cache; a plain fill, as no copy of the tables
  // fits on every host's stack.
  static_assert(std::is_trivially_copyable_v<GaugeCache>);
  std::memset(&gaugeCacheTables, 0, sizeof gaugeCacheTables);
  programState.gaugeCacheInUse = true;
}

namespace {

// The watched area of a cell: its outline and all inside it.
constexpr int cellReach = gaugeOutlineHalfWidth;
// A needle that leaves the face is never remembered.
constexpr int needleReach = gaugeFaceHalfWidth;

// A drawing's code: the centre's x and y in 10 bits each, the needle end's
// offsets from it (shifted to 0 and up) in 6 bits each, the colour above.
constexpr unsigned centreBits = 10;
constexpr unsigned endBits = 6;
constexpr unsigned colourShift = 2 * centreBits + 2 * endBits;
static_assert(screenWidth <= 1 << centreBits && screenHeight <= 1 << centreBits, "a centre must fit its field");
static_assert(2 * needleReach < 1 << endBits, "a needle end's offset must fit its field");
static_assert(colourShift + 4 <= 64, "a drawing's code must fit 64 bits");
// The centre lies cellReach or more from the screen's edges, so no drawing
// has code 0, which a ShownNeedle takes for "nothing known".
static_assert(cellReach > 0);

// Everything paintGauge hands to the drawing services, as the pixels they
// round it to: the centre (the outline and face follow from it), the needle's
// far end and its colour.
struct GaugeDrawing {
  int cx, cy;
  int endX, endY;  // within needleReach of the centre
  unsigned colour;

  std::uint64_t code() const {
    const auto field = [](int v, unsigned shift) { return static_cast<std::uint64_t>(v) << shift; };
    return field(cx, 0) | field(cy, centreBits) | field(endX - cx + needleReach, 2 * centreBits) |
           field(endY - cy + needleReach, 2 * centreBits + endBits) | static_cast<std::uint64_t>(colour) << colourShift;
  }
  static GaugeDrawing of(std::uint64_t code) {
    const auto field = [&](unsigned shift, unsigned bits) { return static_cast<int>(code >> shift & ((1U << bits) - 1U)); };
    const int cx = field(0, centreBits), cy = field(centreBits, centreBits);
    return {cx, cy, cx + field(2 * centreBits, endBits) - needleReach,
            cy + field(2 * centreBits + endBits, endBits) - needleReach, static_cast<unsigned>(field(colourShift, 4))};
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

// The needle end on one axis, rounded, from centre + component * (length / the
// velocity's length) in double. The float end that gaugeLook computes lies
// within 4e-5 of that value: the heading misses the true direction by at most
// 5e-7 (the quotient's and arctangent's roundings, pi's single-precision error
// of 1.5e-7, the rounding of h - pi), cosine and sine add half an ulp, and the
// float sum of the centre and 8 cos h half an ulp of a number below 1024
// (3.1e-5); for a needle 8 long. Farther than the margin from a half, both
// round to the same pixel.
bool endPixel(float centre, double offset, float& end) {
  const double exact = static_cast<double>(centre) + offset;
  const double nearest = roundHalfEven(exact);
  if (std::fabs(exact - nearest) >= 0.5 - predictionMargin) return false;
  end = static_cast<float>(nearest);
  return true;
}

// Marks the needle's rows as a whole redraw leaves them: its face blanks the
// lit needle and the needle puts it back, so no pixel changes, but the rows
// count as written.
void markNeedleRows(const GaugeDrawing& drawing) {
  if (drawing.colour == gaugeFaceColour) return;
  markRowsWritten(std::min(drawing.cy, drawing.endY), std::max(drawing.cy, drawing.endY));
}

// The cell shows this gauge with another needle. Painting it afresh would
// change just the old needle's pixels (to the face) and the new one's, in this
// order, so those two lines alone leave the same screen.
void moveNeedle(const GaugeDrawing& was, const GaugeDrawing& now) {
  drawLine(was.cx, was.cy, was.endX, was.endY, gaugeFaceColour);
  drawLine(now.cx, now.cy, now.endX, now.endY, static_cast<int>(now.colour));
}

// The cell shows exactly `was`, and `now` differs only in where its needle
// ends, by a pixel. Only the pixels that one needle covers and the other does
// not change: the old needle's go back to the face, the new one's take the
// colour. Both needles' rows count as written, as wiping the one and drawing
// the other leaves them.
void moveShownNeedle(const GaugeDrawing& was, const GaugeDrawing& now) {
  if (now.colour == gaugeFaceColour) return;  // the needle is not seen: nothing changes
  const int dx = was.endX - was.cx, dy = was.endY - was.cy;
  const NeedleMove& move = needleMove(dx, dy, now.endX - was.endX, now.endY - was.endY);
  // The marks first: looking at them just after the pixels stored theirs
  // would wait for those stores.
  markRowsWritten(was.cy + move.top, was.cy + move.bottom);
  plotPixels(was.cx, was.cy, move.wiped, move.wipedCount, gaugeFaceColour);
  plotPixels(was.cx, was.cy, move.lit, move.litCount, static_cast<int>(now.colour));
}

void watchCell(int i, const GaugeDrawing& drawing) {
  watchArea(i, drawing.cx - cellReach, drawing.cy - cellReach, drawing.cx + cellReach, drawing.cy + cellReach,
            drawing.code());
}

// The needle end pixel next to the shown one whose sector holds (vx, vy), if
// there is one: the needle is moved there.
[[gnu::noinline]] bool moveToNeighbour(int i, double vx, double vy) {
  ShownNeedle& shown = gaugeCache().shownNeedles[i];
  const GaugeDrawing was = GaugeDrawing::of(shown.code);
  const NeighbourStep step = neighbourHolding(was.endX - was.cx, was.endY - was.cy, vx, vy);
  if (step.sector == nullptr) return false;
  GaugeDrawing now = was;
  now.endX += step.ox;
  now.endY += step.oy;
  moveShownNeedle(was, now);
  const std::uint64_t code = now.code();
  rewatchArea(i, code);
  shown.code = code;
  shown.sector = *step.sector;
  return true;
}

// The quick ways, for a cell that the watch still vouches for as showing
// `code`, with a needle whose sector is known and a velocity whose direction
// lies in that sector or a neighbour's: the needle is left as it stands or
// moved to the next pixel. False when they do not apply.
bool redrawShownNeedle(int i, std::uint64_t code) {
  const ShownNeedle& shown = gaugeCache().shownNeedles[i];
  if (shown.code != code || shown.worldWidth != worldWidth || shown.colorBodies != colorBodies) return false;
  const float vx = bodies.vx[i];
  const float vy = bodies.vy[i];
  if (!directionIsPredictable(vx, vy)) return false;
  if (pointsInto(shown.sector, vx, vy)) {
    markNeedleRows(GaugeDrawing::of(shown.code));
    return true;
  }
  return moveToNeighbour(i, vx, vy);
}

// After a drawing found the full way: its needle is kept as shown where its
// end was predicted (and so lies inside its pixel by the margin).
void recordShownNeedle(int i, const GaugeDrawing& drawing, const NeedleOffset* offset) {
  ShownNeedle& shown = gaugeCache().shownNeedles[i];
  shown.code = 0;
  const int dx = drawing.endX - drawing.cx;
  const int dy = drawing.endY - drawing.cy;
  if (offset == nullptr || (dx == 0 && dy == 0)) return;  // worked out in full, or at rest: no sector
  // The colour is taken as known only where working it out records no fault,
  // so that leaving it unworked skips none.
  if (!(std::fabs(bodyColour(i)) < static_cast<float>(roundToIntMax))) return;
  if (!learnEndSector(offset->x, offset->y, dx, dy)) return;
  shown = {*endSector(dx, dy), drawing.code(), worldWidth, colorBodies};
}

// Where the needle's end pixels are certain from the velocity's direction
// alone, the look is found without the trigonometry; otherwise it is worked
// out through the same functions as drawGauge.
[[gnu::noinline]] void redrawFullLook(int i, std::optional<std::uint64_t> shown) {
  GaugeLook look{};
  NeedleOffset offset{};
  const bool predicted = predictedLook(i, look, offset);
  if (!predicted) look = gaugeLook(i);
  const std::optional<GaugeDrawing> drawing = i < watchedAreaSlots ? drawingOf(look) : std::nullopt;
  if (!drawing) {
    paintGauge(look);
    return;
  }
  if (shown && *shown == drawing->code()) {
    markNeedleRows(*drawing);
  } else {
    if (shown && GaugeDrawing::of(*shown).sameCell(*drawing))
      moveNeedle(GaugeDrawing::of(*shown), *drawing);
    else
      paintGauge(look);
    watchCell(i, *drawing);
  }
  recordShownNeedle(i, *drawing, predicted ? &offset : nullptr);
}

}  // namespace

bool predictedLook(int i, GaugeLook& look, NeedleOffset& offset) {
  placeGaugeCentre(i, look);
  const float vx = bodies.vx[i];
  const float vy = bodies.vy[i];
  look.needleColour = roundToInt(bodyColour(i));
  if (vx == 0.0F && vy == 0.0F) {
    look.endX = look.cx;
    look.endY = look.cy;
    offset = {0.0, 0.0};
    return true;
  }
  if (!directionIsPredictable(vx, vy)) return false;
  const double scale =
      static_cast<double>(needleLength) / std::sqrt(static_cast<double>(vx) * vx + static_cast<double>(vy) * vy);
  offset = {vx * scale, vy * scale};
  return endPixel(look.cx, offset.x, look.endX) && endPixel(look.cy, offset.y, look.endY);
}

void redrawGauge(int i) {
  // The other ways are out of line, so that this one, which most gauges
  // take, stays small.
  const std::optional<std::uint64_t> shown = i < watchedAreaSlots ? watchedDrawing(i) : std::nullopt;
  if (shown && redrawShownNeedle(i, *shown)) return;
  redrawFullLook(i, shown);
}

}  // namespace gravbox
