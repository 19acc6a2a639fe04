#pragma once
// The velocity directions that put a gauge's needle end on one pixel. Found
// once per pixel, they let a redraw tell from two cross products, without a
// square root or the trigonometry, that a needle stays where it is or has
// moved to the next pixel.

namespace gravbox {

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
// centre, |dx|, |dy| <= needleEndReach, or null while none is. Every direction in it gives
// a predicted end (predictedLook) certain to be that pixel.
const NeedleSector* knownSector(int dx, int dy);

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
bool learnSector(double offsetX, double offsetY, int dx, int dy);

}  // namespace gravbox
