// The fast step beside the plain one in the web build, run under node: the
// module's own lanes, gauge redraws and row marks (which the page shows the
// screen by) against the plain step, through the main loop with keys and
// over random worlds. Prints one line a run; exits 1 on the first difference.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "side_by_side.h"
#include "simulation/gravity_simd.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

struct KeyAt {
  long pass;
  Key key;
};

// Keys at their passes and a fixed time of day; the runs never end the program.
class ScriptHost : public Host {
 public:
  ScriptHost(float timeOfDay, std::vector<KeyAt> script) : timeOfDay_(timeOfDay), script_(std::move(script)) {}

  void openScreen() override {}
  void service() override {
    ++passes_;
    while (next_ < script_.size() && script_[next_].pass <= passes_) pushKey(script_[next_++].key);
  }
  float secondsSinceMidnight() override { return timeOfDay_; }

 protected:
  void endHere(int status) override {
    std::printf("the program ended with status %d\n", status);
    std::exit(1);
  }
  void failHere(const char* line) override {
    std::printf("the program failed: %s\n", line);
    std::exit(1);
  }

 private:
  float timeOfDay_;
  std::vector<KeyAt> script_;
  std::size_t next_ = 0;
  long passes_ = 0;
};

struct KeyRun {
  const char* name;
  float timeOfDay;
  long passes;
  std::vector<std::pair<long, char>> keys;
};

const KeyRun keyRuns[] = {
    {"orbits with gauges, then colours off and on", 43200.0F, 3000, {{1, 'g'}, {900, 'c'}, {1800, 'c'}}},
    {"friction until captures, with gauges and trails", 43200.0F, 14000, {{5, 'g'}, {10, 'f'}, {9000, 't'}}},
    {"scatter, gauges off and on, erase, halt", 5000.0F, 3000,
     {{2, 's'}, {3, 'g'}, {400, 'g'}, {800, 'g'}, {1000, 'e'}, {1200, 'h'}, {1300, 'h'}, {1500, 'p'}, {1600, 's'},
      {2000, 't'}}},
};

bool runKeys(const KeyRun& r) {
  std::vector<KeyAt> script;
  for (const auto& [pass, key] : r.keys) script.push_back({pass, Key::character(static_cast<unsigned char>(key))});
  ScriptHost host(r.timeOfDay, script);
  reliability::forgetSideBySide();
  resetProgramState();
  useHost(host);
  startUp();
  for (long pass = 0; pass < r.passes; ++pass) runPass(reliability::sideBySideStep);
  const char* d = reliability::firstSideBySideDifference();
  std::printf("%s: %ld steps side by side%s%s\n", r.name, reliability::sideBySideSteps(), d[0] != '\0' ? ", " : "",
              d);
  return d[0] == '\0' && reliability::sideBySideSteps() > r.passes / 2;
}

// A small generator of its own, so that the worlds are the same on every build.
struct Numbers {
  std::uint32_t state;
  float unit() {
    state = state * 1664525U + 1013904223U;
    return static_cast<float>(state >> 8U) * 0x1p-24F;
  }
  float between(float low, float high) { return low + (high - low) * unit(); }
};

// Fifteen bodies around a heavy one, some within a pixel of it (captured at
// once), some on one point and in some worlds a few odd ones, with every
// combination of the step's switches.
bool runRandomWorlds() {
  Numbers n{2026};
  long steps = 0;
  for (int world = 0; world < 16; ++world) {
    resetProgramState();
    setWorldConstants();
    fillTrigTables();
    lastBody = 14.0F;
    seedRandom(n.between(0.0F, 86400.0F));
    for (int i = 0; i <= 14; ++i) {
      bodies.x[i] = n.between(-100.0F, 600.0F);
      bodies.y[i] = n.between(-100.0F, 600.0F);
      bodies.vx[i] = n.between(-2.0F, 2.0F);
      bodies.vy[i] = n.between(-2.0F, 2.0F);
      bodies.mass[i] = n.unit();
      bodies.prevX[i] = n.between(-100.0F, 600.0F);
      bodies.prevY[i] = n.between(-100.0F, 600.0F);
    }
    bodies.mass[0] = 1e9F;
    for (int i = 1 + world % 3; i <= 14; i += 5) {
      bodies.x[i] = bodies.x[0] + 0.5F * n.unit();
      bodies.y[i] = bodies.y[0] - 0.5F * n.unit();
    }
    bodies.x[13] = bodies.x[12];
    bodies.y[13] = bodies.y[12];
    // Positions not a number or infinite capture as at one point; a negative
    // mass never captures.
    if (world % 4 == 3) {
      bodies.x[14] = std::numeric_limits<float>::quiet_NaN();
      bodies.y[10] = std::numeric_limits<float>::infinity();
      bodies.mass[11] = -0.5F;
    }
    // Massless on a body that the heavy one captures: it leaves that body captured.
    if (world % 4 == 1) {
      bodies.x[9] = bodies.x[1 + world % 3];
      bodies.y[9] = bodies.y[1 + world % 3];
      bodies.mass[9] = 0.0F;
    }
    showGauges = static_cast<float>(world & 1);
    colorBodies = static_cast<float>(world >> 1 & 1);
    frictionOn = static_cast<float>(world >> 2 & 1);
    showTrails = static_cast<float>(world >> 3 & 1);
    for (int step = 0; step < 40; ++step, ++steps) {
      const char* d = reliability::stepSideBySide();
      if (d[0] != '\0') {
        std::printf("random world %d, step %d: %s\n", world, step, d);
        return false;
      }
      if (step == 20) colorBodies = 1.0F - colorBodies;  // every needle changes colour
    }
  }
  std::printf("random worlds: %ld steps side by side\n", steps);
  return true;
}

}  // namespace
}  // namespace gravbox

int main() {
  using namespace gravbox;
  bool same = true;
  for (const LaneSet lanes : {bestLaneSet(), LaneSet::none}) {
    std::printf("lanes %s\n", lanes == LaneSet::none ? "none (the plain pass alone)" : "SIMD128");
    useLaneSet(lanes);
    for (const KeyRun& r : keyRuns) same = runKeys(r) && same;
    same = runRandomWorlds() && same;
  }
  std::printf("%s\n", same ? "the fast step is the plain step" : "the fast step differs");
  return same ? 0 : 1;
}
