#pragma once
// The gauge cache: redrawGauges leaves the screen exactly as drawGauge would
// for each gauge in turn, but does the least work that gets it there. Four
// ways, quickest first:
//
// 1. An unchanged cell. The screen watch (platform/screen_watch.h) keeps, for
//    each cell, the code of the drawing last left there (centre, needle end,
//    colour: all that paintGauge hands the drawing services, as the pixels
//    they round it to), and forgets it the moment any pixel of the cell
//    changes colour, whoever drew it. Only a cell it still vouches for is
//    taken any of the quick ways below; any other is painted afresh.
// 2. A needle still in its sector. For each needle end pixel, the ring of
//    ends (instruments/needle_ring.h) knows the sector of directions whose
//    predicted end (predictedLook) is certain to be that pixel. A velocity
//    inside the sector of the cell's needle gives the same drawing again: no
//    pixel changes, only the needle's rows are marked, as painting it again
//    would mark them. Exact because the sector's edges keep the margin that
//    makes a predicted end certain. The sector tests of a call come first,
//    of all its gauges at once, in lanes (instruments/sector_tests.h) and
//    without a branch, before any drawing where the caller can (testGauges);
//    only the gauges that leave their sector are then looked at one by one.
// 3. A move along the ring. A velocity in the sector of the next end or the
//    one after it, past the edge of its sector that the direction crossed,
//    moves the needle there (the next end's sector may be a sliver that a
//    quick needle skips). On a cell that shows its drawing, painting afresh
//    changes just the pixels that one of the two needles covers and the
//    other does not; the ring keeps those with the move, worked out once
//    with drawLine's own pixel rule (platform/line_steps.h), both one by one
//    and as the rows of sixteen pixels round them that a move on a cell no
//    other watched area takes in writes whole.
// 4. The full look. The needle's end is predicted from the velocity's
//    direction where that is certain, otherwise worked out through the
//    heading's arctangent, cosine and sine as drawGauge does; the cell is then
//    left alone, has its needle redrawn or is painted afresh, and is watched
//    again. A predicted end inside its pixel's sector is kept with it.
//
// The cells never overlap, and each gauge draws inside its own, so the order
// of the gauges cannot show, and the rows that the first three ways mark are
// gathered over the gauges of a call and marked once per row of the grid;
// where every row that the needles can cover is marked already, as between
// two showings of the screen, only the screen's flag is set.
//
// What the cache keeps of the cells counts for one run: resetProgramState()
// marks it out of use, and it is emptied before it is next looked at
// (gaugeCache()). The ring is geometry, and outlives runs.
// Its tables are sized from the gauge's constants (instruments/gauge.h); a
// size that the packing of its codes and masks cannot hold does not compile.

#include <cstdint>

#include "instruments/gauge.h"
#include "platform/framebuffer.h"
#include "state/program_state.h"

namespace gravbox {

// The sector tests' outcome, by gauge. Bits outside the gauges tested may be
// set too, for the caller to drop.
struct SectorBits {
  std::uint32_t same = 0;      // the watch's code for the cell is the shown code (0, nothing known, included)
  std::uint32_t inside = 0;    // same, and the velocity points into the shown sector
  std::uint32_t beforeTo = 0;  // the velocity is short of the sector's to edge
  std::uint32_t sure = 0;      // predictable(vx, vy); a few that are may be left out
};

// What a redraw of gauges first..last finds before it draws anything.
struct GaugeTests {
  int first, last;
  int from, to;  // the watched ones among them
  bool marked;   // every row their needles can cover is marked already
  SectorBits bits;
};

// Gauges first..last, each as drawGauge draws it, by the quickest of the four
// ways. Nothing else may draw in between: the rows the gauges leave marked
// are marked at the end.
//
// In two halves, so that the tests can be worked out while other drawing
// goes on: their chain of dependent steps then costs the pass nothing. In
// between, nothing may draw in the gauges' cells or watch any area, and no
// velocity, world width or colour switch may change.
GaugeTests testGauges(int first, int last);
void redrawGauges(const GaugeTests& tests);
inline void redrawGauges(int first, int last) { redrawGauges(testGauges(first, last)); }

// Body i's gauge alone.
inline void redrawGauge(int i) { redrawGauges(i, i); }

// --- Predicted ends -------------------------------------------------------

// Within this of a half, a needle end predicted from the velocity's direction
// is too close to call: 2.5 times the most by which the full look's end can
// miss the exact one (gauge_cache.cpp, endPixel). The smaller it is, the
// fewer directions fall between two pixels' sectors and take the full look.
inline constexpr double predictionMargin = 1e-4;

// The needle's far end relative to the centre along the velocity's exact
// direction: needleLength v / |v|, in double.
struct NeedleOffset {
  double x, y;
};

// False for the velocities whose needle predictedLook never claims to know
// (not finite, or a heading in its overflow branch); at rest counts as known.
inline bool directionIsPredictable(float vx, float vy) {
  if (vx == 0.0F && vy == 0.0F) return true;
  return std::isfinite(vx) && std::isfinite(vy) && !quotientOverflows(vx, vy);
}

// Body i's look with its needle's far end already rounded to whole pixels,
// worked out from the direction of the velocity alone, without the heading's
// arctangent, cosine and sine, and that direction's offset. False where the
// direction leaves a pixel too close to call (or the velocity is not finite,
// or the heading takes its overflow branch): the caller then works the look
// out in full. A body at rest gives the centre and a zero offset.
bool predictedLook(int i, GaugeLook& look, NeedleOffset& offset);

// --- Sectors --------------------------------------------------------------

// The sector between two edge directions, `from` turning positively (x
// towards y) to `to`, narrower than a half turn.
struct NeedleSector {
  double fromX, fromY;
  double toX, toY;
};

// True when (x, y) points strictly inside the sector; a direction that is not
// a number lies in none.
inline bool pointsInto(const NeedleSector& s, double x, double y) {
  return s.fromX * y - s.fromY * x > 0.0 && x * s.toY - y * s.toX > 0.0;
}

// The sector of directions around `offset`, a point on the circle of radius
// `radius` about the centre, within which that point stays inside the pixel
// at whole offset (dx, dy) by more than `margin` on both axes. `offset`
// itself must lie inside by more than the margin. False when no such sector
// is found; nothing is then known.
bool sectorAround(double offsetX, double offsetY, int dx, int dy, double radius, double margin,
                  NeedleSector& sector);

// The sector of the needle end at whole offset (dx, dy) from the centre, or
// null where the ring has none (or the offset lies beyond needleEndReach).
// Every direction in it gives a predicted end certain to be that pixel.
const NeedleSector* endSector(int dx, int dy);

// --- Moves ----------------------------------------------------------------

// Rows top..bottom from a centre (top <= 0 <= bottom, both within
// needleEndReach) as a mask: bit k for the row needleEndReach above the
// centre plus k.
static_assert(2 * needleEndReach + 1 <= 32, "a needle's rows must fit a 32-bit mask");
constexpr std::uint32_t rowBits(int top, int bottom) {
  return (2U << static_cast<unsigned>(bottom + needleEndReach)) - (1U << static_cast<unsigned>(top + needleEndReach));
}

// What changes on a gauge's face when its needle's end moves to a
// neighbouring pixel, as offsets from the centre: the old needle's pixels
// that go back to the face, and the new needle's that take its colour.
struct NeedleMove {
  int wipedCount, litCount;
  // The wiped pixels, then the lit ones. A needle has one pixel per step
  // along its major axis, so at most needleEndReach + 1 of each.
  PixelOffset changes[2 * (needleEndReach + 1)];
  std::int16_t onScreen[2 * (needleEndReach + 1)];  // the same as dy * screenWidth + dx
  int top, bottom;  // the rows both needles cover together, from the centre
  std::uint32_t rows;       // the same as rowBits

