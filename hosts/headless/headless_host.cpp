#include "hosts/headless/headless_host.h"

#include <cstdio>

#include "platform/clock.h"
#include "state/program_state.h"
#include "shell/main_loop.h"
#include "shell/startup.h"

namespace gravbox {

namespace {
// Thrown through the main loop to leave it: the pass limit, or the program's end.
struct PassLimitReached {};
struct ProgramEnded {
  int status;
};
}  // namespace

HeadlessHost::HeadlessHost(float timeOfDay, std::span<const ScriptedKey> script, long passLimit)
    : timeOfDay_(timeOfDay), script_(script), passLimit_(passLimit) {}

void HeadlessHost::service() {
  if (passLimit_ >= 0 && passes_ == passLimit_) throw PassLimitReached{};
  ++passes_;
  beforePass(passes_);
  while (nextKey_ < script_.size() && script_[nextKey_].pass <= passes_) {
    pushKey(script_[nextKey_].key);  // a full buffer drops the key, as a keyboard's would
    ++nextKey_;
  }
}

// Through the tick rule, so that two runs a fraction of a tick apart start alike.
float HeadlessHost::secondsSinceMidnight() { return wholeClockTicks(timeOfDay_); }

void HeadlessHost::endHere(int status) { throw ProgramEnded{status}; }

void HeadlessHost::failHere(const char* line) {
  std::snprintf(failure_, sizeof failure_, "%s", line);
  throw ProgramEnded{1};
}

void HeadlessHost::start() {
  resetProgramState();
  useHost(*this);
  passes_ = 0;
  nextKey_ = 0;
  failure_[0] = '\0';
  startUp();
}

RunResult HeadlessHost::run() {
  RunResult result;
  try {
    start();
    mainLoop(step_);
  } catch (const PassLimitReached&) {
  } catch (const ProgramEnded& e) {
    result.ended = true;
    result.status = e.status;
  }
  result.passes = passes_;
  result.failure = failure_;
  return result;
}

}  // namespace gravbox
