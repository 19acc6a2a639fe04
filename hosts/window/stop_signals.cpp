#include "hosts/window/stop_signals.h"

#include <csignal>

namespace gravbox {

namespace {

volatile std::sig_atomic_t stopSignalSeen = 0;

extern "C" void onStopSignal(int number) {
  if (stopSignalSeen != 0) {
    // The first one has not been acted on: end now, as the signal's default does.
    std::signal(number, SIG_DFL);
    std::raise(number);
    return;
  }
  stopSignalSeen = 1;
}

}  // namespace

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // The terminal that started it closing, or the session ending: a request to
  // end as the others are, not a death by the default action. Under nohup,
  // which ignores it so that the program outlives its terminal, it stays ignored.
  struct sigaction before {};
  if (sigaction(SIGHUP, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
}

bool stopRequested() { return stopSignalSeen != 0; }

}  // namespace gravbox
