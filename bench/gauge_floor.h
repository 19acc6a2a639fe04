#pragma once
// The gauges' floor kernel: what any redraw of the fifteen gauges must do in
// a pass of the orbits at least. It writes the pixels of the gauge grid that
// the pass changes, exactly those, into a screen of its own, and tests each
// gauge's velocity against a sector with two cross products. The pixels come
// from a recording of the same 4096 passes that the step with gauges on is
// timed over, from a fresh start-up; the sectors and velocities are fixed,
// and only the tests' outcome is kept: nothing it writes is read back.

#include <cmath>
#include <cstdint>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "instruments/gauge.h"
#include "instruments/gauge_cache.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "simulation/step.h"
#include "state/program_state.h"

namespace gravbox::bench {

inline std::uint8_t gaugeFloorPixels[screenHeight * screenWidth];

class GaugeFloor {
 public:
  static constexpr int passes = 4096;
  static constexpr int gauges = 15;

  // Runs the orbits from a fresh start-up with gauges on for `passes` steps,
  // keeping what each one changes in the gauge grid. Leaves the host started
  // afresh.
  explicit GaugeFloor(HeadlessHost& h) {
    h.start();
    showGauges = 1.0F;
    std::vector<std::uint8_t> before(gridPixels);
    readGrid(before);
    std::vector<std::uint8_t> after(gridPixels);
    for (int pass = 0; pass < passes; ++pass) {
      firstChange_[pass] = static_cast<std::uint32_t>(changes_.size());
      simulationStep();
      readGrid(after);
      for (int k = 0; k < gridPixels; ++k)
        if (after[k] != before[k]) {
          const int y = gridTop + k / gridSide, x = gridLeft + k % gridSide;
          changes_.push_back(static_cast<std::uint32_t>(y * screenWidth + x) | std::uint32_t{after[k]} << 24);
        }
      before.swap(after);
    }
    firstChange_[passes] = static_cast<std::uint32_t>(changes_.size());
    // The velocities at the end, and the sector of each one's needle end.
    for (int i = 0; i < gauges; ++i) {
      vx_[i] = bodies.vx[i];
      vy_[i] = bodies.vy[i];
      const double scale = needleLength / std::hypot(static_cast<double>(vx_[i]), static_cast<double>(vy_[i]));
      const double x = vx_[i] * scale, y = vy_[i] * scale;
      NeedleSector s{};
      if (sectorAround(x, y, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), needleLength,
                       predictionMargin, s)) {
        fromX_[i] = s.fromX;
        fromY_[i] = s.fromY;
        toX_[i] = s.toX;
        toY_[i] = s.toY;
      }
    }
    h.start();
  }

  // Pass `pass`'s changed pixels written, and the fifteen sector tests.
  [[gnu::noinline]] void runPass(int pass) {
    const std::uint32_t* change = changes_.data();
    for (std::uint32_t k = firstChange_[pass]; k < firstChange_[pass + 1]; ++k)
      gaugeFloorPixels[change[k] & 0xFFFFFFU] = static_cast<std::uint8_t>(change[k] >> 24);
    std::uint32_t inside = 0;
    for (int i = 0; i < gauges; ++i) {
      const double x = vx_[i], y = vy_[i];
      const bool in = (fromX_[i] * y - fromY_[i] * x > 0.0) & (x * toY_[i] - y * toX_[i] > 0.0);
      inside |= static_cast<std::uint32_t>(in) << i;
    }
    outcome_ ^= inside;
  }

  double changesPerPass() const { return static_cast<double>(changes_.size()) / passes; }
  std::uint32_t outcome() const { return outcome_; }

 private:
  static constexpr int gridLeft = 461, gridTop = 19, gridSide = 143;  // x 461..603, y 19..161
  static constexpr int gridPixels = gridSide * gridSide;

  static void readGrid(std::vector<std::uint8_t>& grid) {
    for (int y = 0; y < gridSide; ++y)
      for (int x = 0; x < gridSide; ++x) grid[y * gridSide + x] = screen.pixels[gridTop + y][gridLeft + x];
  }

  std::vector<std::uint32_t> changes_;  // each: the pixel's index in the screen, its new colour in the top byte
  std::uint32_t firstChange_[passes + 1] = {};
  alignas(32) double fromX_[16] = {}, fromY_[16] = {}, toX_[16] = {}, toY_[16] = {};
  alignas(32) float vx_[16] = {}, vy_[16] = {};
  std::uint32_t outcome_ = 0;
};

}  // namespace gravbox::bench
