// The draw pass against its floor inside the WebAssembly module's own code:
// the same cycle of dots and the same rounds in turns as the native figures,
// built by the web build as a standalone module that bench/web_bench.mjs
// runs in Chromium (bench/wasi_in_page.mjs).
#include <chrono>
#include <cstdio>

#include "draw_floor.h"
#include "orbit_start.h"
#include "simulation/step.h"

namespace {

using gravbox::bench::DotCycle;

// What would be read after the floor's stores, so that none is dropped.
volatile unsigned floorSeen = 0;

template <class F>
double timed(F body) {
  constexpr int rounds = 4096;
  const auto started = std::chrono::steady_clock::now();
  for (int k = 0; k < rounds; ++k) body(k);
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count() / rounds;
}

}  // namespace

int main() {
  using namespace gravbox;
  bench::prepareOrbits();
  const DotCycle cycle = DotCycle::fromHere();

  constexpr int turns = 30;
  double placeAndDraw = 0, place = 0, placeAndFloor = 0, placeAndVectorFloor = 0;
  for (int t = 0; t < turns; ++t) {
    placeAndDraw += timed([&](int k) {
      cycle.place(k % 3);
      drawPass();
    });
    place += timed([&](int k) { cycle.place(k % 3); });
    placeAndFloor += timed([&](int k) {
      cycle.place(k % 3);
      bench::drawFloor();
      floorSeen = floorSeen + bench::floorPixels[300][240];
    });
    placeAndVectorFloor += timed([&](int k) {
      cycle.place(k % 3);
      bench::vectorDrawFloor();
      floorSeen = floorSeen + bench::floorPixels[300][240];
    });
  }
  const double draw = (placeAndDraw - place) / turns;
  const double floor = (placeAndFloor - place) / turns;
  const double vectorFloor = (placeAndVectorFloor - place) / turns;
  std::printf("%.1f %.1f %.1f\n", draw, floor, vectorFloor);
  return 0;
}
