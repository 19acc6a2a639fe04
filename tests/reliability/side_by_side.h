#pragma once
// The plain step and the fast one from the same state: the plain step runs on
// a copy, the fast one on the state itself, and everything the two leave is
// compared, every body field bit for bit and every pixel.

namespace gravbox::reliability {

// One step both ways. Returns "" when both left the same, else a line that
// says what differs first; the program's state is then the fast step's.
const char* stepSideBySide();

// The same, for a host's main loop (HeadlessHost::useStep): the first
// difference is kept, and later steps go on with the fast step's state.
void sideBySideStep();
const char* firstSideBySideDifference();  // "" while there is none
long sideBySideSteps();
void forgetSideBySide();

// For the key fuzzer, whose host clears the row marks as it checks each pass
// (CheckedHost::checkChangedRowsOnly): sideBySideStep with the screens
// compared only on the rows that either step marked written. The screen as
// it stood is then known by its marked rows, which rememberMarkedRows must
// take in before the host clears the marks; a row that changed unmarked
// shows at the end, in unmarkedChange.
void sideBySideStepByMarkedRows();
void rememberMarkedRows();
// "" when the whole screen shows what its marked rows said it would, else
// the first pixel that changed in a row never marked.
const char* unmarkedChange();

}  // namespace gravbox::reliability
