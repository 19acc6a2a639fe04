#pragma once
// The body table: 100 slots as seven parallel tables, one per field. Only
// slots 0..lastBody are ever used; the rest stay 0 for the whole run.

namespace gravbox {

inline constexpr int bodySlots = 100;

struct BodyTable {
  float x[bodySlots];      // position, pixels
  float y[bodySlots];
  float vx[bodySlots];     // velocity, pixels per step
  float vy[bodySlots];
  float mass[bodySlots];   // the central body starts at 1e9, light bodies below 1
  float prevX[bodySlots];  // position before the last move: where the last draw pass plotted it
  float prevY[bodySlots];
};

// One slot read out as a record, for inspection.
struct Body {
  float x, y, vx, vy, mass, prevX, prevY;
};

}  // namespace gravbox
