// The arithmetic-fault register: a fault is carried until a recognised key.
#include <gtest/gtest.h>

#include <string>

#include "platform/faults.h"
#include "hosts/headless/headless_host.h"
#include "platform/rounding.h"

namespace gravbox {
namespace {

// Records an overflow at the start of pass `faultPass`.
class FaultingHost : public HeadlessHost {
 public:
  FaultingHost(std::span<const ScriptedKey> script, long limit, long faultPass)
      : HeadlessHost(100.0F, script, limit), faultPass_(faultPass) {}

 protected:
  // The rounded value is dropped; the call is made for the fault it leaves behind, and the pass
  // then goes on as usual.
  void beforePass(std::int64_t pass) override {
    if (pass == faultPass_) roundToInt(1e9);
  }

 private:
  long faultPass_;
};

TEST(FaultRegister, APendingFaultEndsTheRunAtTheNextRecognisedKey) {
  // The fault is there from pass 2. The keys at passes 3 and 4 are not commands and pass 5 has no
  // key, so the 's' at pass 6 is the first that can end the run, well before the limit of 20.
  const ScriptedKey script[] = {{3, Key::character('q')}, {4, Key::extended(72)}, {6, Key::character('s')}};
  FaultingHost h(script, 20, 2);
  const RunResult r = h.run();
  EXPECT_TRUE(r.ended);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.passes, 6) << "unrecognised keys and empty polls do not end it";
  EXPECT_NE(std::string(r.failure).find("overflow"), std::string::npos) << r.failure;
  EXPECT_EQ(std::string(r.failure).find('\n'), std::string::npos) << "one line";
}

TEST(FaultRegister, NoFaultNoEnd) {
  const ScriptedKey script[] = {{2, Key::character('s')}, {3, Key::character('p')}, {4, Key::character('e')}};
  // No pass is numbered -1, so nothing is recorded, and the same kind of keys leave the run going
  // to its limit.
  FaultingHost h(script, 10, -1);
  const RunResult r = h.run();
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(r.passes, 10);
  EXPECT_EQ(pendingFault(), Fault::none);
}

TEST(FaultRegister, KeepsTheFirstFault) {
  // A fault left by an earlier test would otherwise hold the first place.
  clearFaults();
  recordFault(Fault::divisionByZero, "first");
  recordFault(Fault::overflow, "second");
  EXPECT_EQ(pendingFault(), Fault::divisionByZero);
  EXPECT_STREQ(pendingFaultPlace(), "first");
  clearFaults();
}

}  // namespace
}  // namespace gravbox
