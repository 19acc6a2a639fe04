#include "instruments/needle_ring.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "instruments/gauge.h"
#include "instruments/gauge_cache.h"
#include "platform/framebuffer.h"

namespace gravbox {

namespace {

// Directions sampled round the circle to find its end pixels: finer than
// any sliver of an arc worth a sector of its own (a pixel the circle only
// clips is found too, down to a few thousandths of a pixel of arc; one
// missed costs only a full look, never a wrong needle).
constexpr int samples = 16384;

// The pixel that sample k's end lies in by more than the margin on both
// axes, if any.
struct SampleEnd {
  double x, y;
  int dx, dy;
  bool inside;
  bool samePixel(const SampleEnd& o) const { return inside == o.inside && (!inside || (dx == o.dx && dy == o.dy)); }
};
SampleEnd sampleEnd(int k) {
  const double a = 2.0 * M_PI * (k % samples) / samples;
  SampleEnd s{needleLength * std::cos(a), needleLength * std::sin(a), 0, 0, false};
  s.dx = static_cast<int>(std::nearbyint(s.x));
  s.dy = static_cast<int>(std::nearbyint(s.y));
  const double h = 0.5 - predictionMargin;
  s.inside = std::fabs(s.x - s.dx) < h && std::fabs(s.y - s.dy) < h;
  return s;
}

void addEntry(NeedleRing& ring, const SampleEnd& middle) {
  NeedleSector sector{};
  if (ring.count == NeedleRing::room ||
      !sectorAround(middle.x, middle.y, middle.dx, middle.dy, needleLength, predictionMargin, sector))
    return;
  const int e = ring.count++;
  ring.sector[e] = sector;
  ring.dx[e] = static_cast<std::int8_t>(middle.dx);
  ring.dy[e] = static_cast<std::int8_t>(middle.dy);
  ring.rows[e] = rowBits(std::min(0, middle.dy), std::max(0, middle.dy));
  std::int8_t& at = ring.entryAt[middle.dy + needleEndReach][middle.dx + needleEndReach];
  if (at < 0) at = static_cast<std::int8_t>(e);  // a pixel the circle crosses twice keeps its first arc
}

// The stretches of the move from the needle ending at (fromX, fromY) to the
// one ending at (toX, toY): each starts at the row's first changed pixel, or
// far enough left to end inside the face, so that it holds every changed
// pixel of the row and nothing off the face. False when the rows do not fit
// in `most` stretches.
bool cutIntoStretches(int fromX, int fromY, int toX, int toY, int most, RingMove& move) {
  constexpr int length = RingMove::stretchLength;
  static_assert(needleEndReach < length && length <= gaugeFaceHalfWidth + 1,
                "a stretch must cover a needle's row and end on the face");
  const NeedleShape from = needleShape(fromX, fromY), to = needleShape(toX, toY);
  int count = 0;
  for (int y = -needleEndReach; y <= needleEndReach; ++y) {
    const std::uint32_t changed = from.rows[y + needleEndReach] ^ to.rows[y + needleEndReach];
    if (changed == 0) continue;
    if (count == most) return false;
    const int first = std::countr_zero(changed) - needleEndReach;
    const int start = std::min(first, gaugeFaceHalfWidth + 1 - length);
    if ((changed >> static_cast<unsigned>(start + needleEndReach + length)) != 0) return false;
    for (int k = 0; k < length; ++k) move.stretch[count][k] = to.lit(start + k, y) ? 0xFF : 0;
    move.stretchAt[count] = static_cast<std::int16_t>(y * screenWidth + start);
    ++count;
  }
  for (int k = count; k < RingMove::stretches; ++k) {
    std::memcpy(move.stretch[k], move.stretch[0], sizeof move.stretch[k]);
    move.stretchAt[k] = move.stretchAt[0];
  }
  return true;
}

void build(NeedleRing& ring) {
  std::memset(&ring, 0, sizeof ring);
  ring.stretchesFit = true;
  std::memset(ring.entryAt, -1, sizeof ring.entryAt);
  // From a sample where the end enters another pixel once round the circle,
  // each run of samples in one pixel an entry, sectored from its middle.
  int start = 1;
  while (start < samples && sampleEnd(start).samePixel(sampleEnd(start - 1))) ++start;
  int first = start;
  SampleEnd run = sampleEnd(first);
  for (int k = start + 1; k <= start + samples; ++k) {
    const SampleEnd end = sampleEnd(k);
    if (k < start + samples && end.samePixel(run)) continue;
    if (run.inside) addEntry(ring, sampleEnd((first + k - 1) / 2));
    first = k;
    run = end;
  }
  const int n = ring.count;
  for (int e = 0; e < n; ++e) {
    const int targets[NeedleRing::ways] = {(e + 1) % n, (e + 2) % n, (e + n - 1) % n, (e + n - 2) % n};
    for (int w = 0; w < NeedleRing::ways; ++w) {
      const int t = targets[w];
      const int ox = ring.dx[t] - ring.dx[e], oy = ring.dy[t] - ring.dy[e];
      const NeedleMove m = needleMove(ring.dx[e], ring.dy[e], ox, oy);
      RingMove& move = ring.moves[e][w];
      move.toSector = ring.sector[t];
      move.to = static_cast<std::uint8_t>(t);
      move.ox = static_cast<std::int8_t>(ox);
      move.oy = static_cast<std::int8_t>(oy);
      move.wipedCount = static_cast<std::int8_t>(m.wipedCount);
      move.litCount = static_cast<std::int8_t>(m.litCount);
      move.rows = m.rows;
      std::memcpy(move.onScreen, m.onScreen, sizeof move.onScreen);
      const bool toNext = w == NeedleRing::on1 || w == NeedleRing::back1;
      if (!cutIntoStretches(ring.dx[e], ring.dy[e], ring.dx[t], ring.dy[t],
                            toNext ? RingMove::stretchesToNext : RingMove::stretches, move))
        ring.stretchesFit = false;
    }
  }
}

}  // namespace

const NeedleSector* endSector(int dx, int dy) {
  const NeedleRing& ring = needleRing();
  const int e = ringEntry(ring, dx, dy);
  return e < 0 ? nullptr : &ring.sector[e];
}

NeedleRing needleRingTables;

void startNeedleRing() {
  static bool built = false;
  if (built) [[likely]]
    return;
  build(needleRingTables);
  built = true;
}

}  // namespace gravbox
