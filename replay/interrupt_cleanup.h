#pragma once
// What an interrupted run leaves behind: nothing. SIGINT, SIGTERM, SIGHUP and
// SIGPIPE (a reader of the output gone) remove the temporary files still
// registered here and end the run with 128 + the signal's number (130, 143,
// 129, 141), as a shell reports it.

#include <signal.h>

#include <string>

namespace gravbox::replay {

// Installs the handlers, except for a signal ignored on entry (a run under
// nohup keeps ignoring SIGHUP).
void installInterruptCleanup();

// Registers a file for removal on interrupt; false when too many are registered.
// Register and unregister with the four signals blocked (InterruptsHeld), so
// that a handler never sees a half-written entry.
bool removeOnInterrupt(const std::string& path);
void keepOnInterrupt(const std::string& path);

// Whether a progress line stands on stderr: an interrupt then clears it, so
// that the shell's next line starts clean.
void progressLineShown(bool shown);

// Holds off the four signals for its lifetime: a file created and registered
// under it is never left behind by a signal that falls in between.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t saved_;  // the caller's signal mask
};

}  // namespace gravbox::replay
