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

HeadlessHost::HeadlessHost(float timeOfDay, std::span<const ScriptedKey> script, std::int64_t passLimit)
    : run_(timeOfDay, script, passLimit) {}

void HeadlessHost::service() {
  if (run_.atPassLimit()) throw PassLimitReached{};
  if (run_.passes() > 0) afterPass(run_.passes(), false);
  beforePass(run_.startPass());
  run_.queueDueKeys([](Key key) { pushKey(key); });  // a full buffer drops the key, as a keyboard's would
}

// Cut to the last whole tick of 1/18.2065 s, as the window's clock reads, so
// that two runs a fraction of a tick apart start alike.
float HeadlessHost::secondsSinceMidnight() { return wholeClockTicks(run_.timeOfDay()); }

void HeadlessHost::endHere(int status) { throw ProgramEnded{status}; }

void HeadlessHost::failHere(const char* line) {
  std::snprintf(failure_, sizeof failure_, "%s", line);
  throw ProgramEnded{1};
}

void HeadlessHost::start() {
  resetProgramState();
  useHost(*this);
  run_.restart();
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
  result.passes = run_.passes();
  result.failure = failure_;
  if (result.status == 0 && result.passes > 0) afterPass(result.passes, true);
  return result;
}

}  // namespace gravbox