  const PixelOffset* wiped() const { return changes; }
  const PixelOffset* lit() const { return changes + wipedCount; }
};

// The move of a needle ending at (dx, dy) to (dx + ox, dy + oy), with both
// ends within needleEndReach of the centre on each axis.
NeedleMove needleMove(int dx, int dy, int ox, int oy);

// --- What the cache keeps -------------------------------------------------

// The end pixels around a centre that a needle can reach, on either axis.
inline constexpr int needleEndSpan = 2 * needleEndReach + 1;
// A needle's pixels are kept as one 32-bit mask per row, one bit per column.
static_assert(needleEndSpan <= 32, "a needle's row must fit a 32-bit mask");

// The pixels of a needle from the centre to the end at (dx, dy), both within
// needleEndReach, as drawLine colours them: bit x + needleEndReach of row
// y + needleEndReach for the pixel (centre + (x, y)).
struct NeedleShape {
  std::uint32_t rows[needleEndSpan];
  // Whether pixel (centre + (x, y)) is the needle's, for y within the reach
  // and x from -needleEndReach to 31 - needleEndReach.
  bool lit(int x, int y) const { return (rows[y + needleEndReach] >> (x + needleEndReach) & 1U) != 0; }
};
NeedleShape needleShape(int dx, int dy);
// Pixel offsets are signed chars.
static_assert(gaugeOutlineHalfWidth <= 127, "a cell's offsets must fit a signed char");

// The drawings that the cells were last left showing, where their needles'
// sectors are known, by gauge: each field an array of its own, so that a
// call's sector tests run down them in turn. An entry counts only while the
// screen watch still vouches for that very drawing, and all of them only
// under the world width that placed their centres and the colour switch that,
// with the gauge's number, gave their needles' colours.
struct ShownNeedles {
  // The sector of directions that draw the needle again.
  alignas(16) double fromX[watchedAreaSlots];
  alignas(16) double fromY[watchedAreaSlots];
  alignas(16) double toX[watchedAreaSlots];
  alignas(16) double toY[watchedAreaSlots];
  alignas(16) std::uint64_t code[watchedAreaSlots];  // the drawing's code; 0, which no drawing has: nothing known
  // Where code is not 0: the needle end's entry in the ring, the centre's
  // place among the screen's pixels (y * screenWidth + x), the needle's
  // colour, and all bits where that is not the face's (none where it is).
  // The rows a redraw marks are the entry's (NeedleRing::rows) and those
  // bits: none for a needle in the face's colour, which a redraw leaves
  // unmarked.
  std::uint8_t entry[watchedAreaSlots];
  std::int32_t centreAt[watchedAreaSlots];
  std::uint8_t colour[watchedAreaSlots];
  std::uint32_t visible[watchedAreaSlots];
  std::uint32_t known;  // bit i: code[i] is not 0
  std::uint32_t seen;   // bit i: code[i] is not 0 and visible[i] not none
  float worldWidth;
  float colorBodies;
};

// Everything the cache keeps; all 0 is empty.
struct GaugeCache {
  ShownNeedles shown;
};

extern GaugeCache gaugeCacheTables;

// Empties the cache and marks it in use for this run.
void startGaugeCache();

// The cache, emptied first if a reset has happened since it was last used.
inline GaugeCache& gaugeCache() {
  if (!programState.gaugeCacheInUse) [[unlikely]]
    startGaugeCache();
  return gaugeCacheTables;
}

}  // namespace gravbox
