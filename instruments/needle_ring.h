#pragma once
// The needle ends round a whole-pixel centre, in the order a turning needle
// meets them: each end pixel's sector of directions (gauge_cache.h,
// sectorAround), and the pixels that change when the needle moves on to one
// of the next two ends either way. Pure geometry of the gauge's constants,
// the same for every gauge and every run: worked out once, on first use, and
// kept for the program's life, like the trigonometry's tables of constants.
//
// Between two entries' sectors lies the margin where an end is too close to
// call; a direction there, or beyond the next two ends, takes the full look.

#include <cstdint>

#include "instruments/gauge.h"
#include "instruments/gauge_cache.h"

namespace gravbox {

// A move from one entry to another: the pixels to wipe and to light (as in
// NeedleMove, offsets dy * screenWidth + dx from the centre), and the rows.
struct RingMove {
  NeedleSector toSector;  // the sector of the entry moved to, beside the move that reads it
  std::uint8_t to;  // the entry moved to
  std::int8_t ox, oy;  // its end less this one's
  std::int8_t wipedCount, litCount;
  std::uint32_t rows;       // both needles' rows, as rowBits
  std::uint32_t rowsAfter;  // the new needle's rows, as rowBits
  std::int16_t onScreen[2 * (needleEndReach + 1)];  // the wiped pixels, then the lit ones, then the centre
  std::uint8_t lit[2 * (needleEndReach + 1)];       // 0xFF for a lit one (and the centre), 0 for a wiped one
};

struct NeedleRing {
  // Room for every end pixel a needle can have, twice over.
  static constexpr int room = 8 * needleEndSpan;
  static_assert(room <= 255, "entries are numbered in a byte");
  int count;
  // The most pixels any of the moves changes: each move writes this many,
  // the wiped and lit ones and then the centre again, so that the loop runs
  // the same length every time.
  int mostChanges;
  NeedleSector sector[room];
  std::int8_t dx[room], dy[room];
  // The moves from each entry: to the next one turning positively, the one
  // after it, then the same turning negatively.
  enum { on1, on2, back1, back2, ways };
  RingMove moves[room][ways];
  // The entry of each end pixel by (dy, dx) from the centre shifted by
  // needleEndReach, or -1 where no sector is known.
  std::int8_t entryAt[needleEndSpan][needleEndSpan];
};

// The ring, once startNeedleRing() has run: the gauge cache starts it
// before its first use of it (startGaugeCache).
extern NeedleRing needleRingTables;
// Works the ring out, the first time only.
void startNeedleRing();

// The ring, worked out first if it is not yet.
inline const NeedleRing& needleRing() {
  startNeedleRing();
  return needleRingTables;
}

// The entry of end pixel (dx, dy), or -1.
inline int ringEntry(const NeedleRing& ring, int dx, int dy) {
  if (dx < -needleEndReach || dx > needleEndReach || dy < -needleEndReach || dy > needleEndReach) return -1;
  return ring.entryAt[dy + needleEndReach][dx + needleEndReach];
}

}  // namespace gravbox
