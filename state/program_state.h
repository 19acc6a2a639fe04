#pragma once

namespace gravbox {

// Every variable, table entry, body field and pixel back to 0, as when the
// program starts. The headless host runs each run from this state.
void resetProgramState();

}  // namespace gravbox
