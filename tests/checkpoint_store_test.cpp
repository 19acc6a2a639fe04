// The page's checkpoint store alone: over 10^8 passes it never holds more
// than its bound by its own accounting, keeps the run's start, spaces its
// checkpoints within twice the pass reached over its room, finds the latest
// at or before a pass, and forgets a way the run no longer takes.
#include "hosts/browser/checkpoint_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace gravbox {
namespace {

// Each checkpoint's first and last bytes hold its pass, so that a lookup shows whose room it found.
void fill(std::span<std::byte> room, std::int64_t pass) {
  std::memcpy(room.data(), &pass, sizeof pass);
  std::memcpy(room.data() + room.size() - sizeof pass, &pass, sizeof pass);
}
std::int64_t passIn(std::span<const std::byte> room) {
  std::int64_t first = 0, last = 0;
  std::memcpy(&first, room.data(), sizeof first);
  std::memcpy(&last, room.data() + room.size() - sizeof last, sizeof last);
  EXPECT_EQ(first, last);
  return first;
}

// As the page runs it: a checkpoint at 0, then one whenever due.
void runTo(CheckpointStore& store, std::int64_t from, std::int64_t to) {
  for (std::int64_t pass = from; pass <= to; ++pass) {
    if (!store.due(pass)) continue;
    const std::span<std::byte> room = store.take(pass);
    if (!room.empty()) fill(room, pass);
    ASSERT_LE(store.bytesHeld(), store.bound()) << "at pass " << pass;
  }
}

TEST(CheckpointStore, HoldsNoMoreThanItsBoundOverAHundredMillionPasses) {
  // The page's room and a checkpoint of the page's size.
  constexpr std::size_t snapshot = 483256;
  CheckpointStore store(snapshot, std::size_t{64} << 20, 1 << 14);
  ASSERT_GE(store.capacity(), 100);
  constexpr std::int64_t last = 100'000'000;
  runTo(store, 0, last);
  EXPECT_LE(store.bytesHeld(), store.bound());
  EXPECT_GT(store.bytesHeld(), store.bound() - 2 * snapshot - (std::size_t{1} << 16)) << "the room is used";
  EXPECT_EQ(store.atOrBefore(0).pass, 0) << "the run's start is kept";
  // Wherever the run lands, the checkpoint before it is near.
  const std::int64_t widest = 2 * last / store.capacity();
  for (std::int64_t target : {std::int64_t{1}, std::int64_t{16383}, std::int64_t{16384}, std::int64_t{9'999'999},
                              std::int64_t{54'321'987}, last - 1, last}) {
    const CheckpointStore::Checkpoint c = store.atOrBefore(target);
    ASSERT_GE(c.pass, 0);
    EXPECT_LE(c.pass, target);
    EXPECT_LE(target - c.pass, widest) << "landing on " << target;
    EXPECT_EQ(passIn(c.bytes), c.pass);
  }
}

TEST(CheckpointStore, ForgetsTheWayAfterAPassAndTakesTheNewOne) {
  CheckpointStore store(64, 64 * 1024, 16);
  runTo(store, 0, 1000);
  const int before = store.count();
  store.dropAfter(500);
  EXPECT_EQ(store.atOrBefore(1000).pass, 496);
  EXPECT_LT(store.count(), before);
  EXPECT_FALSE(store.due(496)) << "held already";
  EXPECT_TRUE(store.due(512));
  runTo(store, 501, 600);
  EXPECT_EQ(store.atOrBefore(1000).pass, 592);
  EXPECT_EQ(passIn(store.atOrBefore(1000).bytes), 592);
  const std::size_t held = store.bytesHeld();
  store.clear();
  EXPECT_EQ(store.count(), 0);
  EXPECT_EQ(store.atOrBefore(1000).pass, -1);
  EXPECT_EQ(store.interval(), 16);
  runTo(store, 0, 600);
  EXPECT_EQ(store.bytesHeld(), held) << "the rooms are reused";
}

TEST(CheckpointStore, KeepsOneLandingOffTheSpacingWhileThereIsRoom) {
  CheckpointStore store(64, 10 * (64 + 24), 16);  // ten rooms
  runTo(store, 0, 100);                           // 0, 16, ..., 96: seven
  fill(store.takeLanding(70), 70);
  EXPECT_EQ(store.atOrBefore(75).pass, 70);
  EXPECT_EQ(passIn(store.atOrBefore(75).bytes), 70);
  fill(store.takeLanding(40), 40);  // in the place of the last one
  EXPECT_EQ(store.atOrBefore(75).pass, 64);
  EXPECT_EQ(store.atOrBefore(45).pass, 40);
  EXPECT_EQ(store.count(), 8);
  EXPECT_TRUE(store.takeLanding(48).empty()) << "held already, on the spacing";
  EXPECT_EQ(store.atOrBefore(45).pass, 32) << "and the one before is gone";
  fill(store.takeLanding(41), 41);
  store.dropAfter(40);
  EXPECT_EQ(store.atOrBefore(45).pass, 32) << "dropped with the way after 40";
  fill(store.takeLanding(20), 20);
  runTo(store, 41, 200);  // on from 40 again: full at 144, thinned, the landing with the others off the new spacing
  EXPECT_EQ(store.interval(), 32);
  EXPECT_EQ(store.atOrBefore(31).pass, 0);
  EXPECT_EQ(store.atOrBefore(63).pass, 32);
  runTo(store, 201, 288);  // full again
  EXPECT_EQ(store.count(), store.capacity());
  EXPECT_TRUE(store.takeLanding(250).empty()) << "no room";
  EXPECT_LE(store.bytesHeld(), store.bound());
}

TEST(CheckpointStore, TooSmallARoomKeepsWhatFits) {
  for (std::size_t bound : {std::size_t{10}, std::size_t{150}}) {  // room for none, for one
    CheckpointStore store(100, bound, 4);
    runTo(store, 0, 100);
    EXPECT_LE(store.bytesHeld(), bound);
    EXPECT_EQ(store.atOrBefore(100).pass, bound < 100 ? -1 : 0);
  }
}

}  // namespace
}  // namespace gravbox
