#include "platform/faults.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host.h"

namespace gravbox {

namespace {
// Only the first fault is kept: it is the one that explains the rest.
Fault firstFault = Fault::none;
const char* firstFaultPlace = "";
}  // namespace

void recordFault(Fault fault, const char* where) {
  if (firstFault != Fault::none) return;
  firstFault = fault;
  firstFaultPlace = where;
}

Fault pendingFault() { return firstFault; }
const char* pendingFaultPlace() { return firstFaultPlace; }

void clearFaults() {
  firstFault = Fault::none;
  firstFaultPlace = "";
}

const char* faultName(Fault fault) {
  switch (fault) {
    case Fault::none: return "no fault";
    case Fault::overflow: return "overflow";
    case Fault::divisionByZero: return "division by zero";
    case Fault::invalidOperation: return "invalid operation";
  }
  return "unknown fault";
}

void endOnPendingFault() {
  if (firstFault == Fault::none) return;
  char line[200];
  std::snprintf(line, sizeof line,
                "gravbox: arithmetic fault (%s in %s); the simulation cannot go on, please report this",
                faultName(firstFault), firstFaultPlace);
  host().fail(line);
}

void failNow(const char* what) {
  char line[200];
  std::snprintf(line, sizeof line, "gravbox: %s; the simulation cannot go on, please report this", what);
  host().fail(line);
}

}  // namespace gravbox
