// gravbox_soak STEPS [SEED]: the program on the headless host until it has run
// STEPS simulation steps, with random keys (halting and resuming, every
// switch, setups, erases, unknown and extended keys, bursts and floods that
// overfill the keyboard buffer) and the invariants checked after every pass of
// the first 10^5, then after every 1000th pass and after every pass that took
// a key. Exit status 0 when every check held, 1 at the first that did not.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "invariants.h"
#include "state/program_state.h"

namespace {

using gravbox::Key;
using gravbox::reliability::CheckedHost;

constexpr long checkEveryPassUntil = 100000;
constexpr long checkEvery = 1000;
constexpr long progressEvery = 10000000;
constexpr int maxHaltedGap = 200;

class SoakHost : public CheckedHost {
 public:
  SoakHost(float timeOfDay, long steps, std::uint64_t seed) : CheckedHost(timeOfDay, -1, steps), rng_(seed) {}

  long keysOffered = 0;
  long keysDropped = 0;

 protected:
  void queueKeys(long pass) override {
    // Halts stay short: a halted run gets its next key soon.
    if (gravbox::halted == 1.0F && nextEvent_ > pass + maxHaltedGap) nextEvent_ = pass + 1 + upTo(maxHaltedGap);
    if (pass < nextEvent_) return;
    event();
    nextEvent_ = pass + gap();
  }

  bool checkAfter(long pass, const Key& taken) override {
    return pass <= checkEveryPassUntil || pass % checkEvery == 0 || !taken.empty();
  }

  void passEnded(long /*pass*/, const Key& /*taken*/) override {
    const long steps = checker().steps();
    if (steps > 0 && steps % progressEvery == 0 && steps != lastProgress_) {
      lastProgress_ = steps;
      std::fprintf(stderr, "gravbox_soak: %ld steps\n", steps);
    }
  }

 private:
  int upTo(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  void put(Key key) {
    ++keysOffered;
    if (!offer(key)) ++keysDropped;
  }

  static Key letter(char c) { return Key::character(static_cast<unsigned char>(c)); }

  // Any byte but a command letter: upper case, digits, control codes, NUL, 0x80 and up.
  Key unrecognised() {
    for (;;) {
      const auto c = static_cast<unsigned char>(upTo(256));
      bool command = false;
      for (const char k : gravbox::commandKeys) command |= c == static_cast<unsigned char>(k);
      if (!command) return Key::character(c);
    }
  }

  // A key of any kind but the exit key, which would end the run.
  Key anyKey() {
    static constexpr char commands[] = "gtcfesph";
    switch (upTo(3)) {
      case 0: return letter(commands[upTo(8)]);
      case 1: return unrecognised();
      default: return Key::extended(static_cast<unsigned char>(upTo(256)));
    }
  }

  void event() {
    // A halted run is offered the resume key half the time.
    if (gravbox::halted == 1.0F && upTo(2) == 0) return put(letter('h'));
    const int p = upTo(100);
    if (p < 32) return put(letter("gtcf"[upTo(4)]));
    if (p < 40) return put(letter('h'));
    if (p < 46) return put(letter('e'));
    if (p < 52) return put(letter('s'));
    if (p < 58) return put(letter('p'));
    if (p < 72) return put(unrecognised());
    if (p < 86) return put(Key::extended(static_cast<unsigned char>(upTo(256))));
    // A burst that the buffer holds, or a flood that overfills it.
    const int n = p < 97 ? 2 + upTo(39) : gravbox::keyBufferCapacity + 1 + upTo(144);
    for (int k = 0; k < n; ++k) put(anyKey());
  }

  long gap() {
    if (gravbox::halted == 1.0F) return 1 + upTo(maxHaltedGap);
    const int p = upTo(10);
    if (p < 6) return 1 + upTo(50);
    if (p < 9) return 1 + upTo(3000);
    return 1 + upTo(60000);
  }

  std::mt19937_64 rng_;
  long nextEvent_ = 1;
  long lastProgress_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: gravbox_soak STEPS [SEED]\n");
    return 2;
  }
  const long steps = std::strtol(argv[1], nullptr, 10);
  const std::uint64_t seed = argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1;
  if (steps <= 0) {
    std::fprintf(stderr, "gravbox_soak: STEPS must be a positive number\n");
    return 2;
  }
  // The time of day, like the keys, follows from the seed.
  std::mt19937_64 timeRng(seed ^ 0x9e3779b97f4a7c15ULL);
  // The host's clock cuts it to a whole tick, as the window's does.
  const auto timeOfDay = static_cast<float>(static_cast<double>(timeRng() % 86400000U) / 1000.0);

  SoakHost host(timeOfDay, steps, seed);
  const auto started = std::chrono::steady_clock::now();
  const CheckedHost::Outcome out = host.runChecked();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const auto& c = host.checker();

  std::printf("gravbox_soak: seed %llu, time of day %.4f: %ld steps in %ld passes, %ld keys offered (%ld dropped "
              "by a full buffer), %ld captures (%ld blanked a drawn pixel), %ld checks, %.1f s\n",
              static_cast<unsigned long long>(seed), static_cast<double>(timeOfDay), c.steps(), out.run.passes,
              host.keysOffered, host.keysDropped, c.captures(), c.blankedDrawnPixels(), out.checks, seconds);
  if (out.violation[0] != '\0') {
    std::printf("gravbox_soak: FAILED after pass %ld: %s\n", out.pass, out.violation);
    return 1;
  }
  if (c.steps() != steps) {
    std::printf("gravbox_soak: FAILED: the run stopped after %ld of %ld steps\n", c.steps(), steps);
    return 1;
  }
  std::printf("gravbox_soak: every check held\n");
  return 0;
}
