// The velocity directions that put a gauge's needle end on one pixel. Found
// once per pixel (instruments/needle_ring.h), they let a redraw tell from two
// cross products, without a square root or the trigonometry, that a needle
// stays where it is or has moved to the next pixel.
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

}  // namespace gravbox
