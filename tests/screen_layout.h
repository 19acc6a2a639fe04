#pragma once
// Where the panel's pictures and the gauges stand on the screen of a world as
// start-up sets it, from the program's own constants: the tests that look at
// those places read them here.

#include "instruments/gauge.h"
#include "panel/button.h"
#include "state/world.h"

namespace gravbox {

// The column just left of every picture (drawButton rounds the same
// difference; the world's width is whole). pictureTop(row) is panel/button.h's.
inline constexpr int panelLeft = static_cast<int>(startingWorldWidth - panelLeftOfWorldEdge);

struct GaugeCentre {
  int x, y;
};

// The centre of body i's gauge cell.
constexpr GaugeCentre gaugeCentre(int i) {
  return {static_cast<int>(gaugeCentreX(i, startingWorldWidth)), static_cast<int>(gaugeCentreY(i))};
}

}  // namespace gravbox
