#pragma once
// The lanes' gravity pass, written once over a set of vector operations `L`
// and compiled in one file per instruction set, SSE2 and AVX2 (the AVX-512
// lanes, with their mask registers, have a file of their own). Only
// templates live here, so that no inline function compiled for one set is
// taken for another by the linker.

#include "simulation/gravity_rule.h"
#include "state/program_state.h"

namespace gravbox::lanes {

// Loads the lanes of bodies first.. from `table`; the slots past the table's
// end are 0 and never stored back.
template <class L>
typename L::V loadLanes(const float* table, int first) {
  if (first + L::width <= bodySlots) return L::load(table + first);
  alignas(32) float lane[L::width] = {};
  for (int k = 0; first + k < bodySlots && k < L::width; ++k) lane[k] = table[first + k];
  return L::load(lane);
}

// A block's lanes while its partners are visited, L::blockBodies bodies
// (sixteen natively): every partner's position and mass is read once for all
// of them, and the independent lanes hide each other's latency. Each lane's
// strongest quotient mass / r² / divisor so far tells at the end whether a
// partner captured it (one above the capture threshold did).
template <class L>
struct Block {
  static constexpr int groups = L::blockBodies / L::width;
  typename L::V xi[groups], yi[groups], vx[groups], vy[groups], strongest[groups];
};

// Partners from..to-1 for every group of the block. Only group selfGroup has
// lanes among these partners (-1: none has), so only it tests for a lane
// meeting its own body, which neither takes a pull nor captures itself; the
// other groups' lanes take every partner as it comes.
template <class L, bool friction, int selfGroup>
void takePartners(Block<L>& b, int base, int from, int to) {
  using V = typename L::V;
  const V zero = L::zero();
  const V divisor = L::broadcast(pullDivisor);
  const V factor = L::broadcast(frictionFactor);
  [[maybe_unused]] V self = zero;
  if constexpr (selfGroup >= 0) self = L::laneNumbers(base + selfGroup * L::width);

  for (int j = from; j < to; ++j) {
    const V xj = L::broadcast(bodies.x[j]);
    const V yj = L::broadcast(bodies.y[j]);
    const V massJ = L::broadcast(bodies.mass[j]);
    for (int g = 0; g < Block<L>::groups; ++g) {
      const V dx = L::sub(xj, b.xi[g]);
      const V dy = L::sub(yj, b.yi[g]);
      const V r = L::sqrt(L::add(L::mul(dx, dx), L::mul(dy, dy)));
      const V r2 = L::mul(r, r);
      const V apart = L::greater(r2, zero);
      // At one point (r² not above 0) a partner with mass captures, else
      // pulls nothing: there r² is taken as 0, so that the quotient is
      // +infinity exactly when the mass is above 0 (else -infinity or not a
      // number, which larger passes over) and the strongest quotient's
      // compare with the threshold decides both cases.
      const V quotient = L::div(L::div(massJ, L::bitAnd(apart, r2)), divisor);
      const V pull = L::bitAnd(apart, quotient);
      V nx = L::add(b.vx[g], L::mul(pull, dx));
      V ny = L::add(b.vy[g], L::mul(pull, dy));
      if constexpr (friction) {
        nx = L::mul(factor, nx);
        ny = L::mul(factor, ny);
      }
      // A lane that is captured goes on with wrong values: it is never stored.
      if (g == selfGroup) {
        const V isSelf = L::equal(self, L::broadcast(static_cast<float>(j)));
        b.strongest[g] = L::larger(L::bitAndNot(isSelf, quotient), b.strongest[g]);
        b.vx[g] = L::select(isSelf, b.vx[g], nx);
        b.vy[g] = L::select(isSelf, b.vy[g], ny);
      } else {
        b.strongest[g] = L::larger(quotient, b.strongest[g]);
        b.vx[g] = nx;
        b.vy[g] = ny;
      }
    }
  }
}

// The partners of the block in order, each stretch with the one group (or
// none) whose own bodies lie in it.
template <class L, bool friction, int group = 0>
void takeOwnGroupsPartners(Block<L>& b, int base, int last) {
  if constexpr (group < Block<L>::groups) {
    const int from = base + group * L::width;
    const int to = from + L::width < last + 1 ? from + L::width : last + 1;
    if (from < to) takePartners<L, friction, group>(b, base, from, to);
    takeOwnGroupsPartners<L, friction, group + 1>(b, base, last);
  }
}

// Settles the block of bodies from base (those up to last): returns the
// first body of it that a partner captures, or -1. The velocities of the
// bodies before that one are written; the rest are left for the plain pass.
template <class L, bool friction>
int settleBlock(int base, int last) {
  constexpr int width = L::width;
  constexpr int groups = Block<L>::groups;

  Block<L> b;
  for (int g = 0; g < groups; ++g) {
    const int first = base + g * width;
    b.xi[g] = loadLanes<L>(bodies.x, first);
    b.yi[g] = loadLanes<L>(bodies.y, first);
    b.vx[g] = loadLanes<L>(bodies.vx, first);
    b.vy[g] = loadLanes<L>(bodies.vy, first);
    b.strongest[g] = L::zero();
  }
  const int end = last + 1;
  takePartners<L, friction, -1>(b, base, 0, base < end ? base : end);
  takeOwnGroupsPartners<L, friction>(b, base, last);
  if (base + L::blockBodies < end) takePartners<L, friction, -1>(b, base, base + L::blockBodies, end);

  int settledTo = last + 1 < base + L::blockBodies ? last + 1 : base + L::blockBodies;
  int firstCaptured = -1;
  const typename L::V threshold = L::broadcast(captureThreshold);
  for (int g = 0; g < groups && firstCaptured < 0; ++g) {
    const unsigned bits = L::signBits(L::greater(b.strongest[g], threshold));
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
    L::store(outX, b.vx[g]);
    L::store(outY, b.vy[g]);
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
  for (int base = 0; base <= last; base += L::blockBodies) {
    const int captured = friction ? settleBlock<L, true>(base, last) : settleBlock<L, false>(base, last);
    if (captured >= 0) return captured;
  }
  return last + 1;
}

}  // namespace gravbox::lanes
