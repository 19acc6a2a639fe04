// The velocity directions that put a gauge's needle end on one pixel. Found
// once per pixel, they let a redraw tell from two cross products, without a
// square root or the trigonometry, that a needle stays where it is or has
// moved to the next pixel.
#include <cmath>

#include "instruments/gauge.h"
#include "instruments/gauge_cache.h"

namespace gravbox {

namespace {

// The nearest points, turning either way from the offset, at which the circle
// meets one of the lines through the pixel's sides.
struct Edges {
  double offsetX, offsetY;
  double fromCross = -HUGE_VAL, toCross = HUGE_VAL;
  double fromX = 0, fromY = 0, toX = 0, toY = 0;

  void consider(double x, double y) {
    // Only points on the offset's side of the circle: within a quarter turn
    // the cross product grows with the angle from the offset.
    if (offsetX * x + offsetY * y <= 0.0) return;
    const double cross = offsetX * y - offsetY * x;
    if (cross < 0.0 && cross > fromCross) {
      fromCross = cross;
      fromX = x;
      fromY = y;
    } else if (cross > 0.0 && cross < toCross) {
      toCross = cross;
      toX = x;
      toY = y;
    }
  }

  // Where the circle meets x = a, or y = a when `horizontal`.
  void crossings(double a, double radius, bool horizontal) {
    if (!(std::fabs(a) < radius)) return;
    const double s = std::sqrt(radius * radius - a * a);
    if (horizontal) {
      consider(s, a);
      consider(-s, a);
    } else {
      consider(a, s);
      consider(a, -s);
    }
  }
};

constexpr int reach = needleEndReach;

bool onTable(int dx, int dy) { return dx >= -reach && dx <= reach && dy >= -reach && dy <= reach; }

// Each entry depends on its pixel alone, so it holds for every gauge. The
// table's border, one entry wide, is never known.
EndSector& entry(GaugeCache& cache, int dx, int dy) { return cache.endSectors[dy + reach + 1][dx + reach + 1]; }

// Whether the neighbour a step (ox, oy) from (dx, dy), on the table or its
// border, has a known sector that holds (vx, vy).
bool holds(GaugeCache& cache, int dx, int dy, int ox, int oy, double vx, double vy) {
  if (ox == 0 && oy == 0) return false;
  const EndSector& k = entry(cache, dx + ox, dy + oy);
  return k.known && pointsInto(k.sector, vx, vy);
}

}  // namespace

bool sectorAround(double offsetX, double offsetY, int dx, int dy, double radius, double margin,
                  NeedleSector& sector) {
  const double h = 0.5 - margin;
  if (!(std::fabs(offsetX - dx) < h && std::fabs(offsetY - dy) < h)) return false;
  Edges edges{offsetX, offsetY};
  // Every crossing counts, on the pixel's sides or beyond them: the arc inside
  // the pixel meets none of the four lines, so the nearest crossing either way
  // is where the circle leaves the pixel (or nearer, which is only safer).
  edges.crossings(dx - h, radius, false);
  edges.crossings(dx + h, radius, false);
  edges.crossings(dy - h, radius, true);
  edges.crossings(dy + h, radius, true);
  if (edges.fromCross == -HUGE_VAL || edges.toCross == HUGE_VAL) return false;
  sector = {edges.fromX, edges.fromY, edges.toX, edges.toY};
  return true;
}

const NeedleSector* endSector(int dx, int dy) {
  if (!onTable(dx, dy)) return nullptr;
  const EndSector& k = entry(gaugeCache(), dx, dy);
  return k.known ? &k.sector : nullptr;
}

NeighbourStep neighbourHolding(int dx, int dy, double vx, double vy) {
  if (!onTable(dx, dy)) return {};
  const EndSector& here = entry(gaugeCache(), dx, dy);
  // The direction left the sector past its from edge if it is still short of
  // the to edge.
  return neighbourHolding(dx, dy, vx, vy, here.known && vx * here.sector.toY - vy * here.sector.toX > 0.0 ? 0 : 1);
}

NeighbourStep neighbourHolding(int dx, int dy, double vx, double vy, int side) {
  if (!onTable(dx, dy)) return {};
  GaugeCache& cache = gaugeCache();
  // The neighbour found past the same edge last time is nearly always the one.
  EndSector::Step& last = entry(cache, dx, dy).beyond[side];
  const auto found = [&](int ox, int oy) { return NeighbourStep{ox, oy, &entry(cache, dx + ox, dy + oy).sector}; };
  if (holds(cache, dx, dy, last.ox, last.oy, vx, vy)) return found(last.ox, last.oy);
  for (int oy = -1; oy <= 1; ++oy)
    for (int ox = -1; ox <= 1; ++ox)
      if (holds(cache, dx, dy, ox, oy, vx, vy)) {
        last = {static_cast<signed char>(ox), static_cast<signed char>(oy)};
        return found(ox, oy);
      }
  return {};
}

bool learnEndSector(double offsetX, double offsetY, int dx, int dy) {
  if (!onTable(dx, dy)) return false;
  EndSector& k = entry(gaugeCache(), dx, dy);
  if (k.known && pointsInto(k.sector, offsetX, offsetY)) return true;
  // A pixel that the circle crosses twice has two sectors; the latest counts.
  NeedleSector sector{};
  if (!sectorAround(offsetX, offsetY, dx, dy, needleLength, predictionMargin, sector)) return false;
  k = {true, sector, {}};
  return true;
}

}  // namespace gravbox
