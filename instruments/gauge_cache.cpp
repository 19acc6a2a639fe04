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
#include "instruments/sector_tests.h"
#include "instruments/needle_ring.h"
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
// has code 0, which ShownNeedles takes for "nothing known".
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
  // The code of the same drawing with its needle's end moved by (ox, oy),
  // which stays within needleReach of the centre.
  static std::uint64_t withEndMoved(std::uint64_t code, int ox, int oy) {
    return code + (static_cast<std::uint64_t>(static_cast<std::int64_t>(ox)) << (2 * centreBits)) +
           (static_cast<std::uint64_t>(static_cast<std::int64_t>(oy)) << (2 * centreBits + endBits));
  }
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

  // Whether any row was added.
  bool any() const {
    std::uint32_t all = none;
    for (const std::uint32_t r : rows_) all |= r;
    return all != none;
  }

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
  shown.centreAt[i] = drawing.cy * screenWidth + drawing.cx;
  shown.colour[i] = static_cast<std::uint8_t>(drawing.colour);
  const auto bit = 1U << static_cast<unsigned>(i);
  const bool seen = drawing.colour != gaugeFaceColour;
  shown.visible[i] = seen ? ~0U : 0U;
  shown.seen = seen ? shown.seen | bit : shown.seen & ~bit;
  shown.known |= bit;
}

// A move's pixels, each looked up as it changes.
[[gnu::noinline]] void changeEach(const GaugeDrawing& was, const NeedleMove& move, std::uint8_t colour) {
  PixelStore pixels;
  for (int k = 0; k < move.wipedCount; ++k)
    pixels.change(was.cx + move.changes[k].dx, was.cy + move.changes[k].dy, gaugeFaceColour);
  for (int k = move.wipedCount; k < move.wipedCount + move.litCount; ++k)
    pixels.change(was.cx + move.changes[k].dx, was.cy + move.changes[k].dy, colour);
  pixels.finish();
}

// The move along the ring from gauge i's shown end whose end's sector holds
// (vx, vy): to the next end past the to edge when `pastTo` (else the from
// edge), or to the one after it; null when neither holds it.
[[gnu::always_inline]] inline const RingMove* ringMoveHolding(const ShownNeedles& shown, int i, double vx, double vy,
                                                              bool pastTo) {
  const RingMove* ways = needleRingTables.moves[shown.entry[i]] + (pastTo ? NeedleRing::on1 : NeedleRing::back1);
  const bool next = pointsInto(ways[0].toSector, vx, vy);
  const RingMove* move = ways + (next ? 0 : 1);
  if (!next && !pointsInto(move->toSector, vx, vy)) [[unlikely]]
    return nullptr;
  return move;
}

// The quick ways for a cell that the watch vouches for as showing gauge i's
// shown drawing, with a direction that predictedLook would be certain of but
// that has left the needle's sector, past its to edge when `pastTo`: the
// needle moves to the next end along the ring that way, or the one after it,
// whichever sector holds the direction. Only the pixels that one needle
// covers and the other does not change: the old needle's go back to the
// face, the new one's take the colour. Both needles' rows count as written,
// as wiping the one and drawing the other leaves them.
bool moveAlongRing(ShownNeedles& shown, int i, double vx, double vy, bool pastTo, bool alone, RowMarks& marks) {
  const RingMove* found = ringMoveHolding(shown, i, vx, vy, pastTo);
  if (found == nullptr) return false;
  const RingMove& move = *found;
  const std::uint64_t code = shown.code[i];
  const GaugeDrawing was = GaugeDrawing::of(code);
  if (was.colour != gaugeFaceColour) {  // else the needle is not seen: nothing changes
    marks.add(i, move.rows);
    // The cell shows `was` exactly, so each of these pixels changes colour.
    // Where no watched area but the gauges' own cells is intact, they are
    // written as they stand: their rows are among the marks, and the cell's
    // is the only area they lie in.
    const auto colour = static_cast<std::uint8_t>(was.colour);
    if (alone) [[likely]] {
      PixelStore pixels;
      const std::uint32_t cell = 1U << static_cast<unsigned>(i);
      pixels.changeAround(was.cx, was.cy, move.onScreen, move.wipedCount, gaugeFaceColour, cell);
      pixels.changeAround(was.cx, was.cy, move.onScreen + move.wipedCount, move.litCount, colour, cell);
      pixels.finish();
    } else {
      changeEach(was, needleMove(was.endX - was.cx, was.endY - was.cy, move.ox, move.oy), colour);
    }
  }
  // The end's offsets are fields of the code: the move shifts them.
  const std::uint64_t moved = GaugeDrawing::withEndMoved(code, move.ox, move.oy);
  rewatchArea(i, moved);
  const NeedleSector& sector = move.toSector;
  shown.fromX[i] = sector.fromX;
  shown.fromY[i] = sector.fromY;
  shown.toX[i] = sector.toX;
  shown.toY[i] = sector.toY;
  shown.code[i] = moved;
  shown.entry[i] = move.to;
  return true;
}

