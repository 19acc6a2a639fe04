// Key floods through the main loop: keys typed faster than the passes take
// them wait in the buffer and are taken one per pass, in order; a flood beyond
// the buffer loses only its newest keys. The invariants are checked after
// every pass throughout.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "invariants.h"
#include "state/program_state.h"

namespace gravbox::reliability {
namespace {

Key letter(char c) { return Key::character(static_cast<unsigned char>(c)); }

// Where the key stands in the command string, counted from 1; 0 for any other key.
int expectedCommandIndex(const Key& key) {
  if (key.length != 1) return 0;
  const auto at = commandKeys.find(key.text[0]);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// Halts at pass 2, offers `flood` all before the poll of pass `floodPass`,
// and records what every pass left.
class FloodHost : public CheckedHost {
 public:
  FloodHost(long passLimit, long floodPass, std::vector<Key> flood, std::vector<ScriptedKey> later = {})
      : CheckedHost(777.0F, passLimit), floodPass_(floodPass), flood_(std::move(flood)), later_(std::move(later)) {}

  struct AfterPass {
    float commandIndex;
    int keysWaiting;
  };
  std::vector<AfterPass> after{{}};  // after[p]: after pass p
  std::vector<bool> accepted;

 protected:
  void queueKeys(long pass) override {
    if (pass == 2) offer(letter('h'));
    if (pass == floodPass_) {
      for (const Key& k : flood_) accepted.push_back(offer(k));
    }
    for (const ScriptedKey& k : later_)
      if (k.pass == pass) offer(k.key);
  }

  void passEnded(long pass, const Key& /*taken*/) override {
    after.resize(static_cast<std::size_t>(pass) + 1);
    after[static_cast<std::size_t>(pass)] = {commandIndex, keysWaiting()};
  }

 private:
  long floodPass_;
  std::vector<Key> flood_;
  std::vector<ScriptedKey> later_;
};

TEST(KeyFlood, TwoHundredKeysTypedWhileHaltedAreTakenOnePerPassInOrder) {
  // Every command but halt and exit, an upper-case letter and an extended key, in turn.
  const Key kinds[] = {letter('g'), letter('t'), letter('c'), letter('f'), letter('e'),
                       letter('s'), letter('p'), letter('Q'), Key::extended(72)};
  std::vector<Key> flood;
  for (int k = 0; k < 200; ++k) flood.push_back(kinds[k % 9]);
  constexpr long floodPass = 5;

  FloodHost h(floodPass + 220, floodPass, flood);
  const CheckedHost::Outcome out = h.runChecked();
  ASSERT_STREQ(out.violation, "");
  ASSERT_EQ(h.accepted, std::vector<bool>(200, true));
  for (int k = 0; k < 200; ++k) {
    const auto& a = h.after[static_cast<std::size_t>(floodPass + k)];
    const Key& key = flood[static_cast<std::size_t>(k)];
    ASSERT_EQ(a.commandIndex, static_cast<float>(expectedCommandIndex(key))) << "key " << k;
    ASSERT_EQ(a.keysWaiting, 199 - k) << "key " << k;
  }
  EXPECT_EQ(h.after[floodPass + 200].commandIndex, h.after[floodPass + 199].commandIndex) << "nothing after the flood";

  // 23 g, 23 t, 22 c, 22 f: every switch key flips its switch that many times.
  EXPECT_EQ(showGauges, 1.0F);
  EXPECT_EQ(showTrails, 1.0F);
  EXPECT_EQ(colorBodies, 1.0F);
  EXPECT_EQ(frictionOn, 0.0F);
  EXPECT_EQ(halted, 1.0F);
  EXPECT_EQ(h.checker().steps(), 1) << "only pass 1 ran before the halt";
}

TEST(KeyFlood, AFullBufferDropsOnlyTheNewestKeysAndCorruptsNothing) {
  // A buffer's worth of switch keys, 64 of each, then halt and exit keys that
  // would resume or end the run if any of them got in.
  std::vector<Key> flood;
  for (int k = 0; k < keyBufferCapacity; ++k) flood.push_back(letter("gtcf"[k % 4]));
  for (int k = 0; k < 40; ++k) flood.push_back(letter(k % 2 == 0 ? 'h' : 'x'));
  constexpr long floodPass = 4;
  constexpr long resumePass = floodPass + keyBufferCapacity + 10;

  FloodHost h(resumePass + 20, floodPass, flood, {{resumePass, letter('h')}});
  const CheckedHost::Outcome out = h.runChecked();
  ASSERT_STREQ(out.violation, "");
  EXPECT_FALSE(out.run.ended) << "no exit key got in";

  std::vector<bool> expected(keyBufferCapacity, true);
  expected.resize(flood.size(), false);
  EXPECT_EQ(h.accepted, expected);
  for (int k = 0; k < keyBufferCapacity; ++k)
    ASSERT_EQ(h.after[static_cast<std::size_t>(floodPass + k)].commandIndex, static_cast<float>(k % 4 + 1)) << k;
  EXPECT_EQ(h.after[floodPass + keyBufferCapacity - 1].keysWaiting, 0);

  // Halted until the resume key: the bodies stood still through the flood.
  const long lastHalted = resumePass - 1;
  EXPECT_EQ(h.checker().steps(), 1 + (out.run.passes - lastHalted));
  EXPECT_EQ(showGauges, 0.0F);
  EXPECT_EQ(showTrails, 0.0F);
  EXPECT_EQ(colorBodies, 1.0F);
  EXPECT_EQ(frictionOn, 0.0F);
  EXPECT_EQ(halted, 0.0F) << "the buffer works again after it was full";
}

}  // namespace
}  // namespace gravbox::reliability
