// The keyboard buffer and the command dispatch.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/framebuffer.h"
#include "platform/keyboard.h"
#include "platform/platform_state.h"
#include "shell/dispatch.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

// A host that does nothing when polled, so pollKey shows the buffer alone.
class QuietHost : public HeadlessHost {
 public:
  QuietHost() : HeadlessHost(0.0F, {}, -1) {}
  void service() override {}
};

class Keyboard : public ::testing::Test {
 protected:
  // Both steps run before each test. The reset leaves no key waiting, which the first poll below
  // relies on, and useHost puts the quiet host in place of any host an earlier test used.
  void SetUp() override {
    resetProgramState();
    useHost(host_);
  }
  QuietHost host_;
};

TEST_F(Keyboard, PollGivesKeysOldestFirstAndEmptyWhenNoneWait) {
  EXPECT_TRUE(pollKey().empty());
  pushKey(Key::character('g'));
  pushKey(Key::extended(scanCode::up));
  pushKey(Key::character('x'));
  EXPECT_EQ(pollKey().view(), "g");
  const Key up = pollKey();
  // An extended key is two characters, a zero and then the scan code, which is 72 for the up
  // arrow. The length is asserted first because both characters are read next.
  ASSERT_EQ(up.length, 2);
  EXPECT_EQ(up.text[0], 0);
  // Where char is signed, a scan code above 127 would read as negative. The cast makes the
  // comparison hold for the whole byte range.
  EXPECT_EQ(static_cast<unsigned char>(up.text[1]), 72);
  EXPECT_EQ(pollKey().view(), "x");
  EXPECT_TRUE(pollKey().empty());
}

TEST_F(Keyboard, AFullBufferDropsOnlyTheNewestKeys) {
  // The letters repeat after 26 keys, so k = 27 pushes 'b' again. Each push is asserted because
  // the rest of the test needs a buffer filled to the last place.
  for (int k = 0; k < keyBufferCapacity; ++k) ASSERT_TRUE(pushKey(Key::character(static_cast<unsigned char>('a' + k % 26))));
  // Both kinds of key are refused when no place is left. No capital was pushed above, so an 'X'
  // that got in would stand out in the polls below.
  EXPECT_FALSE(pushKey(Key::character('X')));
  EXPECT_FALSE(pushKey(Key::extended(scanCode::f12)));
  EXPECT_EQ(keysWaiting(), keyBufferCapacity);
  for (int k = 0; k < keyBufferCapacity; ++k) {
    const Key key = pollKey();
    ASSERT_EQ(key.length, 1);
    // A buffer that made room by dropping its oldest key would already fail at k = 0, with 'b'
    // where 'a' belongs.
    EXPECT_EQ(key.text[0], 'a' + k % 26) << k;
  }
  EXPECT_TRUE(pollKey().empty());
  // The ring goes on working after it was full and wrapped.
  pushKey(Key::character('p'));
  EXPECT_EQ(pollKey().view(), "p");
}

