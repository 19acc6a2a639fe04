#include "instruments/gauge_redraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "instruments/gauge.h"
#include "instruments/needle_move.h"
#include "instruments/needle_sector.h"
#include "platform/framebuffer.h"
#include "platform/rounding.h"
#include "platform/screen_watch.h"
#include "state/program_state.h"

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

// The drawing each cell was last left showing where its needle's sector is
// known, with the world width that placed its centre; one cache line each. It
// only counts while the cell still shows that very drawing.
struct alignas(64) KnownNeedle {
  NeedleSector sector{};   // the directions that draw this needle again
  std::uint64_t code = 0;  // no drawing has code 0 (centres lie 17 or more in): nothing known
  float worldWidth = 0.0F;
  float colorBodies = 0.0F;  // with the gauge's number, the needle's colour
};
KnownNeedle knownNeedles[watchedAreaSlots];

void know(KnownNeedle& known, const GaugeDrawing& drawing, const NeedleSector& sector) {
  known = {sector, drawing.code(), worldWidth, colorBodies};
}

// The needle end pixel next to the known one whose sector holds (vx, vy), if
// there is one: the needle is moved there.
[[gnu::noinline]] bool moveToNeighbour(int i, double vx, double vy) {
  KnownNeedle& known = knownNeedles[i];
  const GaugeDrawing was = GaugeDrawing::of(known.code);
  const NeighbourStep step = neighbourHolding(was.endX - was.cx, was.endY - was.cy, vx, vy);
  if (step.sector == nullptr) return false;
  GaugeDrawing now = was;
  now.endX += step.ox;
  now.endY += step.oy;
  moveShownNeedle(was, now);
  const std::uint64_t code = now.code();
  rewatchArea(i, code);
  known.code = code;
  known.sector = *step.sector;
  return true;
}

// The quick way, for a cell that still shows `shown` with a known needle and
// a velocity whose direction lies in that needle's sector or a neighbour's:
// the needle is left as it stands or moved to the next pixel. False when it
// does not apply.
bool redrawKnownNeedle(int i, std::uint64_t shown) {
  const KnownNeedle& known = knownNeedles[i];
  if (known.code != shown || known.worldWidth != worldWidth || known.colorBodies != colorBodies) return false;
  const float vx = bodies.vx[i];
  const float vy = bodies.vy[i];
  if (!directionIsPredictable(vx, vy)) return false;
  if (pointsInto(known.sector, vx, vy)) {
    markNeedleRows(GaugeDrawing::of(known.code));
    return true;
  }
  return moveToNeighbour(i, vx, vy);
}

// After a drawing found the slow way: its needle becomes known where its end
// was predicted (and so lies inside its pixel by the margin).
void remember(int i, const GaugeDrawing& drawing, const NeedleOffset* offset) {
  KnownNeedle& known = knownNeedles[i];
  known.code = 0;
  const int dx = drawing.endX - drawing.cx;
  const int dy = drawing.endY - drawing.cy;
  if (offset == nullptr || (dx == 0 && dy == 0)) return;  // worked out in full, or at rest: no sector
  // The colour is taken as known only where working it out records no fault,
  // so that leaving it unworked skips none.
  if (!(std::fabs(bodyColour(i)) < static_cast<float>(roundToIntMax))) return;
  if (!learnSector(offset->x, offset->y, dx, dy)) return;
  know(known, drawing, *knownSector(dx, dy));
}

// Where the needle's end pixels are certain from the velocity's direction
// alone, the look is found without the trigonometry; otherwise it is worked
// out through the same functions as drawGauge.
[[gnu::noinline]] void redrawAfresh(int i, std::optional<std::uint64_t> shown) {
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
  remember(i, *drawing, predicted ? &offset : nullptr);
}

}  // namespace

void redrawGauge(int i) {
  // The other ways are out of line, so that this one, which most gauges
  // take, stays small.
  const std::optional<std::uint64_t> shown = i < watchedAreaSlots ? watchedDrawing(i) : std::nullopt;
  if (shown && redrawKnownNeedle(i, *shown)) return;
  redrawAfresh(i, shown);
}

}  // namespace gravbox
