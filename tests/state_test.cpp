// The reset that every headless run starts from, and the current host's lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "hosts/headless/headless_host.h"
#include "instruments/gauge_cache.h"
#include "platform/faults.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/platform_state.h"
#include "platform/random.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

TEST(ProgramState, ResetLeavesEverythingAsAtProgramStart) {
  // A run leaves state everywhere: screen, switches, world, bodies, tables.
  HeadlessHost host(43200.0F, {}, 50);
  host.run();
  const float scripted[] = {0.25F};
  useScriptedRandom(scripted, 1);
  pushKey(Key::character('g'));
  recordFault(Fault::overflow, "test");
  showGauges = 1.0F;

  resetProgramState();

  // Bytewise zero, but for the fault register's empty place name.
  const PlatformState fresh{};
  EXPECT_EQ(std::memcmp(&platformState.screen, &fresh.screen, sizeof fresh.screen), 0);
  EXPECT_EQ(keysWaiting(), 0);
  EXPECT_EQ(pendingFault(), Fault::none);
  EXPECT_EQ(scriptedRandomUsed(), 0U);
  EXPECT_EQ(platformState.random.script, nullptr);  // the generator again, not the script
  const ProgramState zero{};
  EXPECT_EQ(std::memcmp(&programState, &zero, sizeof zero), 0);
}

// What the gauge cache learns in one run is not carried into the next: a
// reset marks it out of use, and it is emptied before it is next looked at.
TEST(ProgramState, AResetEmptiesTheGaugeCacheBeforeItsNextUse) {
  const ScriptedKey gaugesOn[] = {{1, Key::character('g')}};
  HeadlessHost host(43200.0F, gaugesOn, 200);
  host.run();
  const auto empty = [] {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&gaugeCacheTables);
    return std::all_of(bytes, bytes + sizeof gaugeCacheTables, [](unsigned char b) { return b == 0; });
  };
  ASSERT_FALSE(empty()) << "the run should have taught the cache";
  ASSERT_TRUE(programState.gaugeCacheInUse);

  resetProgramState();
  EXPECT_FALSE(programState.gaugeCacheInUse);
  gaugeCache();
  EXPECT_TRUE(empty());
  EXPECT_TRUE(programState.gaugeCacheInUse);
  resetProgramState();
}

TEST(ProgramState, NamesStandForTheFields) {
  resetProgramState();
  setWorldConstants();
  lastBody = 14.0F;
  colorBodies = 1.0F;
  EXPECT_EQ(programState.world.worldWidth, 480.0F);
  EXPECT_EQ(programState.world.pi, 3.1415926F);
  EXPECT_EQ(lastBodyIndex(), 14);
  EXPECT_EQ(bodyColour(3), 12.0F);
  colorBodies = 0.0F;
  EXPECT_EQ(bodyColour(3), 15.0F);
  resetProgramState();
}

TEST(HostDeathTest, AHostThatWentAwayIsNoLongerCurrent) {
  {
    HeadlessHost host(43200.0F, {}, 1);
    host.run();
    EXPECT_EQ(&gravbox::host(), &host);
  }
  EXPECT_EXIT(gravbox::host(), testing::ExitedWithCode(1), "no host");
}

}  // namespace
}  // namespace gravbox
