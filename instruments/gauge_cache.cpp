#include "instruments/gauge_cache.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <limits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "instruments/gauge.h"
#include "platform/framebuffer.h"
#include "platform/pixel_store.h"
#include "platform/rounding.h"
#include "platform/screen_watch.h"
#include "state/program_state.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// round to the same pixel. A centre nearer than that to 1024 is never
// predicted: its gauge lies far off the screen.
constexpr float predictedCentreReach = 1024.0F - needleEndReach;
bool endPixel(float centre, double offset, float& end) {
  const double exact = static_cast<double>(centre) + offset;
  const double nearest = roundHalfEven(exact);
  if (std::fabs(exact - nearest) >= 0.5 - predictionMargin) return false;
  end = static_cast<float>(nearest);
  return true;
}

// The rows that the quick ways leave marked, as painting afresh would mark
// them, gathered over a call: bit k of a grid row's mask for the row
// needleEndReach above its centres plus k. Every needle's rows and every
// move's take in the centre's, which the gauges of a grid row share, so each
// grid row's marks are one run of rows.
class RowMarks {
 public:
  static constexpr std::uint32_t none = 0;

  // The rows a drawing's needle covers (ShownNeedles::rows).
  static std::uint32_t ofNeedle(const GaugeDrawing& drawing) {
    if (drawing.colour == gaugeFaceColour) return none;
    const int dy = drawing.endY - drawing.cy;
    return rowBits(std::min(0, dy), std::max(0, dy));
  }

  void add(int i, std::uint32_t rows) { rows_[i / gaugesPerRow] |= rows; }

  void mark() const {
    for (int r = 0; r < gridRows; ++r) {
      if (rows_[r] == none) continue;
      const int above = static_cast<int>(gaugeCentreY(r * gaugesPerRow)) - needleEndReach;
      markRowsWritten(above + std::countr_zero(rows_[r]), above + 31 - std::countl_zero(rows_[r]));
    }
  }

 private:
  static constexpr int gridRows = (watchedAreaSlots + gaugesPerRow - 1) / gaugesPerRow;
  std::uint32_t rows_[gridRows] = {};
};
// True when the needle that predictedLook gives for (vx, vy) is certain to be
// the full look's (directionIsPredictable without a branch, for a velocity
// that is not at rest).
inline bool predictable(double x, double y) {
  constexpr double largest = std::numeric_limits<float>::max();
  const double ax = std::fabs(x), ay = std::fabs(y);
  return (ax <= largest) & (ay <= largest) & (x != 0.0) & (ay <= largest * ax);
}

// The cell shows this gauge with another needle. Painting it afresh would
// change just the old needle's pixels (to the face) and the new one's, in this
// order, so those two lines alone leave the same screen.
void moveNeedle(const GaugeDrawing& was, const GaugeDrawing& now) {
  drawLine(was.cx, was.cy, was.endX, was.endY, gaugeFaceColour);
  drawLine(now.cx, now.cy, now.endX, now.endY, static_cast<int>(now.colour));
}

void watchCell(int i, const GaugeDrawing& drawing) {
  watchArea(i, drawing.cx - cellReach, drawing.cy - cellReach, drawing.cx + cellReach, drawing.cy + cellReach,
            drawing.code());
}

void showNeedle(ShownNeedles& shown, int i, const NeedleSector& sector, const GaugeDrawing& drawing) {
  shown.fromX[i] = sector.fromX;
  shown.fromY[i] = sector.fromY;
  shown.toX[i] = sector.toX;
  shown.toY[i] = sector.toY;
  shown.code[i] = drawing.code();
  shown.rows[i] = RowMarks::ofNeedle(drawing);
}

