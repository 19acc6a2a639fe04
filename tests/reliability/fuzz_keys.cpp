// libFuzzer over the keys: the input is a time of day and a sequence of keys
// with pass gaps; the program runs on the headless host for at most 2000
// passes, with every invariant checked after every pass (the screen on the
// rows that changed, and whole at the end), and every step run both as the
// plain step and as the fast one, which must leave the same.
//
// Input: bytes 0-3 the time of day (little-endian, milliseconds modulo a day);
// then three bytes per key: kind, value, gap.
//   kind % 4 = 0 or 1: the command letter "gtcfesph"[value % 8] (exit is rare,
//                      so that most inputs run long)
//   kind % 4 = 2:      the character with the code value, whatever it is
//   kind % 4 = 3:      an extended key, scan code value
//   gap:               passes from this key to the next; 0 puts both before
//                      the same poll, so a run of zeros is a flood
// The fast step's lane set: every set of lanes this processor runs, by
// turns: the milliseconds modulo their number (the clock cuts them to a
// tick, so the set and the start are nearly independent), so that the
// narrower sets are fuzzed on a processor with the widest too.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "invariants.h"
#include "lane_sets.h"
#include "side_by_side.h"
#include "simulation/gravity_simd.h"

namespace {

using gravbox::Key;
using gravbox::reliability::CheckedHost;

constexpr long passCap = 2000;
// Passes after the last key, so that everything still waiting gets taken.
constexpr long drainPasses = gravbox::keyBufferCapacity + 16;

struct ScheduledKey {
  long pass;
  Key key;
};

// The screen is checked, and the steps compared, on the rows that changed
// since the pass before; start-up's screen and the last one whole.
class FuzzHost : public CheckedHost {
 public:
  FuzzHost(float timeOfDay, long passLimit, std::span<const ScheduledKey> keys)
      : CheckedHost(timeOfDay, passLimit), keys_(keys) {
    checkChangedRowsOnly();
  }

 protected:
  void queueKeys(long pass) override {
    while (next_ < keys_.size() && keys_[next_].pass == pass) offer(keys_[next_++].key);
  }
  void marksClearing() override { gravbox::reliability::rememberMarkedRows(); }

 private:
  std::span<const ScheduledKey> keys_;
  std::size_t next_ = 0;
};

Key keyFrom(std::uint8_t kind, std::uint8_t value) {
  static constexpr char commandLetters[] = "gtcfesph";
  switch (kind % 4) {
    case 2: return Key::character(value);
    case 3: return Key::extended(value);
    default: return Key::character(static_cast<unsigned char>(commandLetters[value % 8]));
  }
}

// The lane sets the inputs take by turns, chosen once.
std::vector<gravbox::LaneSet> lanesToFuzz;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using gravbox::LaneSet;
  for (const LaneSet lanes : gravbox::laneSetsHere())
    if (lanes != LaneSet::none) lanesToFuzz.push_back(lanes);
  if (lanesToFuzz.empty()) lanesToFuzz = {LaneSet::none};
  std::fprintf(stderr, "gravbox_fuzz_keys: the fast step with lanes");
  for (const LaneSet lanes : lanesToFuzz) std::fprintf(stderr, " %s", gravbox::laneSetName(lanes));
  std::fprintf(stderr, " by turns\n");
  if (!gravbox::laneSetRunsHere(LaneSet::avx512))
    std::fprintf(stderr, "gravbox_fuzz_keys: %s\n", gravbox::laneSetMissing(LaneSet::avx512).c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t ms = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8U |
                           static_cast<std::uint32_t>(data[2]) << 16U | static_cast<std::uint32_t>(data[3]) << 24U;
  // The host's clock cuts it to a whole tick, as the window's does.
  const auto timeOfDay = static_cast<float>(static_cast<double>(ms % 86400000U) / 1000.0);

  static std::vector<ScheduledKey> keys;
  keys.clear();
  long pass = 1;
  for (std::size_t k = 4; k + 3 <= size && pass <= passCap; k += 3) {
    keys.push_back({pass, keyFrom(data[k], data[k + 1])});
    pass += data[k + 2];
  }
  const long lastKeyPass = keys.empty() ? 0 : keys.back().pass;
  const long passLimit = std::min(passCap, lastKeyPass + drainPasses);

  const gravbox::LaneSet lanes = lanesToFuzz[ms % lanesToFuzz.size()];
  gravbox::useLaneSet(lanes);

  FuzzHost host(timeOfDay, passLimit, keys);
  gravbox::reliability::forgetSideBySide();
  host.useStep(gravbox::reliability::sideBySideStepByMarkedRows);
  const CheckedHost::Outcome out = host.runChecked();
  if (const char* d = gravbox::reliability::firstSideBySideDifference(); d[0] != '\0') {
    std::fprintf(stderr,
                 "gravbox_fuzz_keys: the plain and the fast step differ (time of day %.4f, %zu keys, %s lanes): %s\n",
                 static_cast<double>(timeOfDay), keys.size(), gravbox::laneSetName(lanes), d);
    std::abort();
  }
  if (const char* d = gravbox::reliability::unmarkedChange(); d[0] != '\0' && out.violation[0] == '\0') {
    std::fprintf(stderr, "gravbox_fuzz_keys: at the end (time of day %.4f, %zu keys): %s\n",
                 static_cast<double>(timeOfDay), keys.size(), d);
    std::abort();
  }
  if (out.violation[0] != '\0') {
    std::fprintf(stderr, "gravbox_fuzz_keys: after pass %ld (time of day %.4f, %zu keys): %s\n", out.pass,
                 static_cast<double>(timeOfDay), keys.size(), out.violation);
    std::abort();
  }
  // The one way a drawn pixel may turn black; worth seeing when it happens.
  if (host.checker().blankedDrawnPixels() > 0) {
    static long seen = 0;
    if (seen++ < 10)
      std::fprintf(stderr, "gravbox_fuzz_keys: a capture off the world blanked the drawn pixel (%d, %d); allowed\n",
                   host.checker().firstBlankedX(), host.checker().firstBlankedY());
  }
  return 0;
}
