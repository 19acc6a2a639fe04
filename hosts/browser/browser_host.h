#pragma once
// The host in a web page: the page's script drives the passes in slices, puts
// typed keys in the keyboard buffer and shows the framebuffer on a canvas.
// Runs the same start-up and passes as the window and headless hosts. While
// the run goes it keeps checkpoints of the whole state, so that the page can
// land on any pass it has run, exactly, by going on from the one before it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "hosts/browser/checkpoint_store.h"
#include "platform/host.h"
#include "runs/run.h"
#include "runs/scripted_key.h"
#include "runs/scripted_run.h"

namespace gravbox {

// A key that went into the keyboard buffer: the pass that takes it, the pass
// whose poll came next when it went in, and whether it was typed on the page
// (else the run's script gave it).
struct QueuedKey {
  std::int64_t pass;
  Key key;
  std::int64_t queuedBefore;
  bool typed;
};

// The checkpoints' room, and how many passes apart they start.
inline constexpr std::size_t checkpointBoundBytes = std::size_t{64} << 20;
inline constexpr std::int64_t firstCheckpointInterval = std::int64_t{1} << 14;
// Going back far from a checkpoint, the host keeps one this many passes short
// of where it lands: steps back from there run no more than this again.
inline constexpr std::int64_t landingLead = 4096;

class BrowserHost : public Host {
 public:
  BrowserHost();

  // Resets the program state and runs start-up, on the run's time or else
  // pageTimeOfDay; without a pass limit the run has none. run outlives the run.
  void start(const Run& run, float pageTimeOfDay);

  // Runs passes until `count` have run, the pass limit is reached or the
  // program waits for a key; returns how many ran. The program's end leaves
  // through the page (see endHere).
  int runPasses(int count) { return runToward(INT64_MAX, count); }

  // runPasses, stopping at pass `target`. Over passes the run has been
  // through before (after going back) every pass runs again as it did, with
  // the keys it took then.
  int runToward(std::int64_t target, int count);

  // Back (or on) to the latest checkpoint at or before `target`, when that
  // is where runToward(target) starts soonest; the pass the run stands at then.
  std::int64_t goNear(std::int64_t target);

  // Halted with no key waiting, typed or still to come in the script, and no
  // pass limit to run to: the passes would change nothing, so the page runs
  // none until a key comes, as the window waits. The key's pass is then the
  // one after the last run. A run with a limit runs every pass up to it, as
  // gravbox-replay does, so that its report counts them.
  bool waitsForKey() const;

  // The run goes on past its pass limit, taking keys as before.
  void liftPassLimit() { run_.liftPassLimit(); }

  // A typed key into the keyboard buffer: the pass that will take it, or 0
  // when the buffer is full. Typed after going back, it starts a new run
  // there: the keys the old one took later, and its pass limit, are dropped.
  std::int64_t typeKey(Key key);

  std::int64_t passes() const { return run_.passes(); }
  // The last pass run on this run's way, however far back it stands now.
  std::int64_t furthest() const { return furthest_; }
  // Every key that went into the buffer on this run's way, typed or
  // scripted, with the pass that takes it, in the order queued.
  const std::vector<QueuedKey>& keysQueued() const { return queued_; }
  bool atPassLimit() const { return run_.atPassLimit(); }
  // A pass limit still to reach: the page runs to it as fast as it can, whatever its pace.
  bool beforePassLimit() const { return run_.limited() && !run_.atPassLimit(); }
  float timeOfDay() const { return run_.timeOfDay(); }  // as given, before the clock's cut
  const CheckpointStore& checkpoints() const { return checkpoints_; }
  // Whether checkpoints are taken as the run goes (the bench weighs their cost); on at start.
  void keepCheckpoints(bool on) { keeping_ = on; }

  // Everything a later pass depends on, as bytes: the program's state, the
  // platform's, the gauge cache and the run's place. snapshotBytes long.
  static std::size_t snapshotBytes();
  void snapshot(std::span<std::byte> to) const;
  // The snapshot with the padding between fields zeroed: what a test holds
  // two states to, byte for byte.
  void stateImage(std::span<std::byte> to) const;

  void openScreen() override {}
  void service() override;
  // Whole clock ticks, as the window's and the headless clock give them.
  float secondsSinceMidnight() override;

 protected:
  // The page unwinds the run by throwing from its import: the framebuffer
  // stays as the program left it, and a new run starts on a fresh instance.
  void endHere(int status) override;
  void failHere(const char* line) override;

 private:
  // Into the buffer and keysQueued, telling the page too: the pass that will
  // take the key, or 0 when the buffer is full; nextPoll is the pass whose
  // poll comes next.
  std::int64_t queue(Key key, std::int64_t nextPoll, bool typed);
  // One pass, and a checkpoint after it when one is due.
  void runOne();
  void restore(std::span<const std::byte> from);

  ScriptedRun run_;
  std::vector<QueuedKey> queued_;
  // How many of queued_ are in the buffer or taken on the pass now; fewer
  // than all after going back, and the rest go in again as the passes come.
  std::size_t fed_ = 0;
  std::int64_t furthest_ = 0;
  std::int64_t landingAt_ = -1;  // the pass to keep a landing checkpoint after; -1: none
  CheckpointStore checkpoints_;
  bool keeping_ = true;
};

}  // namespace gravbox