// The quick ways for a cell that the watch vouches for as showing gauge i's
// shown drawing, with a direction that predictedLook would be certain of but
// that has left the needle's sector, past its to edge when `pastTo`: the
// needle moves to the neighbouring end pixel whose sector holds it, if there
// is one. Only the pixels that one needle covers and the other does not
// change: the old needle's go back to the face, the new one's take the
// colour. Both needles' rows count as written, as wiping the one and drawing
// the other leaves them.
bool moveToNeighbour(ShownNeedles& shown, int i, double vx, double vy, bool pastTo, RowMarks& marks) {
  const GaugeDrawing was = GaugeDrawing::of(shown.code[i]);
  const int dx = was.endX - was.cx, dy = was.endY - was.cy;
  const NeighbourStep step = neighbourHolding(dx, dy, vx, vy, pastTo ? 1 : 0);
  if (step.sector == nullptr) return false;
  const NeedleMove& move = needleMove(dx, dy, step.ox, step.oy);
  std::uint32_t rowsAfter = RowMarks::none;
  if (was.colour != gaugeFaceColour) {  // else the needle is not seen: nothing changes
    marks.add(i, move.rows);
    rowsAfter = move.rowsAfter;
    // The cell shows `was` exactly, so each of these pixels changes colour.
    PixelStore pixels;
    for (int k = 0; k < move.wipedCount; ++k)
      pixels.change(was.cx + move.wiped[k].dx, was.cy + move.wiped[k].dy, gaugeFaceColour);
    const auto colour = static_cast<std::uint8_t>(was.colour);
    for (int k = 0; k < move.litCount; ++k) pixels.change(was.cx + move.lit[k].dx, was.cy + move.lit[k].dy, colour);
    pixels.finish();
  }
  GaugeDrawing now = was;
  now.endX += step.ox;
  now.endY += step.oy;
  const std::uint64_t code = now.code();
  rewatchArea(i, code);
  shown.fromX[i] = step.sector->fromX;
  shown.fromY[i] = step.sector->fromY;
  shown.toX[i] = step.sector->toX;
  shown.toY[i] = step.sector->toY;
  shown.code[i] = code;
  shown.rows[i] = rowsAfter;
  return true;
}

// After a drawing found the full way: its needle is kept as shown where its
// end was predicted (and so lies inside its pixel by the margin).
void recordShownNeedle(ShownNeedles& shown, int i, const GaugeDrawing& drawing, const NeedleOffset* offset) {
  shown.code[i] = 0;
  const int dx = drawing.endX - drawing.cx;
  const int dy = drawing.endY - drawing.cy;
  if (offset == nullptr || (dx == 0 && dy == 0)) return;  // worked out in full, or at rest: no sector
  // The colour is taken as known only where working it out records no fault,
  // so that leaving it unworked skips none.
  if (!(std::fabs(bodyColour(i)) < static_cast<float>(roundToIntMax))) return;
  if (!learnEndSector(offset->x, offset->y, dx, dy)) return;
  showNeedle(shown, i, *endSector(dx, dy), drawing);
}

// Where the needle's end pixels are certain from the velocity's direction
// alone, the look is found without the trigonometry; otherwise it is worked
// out through the same functions as drawGauge. `shown`: the drawing the watch
// vouches for in the cell.
[[gnu::noinline]] void redrawFullLook(ShownNeedles& shown, int i, std::optional<std::uint64_t> watched,
                                      RowMarks& marks) {
  GaugeLook look{};
  NeedleOffset offset{};
  const bool predicted = predictedLook(i, look, offset);
  if (!predicted) look = gaugeLook(i);
  const std::optional<GaugeDrawing> drawing = i < watchedAreaSlots ? drawingOf(look) : std::nullopt;
  if (!drawing) {
    paintGauge(look);
    return;
  }
  if (watched && *watched == drawing->code()) {
    marks.add(i, RowMarks::ofNeedle(*drawing));
  } else {
    if (watched && GaugeDrawing::of(*watched).sameCell(*drawing))
      moveNeedle(GaugeDrawing::of(*watched), *drawing);
    else
      paintGauge(look);
    watchCell(i, *drawing);
  }
  recordShownNeedle(shown, i, *drawing, predicted ? &offset : nullptr);
}

