#pragma once
// The gauge cache: redrawGauge leaves the screen exactly as drawGauge would,
// but does the least work that gets it there. Four ways, quickest first:
//
// 1. An unchanged cell. The screen watch (platform/screen_watch.h) keeps, for
//    each cell, the code of the drawing last left there (centre, needle end,
//    colour: all that paintGauge hands the drawing services, as the pixels
//    they round it to), and forgets it the moment any pixel of the cell
//    changes colour, whoever drew it. Only a cell it still vouches for is
//    taken any of the quick ways below; any other is painted afresh.
// 2. A needle still in its sector. For each needle end pixel, the cache knows
//    the sector of directions whose predicted end (predictedLook) is certain
//    to be that pixel. A velocity inside the sector of the cell's needle gives
//    the same drawing again: no pixel changes, only the needle's rows are
//    marked, as painting it again would mark them. Exact because the sector's
//    edges keep the margin that makes a predicted end certain.
// 3. A one-pixel move. A velocity in a neighbouring end pixel's sector moves
//    the needle there. On a cell that shows its drawing, painting afresh
//    changes just the pixels that one of the two needles covers and the other
//    does not; the cache plots those, worked out once per end and step with
//    drawLine's own pixel rule (platform/line_steps.h).
// 4. The full look. The needle's end is predicted from the velocity's
//    direction where that is certain, otherwise worked out through the
//    heading's arctangent, cosine and sine as drawGauge does; the cell is then
//    left alone, has its needle redrawn or is painted afresh, and is watched
//    again. A predicted end teaches the cache its pixel's sector.
//
// What the cache has learnt counts for one run: resetProgramState() marks it
// out of use, and it is emptied before it is next looked at (gaugeCache()).
// Its tables are sized from the gauge's constants (instruments/gauge.h); a
// size that the packing of its codes and masks cannot hold does not compile.

#include <cstdint>

#include "instruments/gauge.h"
#include "platform/framebuffer.h"
#include "state/program_state.h"

namespace gravbox {

// Body i's gauge as drawGauge draws it, by the quickest of the four ways.
void redrawGauge(int i);

// --- Predicted ends -------------------------------------------------------

// Within this of a half, a needle end predicted from the velocity's direction
// is too close to call.
inline constexpr double predictionMargin = 1e-3;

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

// The sector known for the needle end at whole offset (dx, dy) from the
// centre, or null while none is (or the offset lies beyond needleEndReach).
// Every direction in it gives a predicted end certain to be that pixel.
const NeedleSector* endSector(int dx, int dy);

// A step from one needle end pixel to a neighbour, and that neighbour's sector.
struct NeighbourStep {
  int ox = 0, oy = 0;
  const NeedleSector* sector = nullptr;  // null: no neighbour's sector holds the direction
};

// The step to the pixel next to (dx, dy) whose known sector holds (vx, vy),
// if there is one. Sectors of different pixels never overlap, so the order of
// the search does not count.
NeighbourStep neighbourHolding(int dx, int dy, double vx, double vy);

// Learns the sector around a certain predicted end `offset` on pixel (dx, dy),
// unless the one known already holds it. True when the pixel's known sector
// holds the offset afterwards.
bool learnEndSector(double offsetX, double offsetY, int dx, int dy);

// --- One-pixel moves ------------------------------------------------------

// What changes on a gauge's face when its needle's end moves to a
// neighbouring pixel, as offsets from the centre: the old needle's pixels
// that go back to the face, and the new needle's that take its colour.
struct NeedleMove {
  int wipedCount, litCount;
  // A needle has one pixel per step along its major axis, so at most
  // needleEndReach + 1.
  PixelOffset wiped[needleEndReach + 1];
  PixelOffset lit[needleEndReach + 1];
  int top, bottom;  // the rows both needles cover together, from the centre
};

// The move of a needle ending at (dx, dy) to (dx + ox, dy + oy), with both
// ends within needleEndReach of the centre on each axis and |ox|, |oy| <= 1.
const NeedleMove& needleMove(int dx, int dy, int ox, int oy);

// --- What the cache keeps -------------------------------------------------

// The end pixels around a centre that a needle can reach, on either axis.
inline constexpr int needleEndSpan = 2 * needleEndReach + 1;
// A needle's pixels are kept as one 32-bit mask per row, one bit per column.
static_assert(needleEndSpan <= 32, "a needle's row must fit a 32-bit mask");
// Pixel offsets are signed chars.
static_assert(gaugeOutlineHalfWidth <= 127, "a cell's offsets must fit a signed char");

// The drawing a cell was last left showing, where its needle's sector is
// known, with the world width that placed its centre and the colour switch
// that, with the gauge's number, gave the needle's colour: one cache line. It
// counts only while the screen watch still vouches for that very drawing.
struct alignas(64) ShownNeedle {
  NeedleSector sector;  // the directions that draw this needle again
  std::uint64_t code;   // the drawing's code; 0, which no drawing has: nothing known
  float worldWidth;
  float colorBodies;
};

// One end pixel's sector, once learnt.
struct EndSector {
  bool known;
  NeedleSector sector;
  // The step to the neighbour last found past each edge (from, to); (0, 0)
  // while none is. Only a hint of where to look first.
  struct Step {
    signed char ox, oy;
  } beyond[2];
};

// One end's move by one step, once worked out; it depends on the two ends alone.
struct WorkedMove {
  bool known;
  NeedleMove move;
};

// Everything the cache has learnt; all 0 is empty.
struct GaugeCache {
  ShownNeedle shownNeedles[watchedAreaSlots];        // by gauge
  EndSector endSectors[needleEndSpan][needleEndSpan];  // by end (dy, dx), from the centre
  WorkedMove workedMoves[needleEndSpan][needleEndSpan][9];  // by end (dy, dx) and step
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
