#pragma once
// The host in a web page: the page's script drives the passes in slices, puts
// typed keys in the keyboard buffer and shows the framebuffer on a canvas.
// Runs the same start-up and passes as the window and headless hosts.

#include <cstdint>
#include <vector>

#include "platform/host.h"
#include "runs/run.h"
#include "runs/scripted_key.h"
#include "runs/scripted_run.h"

namespace gravbox {

class BrowserHost : public Host {
 public:
  // Resets the program state and runs start-up, on the run's time or else
  // pageTimeOfDay; without a pass limit the run has none. run outlives the run.
  void start(const Run& run, float pageTimeOfDay);

  // Runs passes until `count` have run, the pass limit is reached or the
  // program waits for a key; returns how many ran. The program's end leaves
  // through the page (see endHere).
  int runPasses(int count);

  // Halted with no key waiting, typed or still to come in the script, and no
  // pass limit to run to: the passes would change nothing, so the page runs
  // none until a key comes, as the window waits. The key's pass is then the
  // one after the last run. A run with a limit runs every pass up to it, as
  // gravbox-replay does, so that its report counts them.
  bool waitsForKey() const;

  // The run goes on past its pass limit, taking keys as before.
  void liftPassLimit() { run_.liftPassLimit(); }

  // A typed key into the keyboard buffer: the pass that will take it, or 0
  // when the buffer is full.
  std::int64_t typeKey(Key key);

  std::int64_t passes() const { return run_.passes(); }
  // Every key that went into the buffer, typed or scripted, with the pass that takes it.
  const std::vector<ScriptedKey>& keysQueued() const { return queued_; }
  bool atPassLimit() const { return run_.atPassLimit(); }
  // A pass limit still to reach: the page runs to it as fast as it can, whatever its pace.
  bool beforePassLimit() const { return run_.limited() && !run_.atPassLimit(); }
  float timeOfDay() const { return run_.timeOfDay(); }  // as given, before the clock's cut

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
  std::int64_t queue(Key key, std::int64_t nextPoll);

  ScriptedRun run_;
  std::vector<ScriptedKey> queued_;
};

}  // namespace gravbox
