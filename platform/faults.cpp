/*
 * Keeps the first arithmetic fault in the shared platformState and turns it into a closing report
 * through the current host. recordFault returns to its caller, so nothing stops until
 * endOnPendingFault finds the entry; failNow bypasses the register.
 */
#include "platform/faults.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host.h"
#include "platform/platform_state.h"

namespace gravbox {

void recordFault(Fault fault, const char* where) {
  FaultRegister& faults = platformState.faults;
  if (faults.first != Fault::none) return;
  faults.first = fault;
  // Only the pointer is stored, so the text must outlive the register, as a string literal does.
  faults.place = where;
}

Fault pendingFault() { return platformState.faults.first; }
const char* pendingFaultPlace() { return platformState.faults.place; }

void clearFaults() { platformState.faults = FaultRegister{}; }

const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::none: return "no fault";
    case Fault::overflow: return "overflow";
    case Fault::divisionByZero: return "division by zero";
  }
  // Without a default case above, compilers can warn when a new Fault has no name.
  return "unknown fault";
}

void endOnPendingFault() {
  const FaultRegister& faults = platformState.faults;
  if (faults.first == Fault::none) return;
  char line[200];
  // A longer report is cut to 199 characters and still terminated.
  std::snprintf(line, sizeof line,
                "gravbox: arithmetic fault (%s in %s); the simulation cannot go on, please report this",
                faultName(faults.first), faults.place);
  host().fail(line);
}

void failNow(const char* what) {
  char line[200];
  std::snprintf(line, sizeof line, "gravbox: %s; the simulation cannot go on, please report this", what);
  host().fail(line);
}

}  // namespace gravbox
