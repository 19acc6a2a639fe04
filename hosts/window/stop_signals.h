#pragma once
// SIGINT, SIGTERM and SIGHUP: the first asks the program to end cleanly at
// its next pass; a second ends it at once, whatever it is doing (waiting on a
// display that no longer answers, say).

namespace gravbox {

// Installs the handlers, also where the starting shell left SIGINT ignored;
// a SIGHUP left ignored (nohup) stays ignored.
void catchStopSignals();

bool stopRequested();

}  // namespace gravbox
