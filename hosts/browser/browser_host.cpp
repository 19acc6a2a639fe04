#include "hosts/browser/browser_host.h"

#include "hosts/browser/page_imports.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "shell/main_loop.h"
#include "shell/startup.h"
#include "state/program_state.h"

namespace gravbox {

void BrowserHost::start(const Run& run, float pageTimeOfDay) {
  resetProgramState();
  useHost(*this);
  run_ = ScriptedRun(run.timeOfDay.value_or(pageTimeOfDay), run.keys, run.passLimit.value_or(-1));
  queued_.clear();
  startUp();
}

int BrowserHost::runPasses(int count) {
  int ran = 0;
  for (; ran < count && !atPassLimit() && !waitsForKey(); ++ran) runPass();
  return ran;
}

bool BrowserHost::waitsForKey() const { return !run_.limited() && run_.allKeysQueued() && passChangesNothing(); }

std::int64_t BrowserHost::queue(Key key, std::int64_t nextPoll) {
  // One key leaves the buffer per pass, oldest first: this one after those already waiting.
  const std::int64_t takenIn = nextPoll + keysWaiting();
  if (!pushKey(key)) return 0;
  queued_.push_back({takenIn, key});
  pageKeyQueued(static_cast<double>(takenIn), key.text[0], key.text[1]);
  return takenIn;
}

void BrowserHost::service() {
  const std::int64_t pass = run_.startPass();
  run_.queueDueKeys([this, pass](Key key) { queue(key, pass); });
}

std::int64_t BrowserHost::typeKey(Key key) { return queue(key, run_.passes() + 1); }

float BrowserHost::secondsSinceMidnight() { return wholeClockTicks(run_.timeOfDay()); }

void BrowserHost::endHere(int status) { pageEnded(status, ""); }

void BrowserHost::failHere(const char* line) { pageEnded(1, line); }

}  // namespace gravbox