// A gauge that the sector tests did not leave as it stands.
void redrawOther(ShownNeedles& shown, int i, bool pastTo, RowMarks& marks) {
  const std::optional<std::uint64_t> watched = watchedDrawing(i);
  if (watched && *watched == shown.code[i]) {
    const double vx = bodies.vx[i], vy = bodies.vy[i];
    if (predictable(vx, vy) && moveToNeighbour(shown, i, vx, vy, pastTo, marks)) return;
  }
  redrawFullLook(shown, i, watched, marks);
}

// The sector tests of gauges from..to: `others` gets the gauges that do not
// stay as they stand (and perhaps some beyond `to`, for the caller to drop),
// `pastTo` those whose direction has passed their sector's to edge, `marks`
// the rows of those that stay. Gauge i stays when the watch vouches for its
// shown drawing, its velocity is one whose end predictedLook would be certain
// of, and the velocity points into the shown sector.
#if defined(__SSE2__)
// Two gauges at a time, each pair within one row of the grid; a row's last
// pair may reach one gauge past `to`.
static_assert(gaugesPerRow % 2 == 0 && watchedAreaSlots % 2 == 0);
void sectorTests(const ShownNeedles& shown, int from, int to, std::uint32_t& others, std::uint32_t& pastTo,
                 RowMarks& marks) {
  const ScreenWatch& watch = screen.watch;
  const std::uint32_t vouched = watch.watched & watch.intact;
  const __m128d zero = _mm_setzero_pd();
  const __m128d largest = _mm_set1_pd(std::numeric_limits<float>::max());
  const __m128d noSign = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
  const auto twoFloats = [](const float* p) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  };
  for (int row = from / gaugesPerRow; row <= to / gaugesPerRow; ++row) {
    std::uint32_t rows = RowMarks::none;
    const int rowEnd = std::min(to, (row + 1) * gaugesPerRow - 1);
    for (int i = std::max(from, row * gaugesPerRow) & ~1; i <= rowEnd; i += 2) {
      const __m128d vx = twoFloats(&bodies.vx[i]), vy = twoFloats(&bodies.vy[i]);
      const __m128d afterFrom = _mm_cmpgt_pd(
          _mm_sub_pd(_mm_mul_pd(_mm_load_pd(&shown.fromX[i]), vy), _mm_mul_pd(_mm_load_pd(&shown.fromY[i]), vx)), zero);
      const __m128d beforeTo = _mm_cmpgt_pd(
          _mm_sub_pd(_mm_mul_pd(vx, _mm_load_pd(&shown.toY[i])), _mm_mul_pd(vy, _mm_load_pd(&shown.toX[i]))), zero);
      // directionIsPredictable, for a velocity not at rest: both finite, and
      // vx not 0 nor so small that vy / vx overflows.
      const __m128d ax = _mm_and_pd(vx, noSign), ay = _mm_and_pd(vy, noSign);
      const __m128d predictable =
          _mm_and_pd(_mm_and_pd(_mm_cmple_pd(ax, largest), _mm_cmple_pd(ay, largest)),
                     _mm_and_pd(_mm_cmpneq_pd(vx, zero), _mm_cmple_pd(ay, _mm_mul_pd(largest, ax))));
      // The codes equal as 64-bit values: both 32-bit halves equal.
      const __m128i halves = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&watch.drawings[i])),
                                             _mm_load_si128(reinterpret_cast<const __m128i*>(&shown.code[i])));
      const __m128d shows = _mm_castsi128_pd(_mm_and_si128(halves, _mm_shuffle_epi32(halves, 0xB1)));
      const auto stays = static_cast<std::uint32_t>(_mm_movemask_pd(
                             _mm_and_pd(_mm_and_pd(afterFrom, beforeTo), _mm_and_pd(predictable, shows)))) &
                         (vouched >> static_cast<unsigned>(i));
      const auto passed = static_cast<std::uint32_t>(_mm_movemask_pd(beforeTo)) ^ 3U;
      others |= ((stays & 3U) ^ 3U) << static_cast<unsigned>(i);
      pastTo |= passed << static_cast<unsigned>(i);
      rows |= (shown.rows[i] & (0U - (stays & 1U))) | (shown.rows[i + 1] & (0U - ((stays >> 1) & 1U)));
    }
    marks.add(row * gaugesPerRow, rows);
  }
}
#else
void sectorTests(const ShownNeedles& shown, int from, int to, std::uint32_t& others, std::uint32_t& pastTo,
                 RowMarks& marks) {
  const ScreenWatch& watch = screen.watch;
  const std::uint32_t vouched = watch.watched & watch.intact;
  for (int row = from / gaugesPerRow; row <= to / gaugesPerRow; ++row) {
    std::uint32_t rows = RowMarks::none;
    const int rowEnd = std::min(to, (row + 1) * gaugesPerRow - 1);
    for (int i = std::max(from, row * gaugesPerRow); i <= rowEnd; ++i) {
      const double vx = bodies.vx[i], vy = bodies.vy[i];
      // Each test as a 0 or 1 and joined by arithmetic, so that none becomes
      // a branch: which gauges move is as good as random.
      const auto test = [](bool holds) { return static_cast<std::uint32_t>(holds); };
      const std::uint32_t beforeTo = test(vx * shown.toY[i] - vy * shown.toX[i] > 0.0);
      const std::uint32_t stays = test(shown.fromX[i] * vy - shown.fromY[i] * vx > 0.0) & beforeTo &
                                  test(watch.drawings[i] == shown.code[i]) &
                                  (vouched >> static_cast<unsigned>(i)) & test(predictable(vx, vy));
      others |= (stays ^ 1U) << static_cast<unsigned>(i);
      pastTo |= (beforeTo ^ 1U) << static_cast<unsigned>(i);
      rows |= shown.rows[i] & (0U - stays);
    }
    marks.add(row * gaugesPerRow, rows);
  }
}
#endif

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
  if (!(std::fabs(look.cx) < predictedCentreReach && std::fabs(look.cy) < predictedCentreReach)) return false;
  const double scale =
      static_cast<double>(needleLength) / std::sqrt(static_cast<double>(vx) * vx + static_cast<double>(vy) * vy);
  offset = {vx * scale, vy * scale};
  return endPixel(look.cx, offset.x, look.endX) && endPixel(look.cy, offset.y, look.endY);
}

