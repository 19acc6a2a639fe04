#pragma once
// The arithmetic-fault register. A fault is recorded where it happens and the
// computation goes on; the program ends with a report at the next moment that
// checks the register (a recognised key, or drawing a switch button).

namespace gravbox {

enum class Fault { none, overflow, divisionByZero };

// Only the first fault is kept: it is the one that explains the rest.
struct FaultRegister {
  Fault first = Fault::none;
  const char* place = "";  // the operation it happened in
};

void recordFault(Fault fault, const char* where);
Fault pendingFault();
const char* pendingFaultPlace();
void clearFaults();

// Ends the program with a one-line report when a fault is pending.
void endOnPendingFault();

// Ends the program at once with a one-line report (a fault that cannot be carried on from).
[[noreturn]] void failNow(const char* what);

const char* faultName(Fault fault);

}  // namespace gravbox
