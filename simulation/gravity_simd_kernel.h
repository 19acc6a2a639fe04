#pragma once
// The lanes' gravity pass, written once over a set of vector operations `L`
// and compiled in one file per instruction set. Only templates live here, so
// that no inline function compiled for one set is taken for another by the
// linker.

#include "simulation/gravity_rule.h"
#include "state/program_state.h"

namespace gravbox::lanes {

// Sixteen bodies a block: every partner's position and mass is read once for
// all of them, and the independent lanes hide each other's latency.
inline constexpr int blockBodies = 16;

// Loads the lanes of bodies first.. from `table`; the slots past the table's
// end are 0 and never stored back.
template <class L>
typename L::V loadLanes(const float* table, int first) {
  if (first + L::width <= bodySlots) return L::load(table + first);
  alignas(32) float lane[L::width] = {};
  for (int k = 0; first + k < bodySlots && k < L::width; ++k) lane[k] = table[first + k];
  return L::load(lane);
}

// Settles the block of bodies base..base+15 (those up to last): returns the
// first body of it that a partner captures, or -1. The velocities of the
// bodies before that one are written; the rest are left for the plain pass.
template <class L, bool friction>
int settleBlock(int base, int last) {
  using V = typename L::V;
  constexpr int width = L::width;
  constexpr int groups = blockBodies / width;

  V xi[groups], yi[groups], vx[groups], vy[groups], self[groups], captured[groups];
  for (int g = 0; g < groups; ++g) {
    const int first = base + g * width;
    xi[g] = loadLanes<L>(bodies.x, first);
    yi[g] = loadLanes<L>(bodies.y, first);
    vx[g] = loadLanes<L>(bodies.vx, first);
    vy[g] = loadLanes<L>(bodies.vy, first);
    self[g] = L::laneNumbers(first);
    captured[g] = L::zero();
  }
  const V zero = L::zero();
  const V divisor = L::broadcast(pullDivisor);
  const V threshold = L::broadcast(captureThreshold);
  const V factor = L::broadcast(frictionFactor);

  for (int j = 0; j <= last; ++j) {
    const V xj = L::broadcast(bodies.x[j]);
    const V yj = L::broadcast(bodies.y[j]);
    const V massJ = L::broadcast(bodies.mass[j]);
    const V partner = L::broadcast(static_cast<float>(j));
    // At one point (r² not above 0) a partner with mass captures, else pulls nothing.
    const V capturesAtOnePoint = L::greater(massJ, zero);
    for (int g = 0; g < groups; ++g) {
      const V dx = L::sub(xj, xi[g]);
      const V dy = L::sub(yj, yi[g]);
      const V r = L::sqrt(L::add(L::mul(dx, dx), L::mul(dy, dy)));
      const V r2 = L::mul(r, r);
      const V apart = L::greater(r2, zero);
      const V pull = L::bitAnd(apart, L::div(L::div(massJ, r2), divisor));
      const V captures = L::select(apart, L::greater(pull, threshold), capturesAtOnePoint);
      const V isSelf = L::equal(self[g], partner);
      captured[g] = L::bitOr(captured[g], L::bitAndNot(isSelf, captures));
      V nx = L::add(vx[g], L::mul(pull, dx));
      V ny = L::add(vy[g], L::mul(pull, dy));
      if constexpr (friction) {
        nx = L::mul(factor, nx);
        ny = L::mul(factor, ny);
      }
      // A lane that is captured goes on with wrong values: it is never stored.
      vx[g] = L::select(isSelf, vx[g], nx);
      vy[g] = L::select(isSelf, vy[g], ny);
    }
  }

  int settledTo = last + 1 < base + blockBodies ? last + 1 : base + blockBodies;
  int firstCaptured = -1;
  for (int g = 0; g < groups && firstCaptured < 0; ++g) {
    const unsigned bits = L::signBits(captured[g]);
    for (int k = 0; k < width; ++k) {
      const int body = base + g * width + k;
      if (body < settledTo && ((bits >> static_cast<unsigned>(k)) & 1U) != 0) {
        firstCaptured = settledTo = body;
        break;
      }
    }
  }
  for (int g = 0; g < groups; ++g) {
    alignas(32) float outX[width];
    alignas(32) float outY[width];
    L::store(outX, vx[g]);
    L::store(outY, vy[g]);
    for (int k = 0; k < width; ++k) {
      const int body = base + g * width + k;
      if (body >= settledTo) break;
      bodies.vx[body] = outX[k];
      bodies.vy[body] = outY[k];
    }
  }
  return firstCaptured;
}

template <class L>
int settle(int last, bool friction) {
  for (int base = 0; base <= last; base += blockBodies) {
    const int captured = friction ? settleBlock<L, true>(base, last) : settleBlock<L, false>(base, last);
    if (captured >= 0) return captured;
  }
  return last + 1;
}

}  // namespace gravbox::lanes
