/*
 * Deletes registered temporary files when a signal ends the run. Ordinary code fills and frees
 * eight fixed slots; the handler walks the same slots, unlinks those in use, clears a progress
 * line and exits. These slots and one flag are all that the two sides share.
 */
#include "replay/interrupt_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace gravbox::replay {

namespace {

constexpr int interruptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Fixed slots, so that the handler reads plain memory and calls only unlink.
struct Registered {
  volatile sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};
Registered registered[8];
volatile sig_atomic_t lineShown = 0;

// Ends with _exit, so no destructor runs and no stdio buffer is flushed: the signal may have
// landed in the middle of either.
extern "C" void removeAndExit(int signalNumber) {
  for (const Registered& r : registered)
    if (r.used != 0) ::unlink(r.path);
  if (lineShown != 0) {
    static const char clearLine[] = "\r\033[K";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, clearLine, sizeof clearLine - 1);
  }
  ::_exit(128 + signalNumber);
}

sigset_t interruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : interruptSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = interruptSet();
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

// Puts back the caller's mask instead of unblocking the four, so a hold inside another leaves them
// blocked.
InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void installInterruptCleanup() {
  for (const int s : interruptSignals) {
    struct sigaction current {};
    if (sigaction(s, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removeAndExit;
    action.sa_mask = interruptSet();  // one handler at a time
    sigaction(s, &action, nullptr);
  }
}

bool removeOnInterrupt(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  for (Registered& r : registered) {
    if (r.used != 0) continue;
    std::memcpy(r.path, path.c_str(), path.size() + 1);
    // Set last, because the handler takes the path of any slot in use as complete.
    r.used = 1;
    return true;
  }
  return false;
}

void progressLineShown(bool shown) { lineShown = shown ? 1 : 0; }

void keepOnInterrupt(const std::string& path) {
  for (Registered& r : registered)
    if (r.used != 0 && path == r.path) r.used = 0;
}

}  // namespace gravbox::replay
