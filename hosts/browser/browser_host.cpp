#include "hosts/browser/browser_host.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "hosts/browser/page_imports.h"
#include "instruments/gauge_cache.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/platform_state.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "state/program_state.h"

namespace gravbox {

namespace {

// What a checkpoint holds of the host: the run's place and how many of its keys had gone in.
struct HostPlace {
  ScriptedRun::Place run;
  std::size_t keysFed;
};

// The state's parts, in the order a snapshot lays them out: every byte of each.
struct Part {
  void* at;
  std::size_t size;
};
const Part stateParts[] = {
    {&programState, sizeof programState},
    {&platformState, sizeof platformState},
    {&gaugeCacheTables, sizeof gaugeCacheTables},
};

}  // namespace

std::size_t BrowserHost::snapshotBytes() {
  std::size_t total = sizeof(HostPlace);
  for (const Part& p : stateParts) total += p.size;
  return total;
}

BrowserHost::BrowserHost() : checkpoints_(snapshotBytes(), checkpointBoundBytes, firstCheckpointInterval) {}

void BrowserHost::snapshot(std::span<std::byte> to) const {
  std::byte* at = to.data();
  for (const Part& p : stateParts) {
    std::memcpy(at, p.at, p.size);
    at += p.size;
  }
  const HostPlace place{run_.place(), fed_};
  std::memcpy(at, &place, sizeof place);
}

namespace {

// Zeroes the bytes of `count` entries of `size` bytes from `at` that lie in
// none of `fields` (offset, size): the padding that an entry's assignment
// from a temporary leaves as it found it on the stack.
void zeroPadding(std::byte* at, std::size_t count, std::size_t size,
                 std::initializer_list<std::pair<std::size_t, std::size_t>> fields) {
  for (std::size_t e = 0; e < count; ++e, at += size) {
    for (std::size_t b = 0; b < size; ++b) {
      bool inField = false;
      for (const auto& [offset, length] : fields) inField = inField || (b >= offset && b < offset + length);
      if (!inField) at[b] = std::byte{0};
    }
  }
}

}  // namespace

void BrowserHost::stateImage(std::span<std::byte> to) const {
  snapshot(to);
  // No pass reads the padding of the gauge cache's entries; two runs to the
  // same state may leave different bytes there.
  std::byte* cache = to.data() + sizeof programState + sizeof platformState;
  zeroPadding(cache + offsetof(GaugeCache, shown), 1, sizeof(ShownNeedles),
              {{offsetof(ShownNeedles, fromX), sizeof(ShownNeedles::fromX)},
               {offsetof(ShownNeedles, fromY), sizeof(ShownNeedles::fromY)},
               {offsetof(ShownNeedles, toX), sizeof(ShownNeedles::toX)},
               {offsetof(ShownNeedles, toY), sizeof(ShownNeedles::toY)},
               {offsetof(ShownNeedles, code), sizeof(ShownNeedles::code)},
               {offsetof(ShownNeedles, entry), sizeof(ShownNeedles::entry)},
               {offsetof(ShownNeedles, centreAt), sizeof(ShownNeedles::centreAt)},
               {offsetof(ShownNeedles, colour), sizeof(ShownNeedles::colour)},
               {offsetof(ShownNeedles, visible), sizeof(ShownNeedles::visible)},
               {offsetof(ShownNeedles, known), sizeof(std::uint32_t)},
               {offsetof(ShownNeedles, seen), sizeof(std::uint32_t)},
               {offsetof(ShownNeedles, worldWidth), sizeof(float)},
               {offsetof(ShownNeedles, colorBodies), sizeof(float)}});
}

void BrowserHost::restore(std::span<const std::byte> from) {
  const std::byte* at = from.data();
  for (const Part& p : stateParts) {
    std::memcpy(p.at, at, p.size);
    at += p.size;
  }
  HostPlace place;
  std::memcpy(&place, at, sizeof place);
  run_.moveTo(place.run);
  fed_ = place.keysFed;
}

void BrowserHost::start(const Run& run, float pageTimeOfDay) {
  resetProgramState();
  useHost(*this);
  run_ = ScriptedRun(run.timeOfDay.value_or(pageTimeOfDay), run.keys, run.passLimit.value_or(-1));
  queued_.clear();
  fed_ = 0;
  furthest_ = 0;
  landingAt_ = -1;
  checkpoints_.clear();
  keeping_ = true;
  startUp();
  const std::span<std::byte> room = checkpoints_.take(0);
  if (!room.empty()) snapshot(room);
}

void BrowserHost::runOne() {
  runPass();
  if (passes() > furthest_) furthest_ = passes();
  if (!keeping_) return;
  if (checkpoints_.due(passes())) {
    const std::span<std::byte> room = checkpoints_.take(passes());
    if (!room.empty()) snapshot(room);
  } else if (passes() == landingAt_) {
    const std::span<std::byte> room = checkpoints_.takeLanding(passes());
    if (!room.empty()) snapshot(room);
  }
}

int BrowserHost::runToward(std::int64_t target, int count) {
  int ran = 0;
  for (; ran < count && passes() < target; ++ran) {
    // Short of the furthest pass every pass runs as it did the first time.
    if (passes() >= furthest_ && (atPassLimit() || waitsForKey())) break;
    runOne();
  }
  return ran;
}

std::int64_t BrowserHost::goNear(std::int64_t target) {
  const CheckpointStore::Checkpoint c = checkpoints_.atOrBefore(target);
  if (c.pass >= 0 && (target < passes() || c.pass > passes())) restore(c.bytes);
  landingAt_ = target - landingLead > passes() && target <= furthest_ ? target - landingLead : -1;
  return passes();
}

bool BrowserHost::waitsForKey() const {
  return passes() >= furthest_ && fed_ == queued_.size() && !run_.limited() && run_.allKeysQueued() &&
         passChangesNothing();
}

std::int64_t BrowserHost::queue(Key key, std::int64_t nextPoll, bool typed) {
  // One key leaves the buffer per pass, oldest first: this one after those already waiting.
  const std::int64_t takenIn = nextPoll + keysWaiting();
  if (!pushKey(key)) return 0;
  queued_.push_back({takenIn, key, nextPoll, typed});
  fed_ = queued_.size();
  pageKeyQueued(static_cast<double>(takenIn), key.text[0], key.text[1]);
  return takenIn;
}

void BrowserHost::service() {
  const std::int64_t pass = run_.startPass();
  // Over passes run before, the keys typed then go in again just before the
  // pass whose poll followed them, ahead of the script's keys for that pass.
  while (fed_ < queued_.size() && queued_[fed_].typed && queued_[fed_].queuedBefore <= pass) {
    pushKey(queued_[fed_++].key);
  }
  run_.queueDueKeys([this, pass](Key key) {
    if (fed_ == queued_.size()) {
      queue(key, pass, false);
      return;
    }
    // Went in before, unless the buffer was full then, as it is now again.
    if (pushKey(key)) ++fed_;
  });
}

std::int64_t BrowserHost::typeKey(Key key) {
  if (fed_ < queued_.size() || passes() < furthest_) {
    queued_.resize(fed_);
    run_.dropKeysToCome();
    run_.liftPassLimit();
    furthest_ = passes();
    checkpoints_.dropAfter(passes());
  }
  return queue(key, passes() + 1, true);
}

float BrowserHost::secondsSinceMidnight() { return wholeClockTicks(run_.timeOfDay()); }

void BrowserHost::endHere(int status) { pageEnded(status, ""); }

void BrowserHost::failHere(const char* line) { pageEnded(1, line); }

}  // namespace gravbox