void redrawGauges(int first, int last) {
  ShownNeedles& shown = gaugeCache().shown;
  if (shown.worldWidth != worldWidth || shown.colorBodies != colorBodies) [[unlikely]] {
    // Every shown needle's centre or colour may have changed: none is known.
    std::fill(std::begin(shown.code), std::end(shown.code), 0);
    shown.worldWidth = worldWidth;
    shown.colorBodies = colorBodies;
  }
  // The sector tests first, of every watched gauge, without a branch: only
  // the gauges they do not leave as they stand are looked at one by one.
  // Each gauge draws inside its own cell alone, so the later ones' tests
  // come out as they would after the earlier ones' drawing.
  RowMarks marks;
  const int from = std::max(first, 0), to = std::min(last, watchedAreaSlots - 1);
  std::uint32_t others = 0, pastTo = 0;
  if (from <= to) {
    const std::uint32_t range = (~0U >> static_cast<unsigned>(31 - to + from)) << static_cast<unsigned>(from);
    sectorTests(shown, from, to, others, pastTo, marks);
    others &= range;
  }
  for (; others != 0; others &= others - 1) {
    const int i = std::countr_zero(others);
    redrawOther(shown, i, ((pastTo >> static_cast<unsigned>(i)) & 1U) != 0, marks);
  }
  for (int i = std::max(first, watchedAreaSlots); i <= last; ++i) redrawFullLook(shown, i, std::nullopt, marks);
  marks.mark();
}

}  // namespace gravbox
