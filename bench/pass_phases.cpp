// A pass of the orbits at noon taken apart, in ns: the whole pass (the key
// poll through a host that does nothing, and the step), the step alone, the
// gravity and move passes without the draw pass, the move pass alone. Their
// differences give each phase's own cost: the loop's (poll, dispatch test),
// the draw pass's, the gravity pass's. The same source runs natively with
// SSE2's four lanes and in the module with SIMD128's, so that the web bench
// can say where the module's time goes against native. Each figure is the
// best of its turns, every turn from the same start.
//   gravbox_pass_phases (native: SSE2 lanes; the module: its own)
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "orbit_start.h"
#include "platform/host.h"
#include "shell/main_loop.h"
#include "simulation/gravity_simd.h"
#include "simulation/step.h"

namespace {

class QuietHost : public gravbox::Host {
 public:
  void openScreen() override {}
  void service() override {}
  float secondsSinceMidnight() override { return 43200.0F; }

 protected:
  // The orbits never end the program nor fail; if they did, the figures would mean nothing.
  [[noreturn]] void endHere(int /*status*/) override { std::abort(); }
  [[noreturn]] void failHere(const char* /*line*/) override { std::abort(); }
};

template <class F>
double timed(F body) {
  constexpr int passes = 100000;
  gravbox::bench::prepareOrbits();
  const auto started = std::chrono::steady_clock::now();
  for (int k = 0; k < passes; ++k) body();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count() / passes;
}

void keepBest(double& best, double value) {
  if (best == 0 || value < best) best = value;
}

}  // namespace

int main() {
  using namespace gravbox;
#if defined(__x86_64__)
  useLaneSet(LaneSet::sse2);
#endif
  QuietHost host;
  useHost(host);
  double pass = 0, step = 0, noDraw = 0, move = 0;
  for (int turn = 0; turn < 15; ++turn) {
    keepBest(pass, timed([] { runPass(); }));
    keepBest(step, timed([] { simulationStep(); }));
    keepBest(noDraw, timed([] {
      gravityPass();
      movePass();
    }));
    keepBest(move, timed([] { movePass(); }));
  }
  std::printf("pass %.1f  loop %.1f  draw %.1f  gravity %.1f  move %.1f\n", pass, pass - step, step - noDraw,
              noDraw - move, move);
  return 0;
}
