#pragma once
// The host without a display: the framebuffer stays in memory, keys come from
// a script, the time of day is fixed. It runs the same start-up and main loop
// as the window, for the tests, the benchmarks and the replay command.

#include <cstdint>
#include <span>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "runs/scripted_key.h"
#include "runs/scripted_run.h"
#include "simulation/step.h"

namespace gravbox {

struct RunResult {
  std::int64_t passes = 0;   // passes of the main loop that ran
  bool ended = false;        // the program ended (exit key or fault) before the pass limit
  int status = 0;            // its exit status
  const char* failure = "";  // the report line of a failure
};

class HeadlessHost : public Host {
 public:
  // timeOfDay is the time of day in seconds, which the clock service gives cut
  // to its last whole tick, as the window's clock does. script must be sorted by
  // pass and outlive the run; passLimit < 0 runs without limit.
  HeadlessHost(float timeOfDay, std::span<const ScriptedKey> script, std::int64_t passLimit);

  // Resets the program state, runs start-up and the main loop until the pass
  // limit or the end of the program.
  RunResult run();

  // Resets the program state and runs start-up only: the caller then drives
  // the passes itself (runPass), as the benchmarks do.
  void start();

  std::int64_t passesStarted() const { return run_.passes(); }

  // The step that run's main loop takes, instead of simulationStep.
  void useStep(void (*step)()) { step_ = step; }

  void openScreen() override {}
  void service() override;
  float secondsSinceMidnight() override;

 protected:
  void endHere(int status) override;
  void failHere(const char* line) override;

  // Called at the start of every pass, before its keys are queued: a place to
  // look at the state that the previous passes left.
  virtual void beforePass(std::int64_t /*pass*/) {}

  // Called once a pass is over, with the screen as it left it: when the next
  // one starts, or with `last` when the pass limit or the program's own end
  // (not a failure) closed the run with it.
  virtual void afterPass(std::int64_t /*pass*/, bool /*last*/) {}

 private:
  ScriptedRun run_;
  void (*step_)() = simulationStep;
  char failure_[256] = {};
};

}  // namespace gravbox