TEST(CommandPosition, EachKeyFindsItsWholeStringInTheCommandKeys) {
  const struct {
    Key key;
    // Counted from 1, with 0 for a key that is not found. The same number becomes the command
    // index.
    int position;
  } cases[] = {
      {Key::character('g'), 1}, {Key::character('t'), 2}, {Key::character('c'), 3},
      {Key::character('f'), 4}, {Key::character('e'), 5}, {Key::character('s'), 6},
      {Key::character('p'), 7}, {Key::character('h'), 8}, {Key::character('x'), 9},
      {Key::character('G'), 0}, {Key::character('X'), 0}, {Key::character('a'), 0},
      {Key::character(' '), 0}, {Key::character(13), 0},  {Key::character(27), 0},
      {Key::character(0x80), 0},
      // An extended key never matches, even one whose scan code is a command letter's code.
      {Key::extended(scanCode::up), 0}, {Key::extended('g'), 0}, {Key::extended(0), 0},
      // A two-character key that does occur in the string counts as the whole string.
      {Key{{'g', 't'}, 2}, 1}, {Key{{'t', 'g'}, 2}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(commandPosition(c.key), c.position) << c.key.view();
}

// Runs start-up, then one key per pass, and reports the state after the last pass.
struct Dispatched {
  // The expected values below fill these fields by position: {2, 0, 1, 1, 0, 0} is command 2 with
  // trails and colours on and the rest off.
  float commandIndex, showGauges, showTrails, colorBodies, frictionOn, halted;
};

// Key number n is due before pass n, counting from 1. The script array has room for 32 keys, so a
// longer list must not be passed.
Dispatched afterKeys(std::initializer_list<Key> keys) {
  static std::array<ScriptedKey, 32> script;
  std::size_t n = 0;
  for (const Key& k : keys) {
    script[n] = ScriptedKey{static_cast<long>(n + 1), k};
    ++n;
  }
  // The limit is one pass more than there are keys: "g g" runs three passes. The last pass has no
  // key, so the result also shows that such a pass leaves the command index and the switches
  // alone.
  HeadlessHost h(100.0F, std::span(script.data(), n), static_cast<long>(n) + 1);
  h.run();
  return {commandIndex, showGauges, showTrails, colorBodies, frictionOn, halted};
}

TEST(Dispatch, KeysToggleTheirSwitchesAndLeaveTheirCommandIndex) {
  const struct {
    const char* name;
    std::initializer_list<Key> keys;
    // Start-up leaves index 9, which stays when no key comes. An unknown key sets it to 0 but
    // keeps the switches: "g" then "z" ends with index 0 and the gauges still on.
    Dispatched expected;
  } cases[] = {
      {"no key", {}, {9, 0, 0, 1, 0, 0}},
      {"g", {Key::character('g')}, {1, 1, 0, 1, 0, 0}},
      {"g g", {Key::character('g'), Key::character('g')}, {1, 0, 0, 1, 0, 0}},
      {"t", {Key::character('t')}, {2, 0, 1, 1, 0, 0}},
      {"c", {Key::character('c')}, {3, 0, 0, 0, 0, 0}},
      {"f", {Key::character('f')}, {4, 0, 0, 1, 1, 0}},
      {"e", {Key::character('e')}, {5, 0, 0, 1, 0, 0}},
      {"s", {Key::character('s')}, {6, 0, 0, 1, 0, 0}},
      {"p", {Key::character('p')}, {7, 0, 0, 1, 0, 0}},
      {"h", {Key::character('h')}, {8, 0, 0, 1, 0, 1}},
      {"h h", {Key::character('h'), Key::character('h')}, {8, 0, 0, 1, 0, 0}},
      {"G (Shift or Caps Lock)", {Key::character('G')}, {0, 0, 0, 1, 0, 0}},
      {"an unknown key", {Key::character('q')}, {0, 0, 0, 1, 0, 0}},
      {"an extended key", {Key::extended(scanCode::left)}, {0, 0, 0, 1, 0, 0}},
      {"g then an unknown key", {Key::character('g'), Key::character('z')}, {0, 1, 0, 1, 0, 0}},
  };
  // Plain expectations let one failing case report every wrong field and the later cases still
  // run. Exact comparison is fine for floats that hold small whole numbers.
  for (const auto& c : cases) {
    const Dispatched d = afterKeys(c.keys);
    EXPECT_EQ(d.commandIndex, c.expected.commandIndex) << c.name;
    EXPECT_EQ(d.showGauges, c.expected.showGauges) << c.name;
    EXPECT_EQ(d.showTrails, c.expected.showTrails) << c.name;
    EXPECT_EQ(d.colorBodies, c.expected.colorBodies) << c.name;
    EXPECT_EQ(d.frictionOn, c.expected.frictionOn) << c.name;
    EXPECT_EQ(d.halted, c.expected.halted) << c.name;
  }
}

// The bodies and the screen after 20 passes, with this key before pass 5.
struct AfterRun {
  Body bodies[15];
  Framebuffer screen;
};

void runWithKeyAtPass5(const Key* key, AfterRun& out) {
  // An array cannot be empty, so without a key it holds a blank entry, and the span of length 0
  // below hides it from the host.
  const ScriptedKey script[] = {{5, key != nullptr ? *key : Key{}}};
  HeadlessHost h(100.0F, std::span(script, key != nullptr ? 1 : 0), 20);
  h.run();
  // The results are copied out because the next run overwrites the same global bodies and screen.
  for (int i = 0; i < 15; ++i) out.bodies[i] = bodyAt(i);
  out.screen = screen;
}

TEST(Dispatch, AnUnrecognisedKeyIsIgnoredAndItsPassStillSteps) {
  static AfterRun withoutKey, withKey;  // a framebuffer each: too big for the stack
  runWithKeyAtPass5(nullptr, withoutKey);
  const Key keys[] = {Key::character('q'), Key::character('G'), Key::character(' '), Key::character(0),
                      Key::character(27), Key::extended(scanCode::up), Key::extended(scanCode::f12)};
  for (const Key& key : keys) {
    runWithKeyAtPass5(&key, withKey);
    // The mask keeps the printed code between 0 and 255 where char is signed.
    const std::string shown = key.length == 2 ? "extended " + std::to_string(key.text[1] & 0xff)
                                              : "code " + std::to_string(key.text[0] & 0xff);
    // If the key cost pass 5 its step, this run would be one step behind the run without a key,
    // and the bytes would differ.
    EXPECT_EQ(std::memcmp(withKey.bodies, withoutKey.bodies, sizeof withKey.bodies), 0) << shown;
    EXPECT_EQ(std::memcmp(withKey.screen.pixels, withoutKey.screen.pixels, sizeof withKey.screen.pixels), 0)
        << shown;
  }
}

TEST(Dispatch, ExitEndsTheRunWithStatusZeroInItsPass) {
  const ScriptedKey script[] = {{3, Key::character('x')}};
  // With a limit of 50, a count of 3 can come only from the exit key. The pass that takes the key
  // is counted too.
  HeadlessHost h(100.0F, script, 50);
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.passes, 3);
  EXPECT_EQ(commandIndex, 9.0F);
}

TEST(Dispatch, ExitEndsTheRunWhileHalted) {
  // The halt takes effect on pass 1, so "x" is seen on pass 2 only if a halted loop still polls
  // the keyboard.
  const ScriptedKey script[] = {{1, Key::character('h')}, {2, Key::character('x')}};
  HeadlessHost h(100.0F, script, 50);
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.passes, 2);
}

TEST(Dispatch, KeysQueuedTogetherAreTakenOnePerPassInOrder) {
  // Three keys arrive before pass 1: g on pass 1, t on pass 2, h on pass 3.
  const ScriptedKey script[] = {{1, Key::character('g')}, {1, Key::character('t')}, {1, Key::character('h')}};
  // The state is read only after a run ends, so each pass gets a fresh run that stops right after
  // it. Limit 2 shows the state with "g" and "t" taken and "h" still waiting.
  const long limits[] = {1, 2, 3};
  const Dispatched expected[] = {{1, 1, 0, 1, 0, 0}, {2, 1, 1, 1, 0, 0}, {8, 1, 1, 1, 0, 1}};
  for (int k = 0; k < 3; ++k) {
    HeadlessHost h(100.0F, script, limits[k]);
    h.run();
    EXPECT_EQ(commandIndex, expected[k].commandIndex) << k;
    EXPECT_EQ(showTrails, expected[k].showTrails) << k;
    EXPECT_EQ(halted, expected[k].halted) << k;
  }
}

}  // namespace
}  // namespace gravbox