// moveAlongRing where no watched area but the gauges' own cells is intact,
// with nothing worked out that the cache keeps already. The pixels need no
// bookkeeping but their rows: the cell is the only area they lie in, and it
// is watched again at once; the screen's flag comes with the rows' marks.
// The move writes its stretches, the new needle in its colour on the face,
// always as many: a loop whose length depends on the move costs more in
// mispredicted branches than the stores it saves. A needle in the face's
// colour writes the face's colour, which changes nothing, and marks no rows.
[[gnu::always_inline]] inline bool stepAlongRing(ShownNeedles& shown, int i, double vx, double vy, bool pastTo,
                                                 RowMarks& marks) {
  const RingMove* ways = needleRingTables.moves[shown.entry[i]] + (pastTo ? NeedleRing::on1 : NeedleRing::back1);
  std::uint8_t* const centre = reinterpret_cast<std::uint8_t*>(screen.pixels) + shown.centreAt[i];
  const RingMove* found = ways;
  if (pointsInto(ways[0].toSector, vx, vy)) [[likely]] {
    writeStretches<RingMove::stretchesToNext>(centre, *found, shown.colour[i]);
  } else {
    ++found;
    if (!pointsInto(found->toSector, vx, vy)) return false;
    writeStretches(centre, *found, shown.colour[i]);
  }
  const RingMove& move = *found;
  const std::uint32_t visible = shown.visible[i];
  marks.add(i, move.rows & visible);
  const std::uint64_t moved = GaugeDrawing::withEndMoved(shown.code[i], move.ox, move.oy);
  screen.watch.drawings[i] = moved;
  shown.code[i] = moved;
  const NeedleSector& sector = move.toSector;
  shown.fromX[i] = sector.fromX;
  shown.fromY[i] = sector.fromY;
  shown.toX[i] = sector.toX;
  shown.toY[i] = sector.toY;
  shown.entry[i] = move.to;
  return true;
}

// After a drawing found the full way: its needle is kept as shown where its
// end was predicted (and so lies inside its pixel by the margin).
void recordShownNeedle(ShownNeedles& shown, int i, const GaugeDrawing& drawing, const NeedleOffset* offset) {
  shown.code[i] = 0;
  shown.known &= ~(1U << static_cast<unsigned>(i));
  const int dx = drawing.endX - drawing.cx;
  const int dy = drawing.endY - drawing.cy;
  if (offset == nullptr || (dx == 0 && dy == 0)) return;  // worked out in full, or at rest: no sector
  // The colour is taken as known only where working it out records no fault,
  // so that leaving it unworked skips none.
  if (!(std::fabs(bodyColour(i)) < static_cast<float>(roundToIntMax))) return;
  const NeedleRing& ring = needleRingTables;
  const int e = ringEntry(ring, dx, dy);
  if (e < 0 || !pointsInto(ring.sector[e], offset->x, offset->y)) return;
  showNeedle(shown, i, ring.sector[e], drawing);
  shown.entry[i] = static_cast<std::uint8_t>(e);
}

// Where the needle's end pixels are certain from the velocity's direction
// alone, the look is found without the trigonometry; otherwise it is worked
// out through the same functions as drawGauge. `watched`: the code the watch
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
    if (predictable(vx, vy) && moveAlongRing(shown, i, vx, vy, pastTo, false, marks)) return;
  }
  redrawFullLook(shown, i, watched, marks);
}

// Whether rows y1..y2 (at least sixteen) are all marked written already, as
// they nearly always are: the host clears the marks only when it shows them.
static_assert(2 * needleEndReach + 1 >= 16, "one gauge's rows fill a vector");
bool rowsMarked(int y1, int y2) {
  static_assert(sizeof(bool) == 1);
#if defined(__SSE2__)
  const auto sixteen = [](int y) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&screen.rowChanged[y])); };
  __m128i all = sixteen(y2 - 15);
  for (int y = y1; y + 16 <= y2; y += 16) all = _mm_and_si128(all, sixteen(y));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(1))) == 0xFFFF;
#else
  constexpr std::uint64_t allMarked = 0x0101010101010101ULL;
  std::uint64_t all = allMarked;
  const auto eight = [](int y) {
    std::uint64_t marks = 0;
    std::memcpy(&marks, &screen.rowChanged[y], sizeof marks);
    return marks;
  };
  for (int y = y1; y + 8 <= y2; y += 8) all &= eight(y);
  return (all & eight(y2 - 7)) == allMarked;
