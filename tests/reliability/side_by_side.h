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

}  // namespace gravbox::reliability
