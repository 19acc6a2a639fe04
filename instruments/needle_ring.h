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
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "instruments/gauge.h"
#include "instruments/gauge_cache.h"

namespace gravbox {

// A move from one entry to another: the pixels to wipe and to light (as in
// NeedleMove, offsets dy * screenWidth + dx from the centre), and the rows.
//
// The same pixels are also kept as stretches of sixteen in a row, one for
// each row the move changes, each showing the new needle on the face as it
// lies there (0xFF where the needle is, 0 for the face). A stretch ends well
// inside the face, so writing it rewrites the face and the new needle around
// the changed pixels with what they show already. A row at a time takes
// half the stores that a pixel at a time takes, and the stores are what a
// move's time goes on.
struct RingMove {
  // The most rows any move of the ring changes, for the needle's length,
  // and the most that a move to the next end changes; a move that changes
  // fewer writes its first stretch again in the rest.
  static constexpr int stretches = 7;
  static constexpr int stretchesToNext = 5;
  static constexpr int stretchLength = 16;
  alignas(16) std::uint8_t stretch[stretches][stretchLength];
  NeedleSector toSector;  // the sector of the entry moved to, beside the move that reads it
  std::uint8_t to;  // the entry moved to
  std::int8_t ox, oy;  // its end less this one's
  std::int8_t wipedCount, litCount;
  std::uint32_t rows;       // both needles' rows, as rowBits
  std::int16_t onScreen[2 * (needleEndReach + 1)];  // the wiped pixels, then the lit ones
  std::int16_t stretchAt[stretches];  // each stretch's first pixel, as an offset from the centre
};

struct NeedleRing {
  // Room for every end pixel a needle can have, twice over.
  static constexpr int room = 8 * needleEndSpan;
  static_assert(room <= 255, "entries are numbered in a byte");
  int count;
  // Whether every move's rows fit its stretches, a move to the next end's
  // the first stretchesToNext (they do for a needle this long; one that did
  // not would leave the moves to write pixel by pixel).
  bool stretchesFit;
  NeedleSector sector[room];
  std::int8_t dx[room], dy[room];
  std::uint32_t rows[room];  // the rows each entry's needle covers, as rowBits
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

// The move's stretches written round the centre pixel, in the needle's
// colour: on a cell that shows the move's old needle, this leaves the new one.
// Always inlined: it is the move's inner loop, and no copy of it compiled for
// wider lanes may stand in for it.
// The first `count` of them are all a move to the next end has.
template <int count = RingMove::stretches>
[[gnu::always_inline]] inline void writeStretches(std::uint8_t* centre, const RingMove& move, std::uint8_t colour) {
  static_assert(count <= RingMove::stretches);
  static_assert(gaugeFaceColour == 0, "the face's pixels are the needle's colour with no bits");
  static_assert(RingMove::stretchLength == 16, "a stretch is one vector, or two words");
#if defined(__SSE2__)
  const __m128i paint = _mm_set1_epi8(static_cast<char>(colour));
  for (int k = 0; k < count; ++k)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(centre + move.stretchAt[k]),
                     _mm_and_si128(paint, _mm_load_si128(reinterpret_cast<const __m128i*>(move.stretch[k]))));
#else
  const std::uint64_t paint = 0x0101010101010101ULL * colour;
  for (int k = 0; k < count; ++k)
    for (int half = 0; half < 2; ++half) {
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, move.stretch[k] + 8 * half, sizeof bytes);
      bytes &= paint;
      std::memcpy(centre + move.stretchAt[k] + 8 * half, &bytes, sizeof bytes);
    }
#endif
}

// The entry of end pixel (dx, dy), or -1.
inline int ringEntry(const NeedleRing& ring, int dx, int dy) {
  if (dx < -needleEndReach || dx > needleEndReach || dy < -needleEndReach || dy > needleEndReach) return -1;
  return ring.entryAt[dy + needleEndReach][dx + needleEndReach];
}

}  // namespace gravbox