#endif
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
  if (!(std::fabs(look.cx) < predictedCentreReach && std::fabs(look.cy) < predictedCentreReach)) return false;
  const double scale =
      static_cast<double>(needleLength) / std::sqrt(static_cast<double>(vx) * vx + static_cast<double>(vy) * vy);
  offset = {vx * scale, vy * scale};
  return endPixel(look.cx, offset.x, look.endX) && endPixel(look.cy, offset.y, look.endY);
}

GaugeTests testGauges(int first, int last) {
  // Before the cache: a state put back whole may find it in use already.
  startNeedleRing();
  ShownNeedles& shown = gaugeCache().shown;
  if (shown.worldWidth != worldWidth || shown.colorBodies != colorBodies) [[unlikely]] {
    // Every shown needle's centre or colour may have changed: none is known.
    std::fill(std::begin(shown.code), std::end(shown.code), 0);
    shown.seen = 0;
    shown.known = 0;
    shown.worldWidth = worldWidth;
    shown.colorBodies = colorBodies;
  }
  GaugeTests tests{};
  tests.first = first;
  tests.last = last;
  tests.from = std::max(first, 0);
  tests.to = std::min(last, watchedAreaSlots - 1);
  // Where every row that the needles of gauges from..to can cover is marked
  // already, the marks come down to the screen's flag. Marks are only ever
  // added within a pass, so what is marked now stays marked.
  const int top = static_cast<int>(gaugeCentreY(tests.from)) - needleEndReach;
  const int bottom = static_cast<int>(gaugeCentreY(tests.to)) + needleEndReach;
  tests.marked = tests.from <= tests.to && top >= 0 && bottom < screenHeight && rowsMarked(top, bottom);
  // The sector tests of every watched gauge, without a branch: only the
  // gauges they do not leave as they stand are looked at one by one.
  if (tests.from <= tests.to) tests.bits = sectorTests(shown, tests.from, tests.to);
  return tests;
}

void redrawGauges(const GaugeTests& tests) {
  ShownNeedles& shown = gaugeCacheTables.shown;
  const int first = tests.first, last = tests.last, from = tests.from, to = tests.to;
  const bool marked = tests.marked;
  // Each gauge draws inside its own cell alone, so the later ones' tests
  // come out as they would after the earlier ones' drawing.
  RowMarks marks;
  std::uint32_t others = 0, pastTo = 0, movers = 0;
  bool alone = false;
  bool staysSeen = false;
  if (from <= to) {
    const std::uint32_t range = (~0U >> static_cast<unsigned>(31 - to + from)) << static_cast<unsigned>(from);
    const SectorBits& bits = tests.bits;
    const std::uint32_t vouched = screen.watch.watched & screen.watch.intact & shown.known & range;
    const std::uint32_t stays = bits.inside & vouched & bits.sure;
    others = range & ~stays;
    movers = bits.same & vouched & bits.sure;
    // Whether every intact area is the cell of one of these gauges, showing
    // its own drawing: the cells never overlap, so a pixel in one then lies
    // in no other area.
    alone = (screen.watch.watched & screen.watch.intact & ~(bits.same & shown.known & range)) == 0 &&
            needleRingTables.stretchesFit;
    pastTo = ~bits.beforeTo;
    staysSeen = (stays & shown.seen) != 0;
    // The rows of the needles that stay, by row of the grid, without a branch.
    for (int row = from / gaugesPerRow; !marked && row <= to / gaugesPerRow; ++row) {
      std::uint32_t rows = RowMarks::none;
      for (int i = row * gaugesPerRow; i < (row + 1) * gaugesPerRow; ++i)
        rows |= needleRingTables.rows[shown.entry[i]] & shown.visible[i] & (0U - ((stays >> static_cast<unsigned>(i)) & 1U));
      marks.add(row * gaugesPerRow, rows);
    }
  }
  // The others: nearly all of them cells that show their drawing, with a
  // direction sure to be predicted, which has left the sector.
  for (; others != 0; others &= others - 1) {
    const int i = std::countr_zero(others);
    const auto bit = 1U << static_cast<unsigned>(i);
    const bool pastToEdge = (pastTo & bit) != 0;
    const double vx = bodies.vx[i], vy = bodies.vy[i];
    if ((movers & bit) == 0)
      redrawOther(shown, i, pastToEdge, marks);
    else if (!(alone ? stepAlongRing(shown, i, vx, vy, pastToEdge, marks)
                     : moveAlongRing(shown, i, vx, vy, pastToEdge, false, marks)))
      redrawFullLook(shown, i, shown.code[i], marks);
  }
  for (int i = std::max(first, watchedAreaSlots); i <= last; ++i) redrawFullLook(shown, i, std::nullopt, marks);
  if (!marked)
    marks.mark();
  else if (staysSeen || marks.any())
    screen.changed = true;
}

}  // namespace gravbox
