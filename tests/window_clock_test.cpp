// The window host's clock: the local time of day, moving on in whole clock ticks.
#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <set>
#include <utility>
#include <string>

#include "hosts/window/sdl_host.h"
#include "platform/clock.h"

namespace gravbox {
namespace {

class WindowClock : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    savedTz_ = tz != nullptr ? tz : "";
    hadTz_ = tz != nullptr;
  }
  void TearDown() override {
    if (hadTz_) setenv("TZ", savedTz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  static void useZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

  SdlHost host_;  // no display needed: the clock is read without one

 private:
  std::string savedTz_;
  bool hadTz_ = false;
};

double utcSecondsOfDay() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::fmod(std::chrono::duration<double>(now).count(), 86400.0);
}

// Within a tick and float's resolution of the expected time of day, across midnight too.
void expectNear(double expected, float got) {
  double difference = std::fabs(std::fmod(expected + 86400.0, 86400.0) - got);
  difference = std::min(difference, 86400.0 - difference);
  EXPECT_LT(difference, 1.0 / clockTicksPerSecond + 0.01) << "expected about " << expected << ", got " << got;
}

TEST_F(WindowClock, GivesTheLocalTimeOfDay) {
  const std::pair<const char*, double> zones[] = {{"UTC0", 0.0}, {"<+05>-5", 5.0}, {"<-0930>9:30", -9.5}};
  for (const auto& [tz, offsetHours] : zones) {
    SCOPED_TRACE(tz);
    useZone(tz);
    const float got = host_.secondsSinceMidnight();
    EXPECT_GE(got, 0.0F);
    EXPECT_LT(got, 86400.0F);
    expectNear(utcSecondsOfDay() + offsetHours * 3600.0, got);
  }
}

// Two starts within one tick see the same time: over a third of a second the
// clock shows about six values, each a tick (55 ms, less a float's step late
// in the day) after the last; unrounded it would show hundreds.
TEST_F(WindowClock, MovesOnInWholeTicks) {
  useZone("UTC0");
  std::set<float> seen;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(330);
  while (std::chrono::steady_clock::now() < end) seen.insert(host_.secondsSinceMidnight());
  EXPECT_LE(seen.size(), 8U);
  EXPECT_GE(seen.size(), 2U) << "the clock moves on";
  float previous = -1.0F;
  for (const float t : seen) {
    if (previous >= 0.0F) {
      EXPECT_GT(t - previous, 0.04F) << previous << " then " << t;
    }
    previous = t;
  }
}

}  // namespace
}  // namespace gravbox
