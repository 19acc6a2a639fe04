/*
 * Gathers one slot's seven fields from the parallel tables into a record.
 */
#include "state/body_table.h"

namespace gravbox {

BodyTable bodies;

Body bodyAt(int i) {
  return {bodies.x[i], bodies.y[i], bodies.vx[i], bodies.vy[i], bodies.mass[i], bodies.prevX[i], bodies.prevY[i]};
}

}  // namespace gravbox
