// Rounding to a whole number: ties to even, and an overflow fault beyond the
// range of a 16-bit integer.
#include <gtest/gtest.h>

#include <limits>

#include "platform/faults.h"
#include "platform/rounding.h"

namespace gravbox {
namespace {

class Rounding : public ::testing::Test {
 protected:
  void SetUp() override { clearFaults(); }
};

TEST_F(Rounding, RoundToIntTiesToEvenWithinRange) {
  const struct {
    double in;
    int out;
  } cases[] = {{2.5, 2},   {3.5, 4},          {-2.5, -2},        {-3.5, -4}, {0.49999997, 0},
               {1.5, 2},   {-0.5, 0},         {32767.4, 32767},  {-32768.4, -32768},
               {455.4, 455}, {23.6, 24}};
  for (const auto& c : cases) EXPECT_EQ(roundToInt(c.in), c.out) << c.in;
  EXPECT_EQ(pendingFault(), Fault::none);
}

TEST_F(Rounding, RoundToIntBeyondRangeIsAnOverflowFault) {
  for (const double v : {32767.5, -32768.6, 1e30, std::numeric_limits<double>::quiet_NaN()}) {
    clearFaults();
    roundToInt(v);
    EXPECT_EQ(pendingFault(), Fault::overflow) << v;
  }
}

}  // namespace
}  // namespace gravbox
