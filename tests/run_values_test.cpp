// The seconds of a run are read without std::from_chars, which the web
// build's library lacks for floats: the reading must agree with it anyway.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "runs/run_values.h"

namespace gravbox {
namespace {

// Each text goes through both readers, and what from_chars makes of it picks one of three
// outcomes: a tiny value read as 0, an equal float, or a refusal.
TEST(RunValues, SecondsAreReadAsStdFromCharsReadsThem) {
  const char* cases[] = {
      "0", "-0", "43200", "43200.0019531250001", "0.1", ".5", "5.", "-.5", "1.e1", "1E5", "-0.5e2", "00001",
      "1e-40", "1e-45", "7e-46", "1e-50", "-1e-400", "1e-400", "1e39", "-1e39", "3.4028235e38", "3.40282356e38", "3.40282357e38",
      "1.17549435e-38", "1e999999999999", "1e-99999999999", "0e99999", "0.00000000000000000000000001e30",
      "1e", "1e+", "+1", " 5", "5 ", "inf", "-inf", "INFINITY", "nan", "nan(1)", "0x1p3", "1.5e3x", ".", "-",
      ".e1", "e1", "", "1..2", "--1", "1e1.5",
  };
  for (const char* text : cases) {
    float expected = 0;
    const auto [end, ec] = std::from_chars(text, text + std::strlen(text), expected);
    // from_chars stops at the first character it cannot use and still reports success: "5 " gives
    // 5 with the space left over, which must count as a refusal.
    const bool whole = end == text + std::strlen(text);
    ValueError error;
    const auto seconds = secondsValue("--time", text, error);
    // from_chars calls a value too small for a float out of range; it reads as 0 here.
    const bool underflow = ec == std::errc::result_out_of_range && whole && std::strpbrk(text, "123456789") &&
                           std::strstr(text, "e-") != nullptr;
    if (underflow) {
      ASSERT_TRUE(seconds) << text << ": " << error.message;
      EXPECT_EQ(*seconds, 0.0F) << text;
      // The sign survives underflow: -1e-400 reads as -0.
      EXPECT_EQ(std::signbit(*seconds), text[0] == '-') << text;
    } else if (ec == std::errc{} && whole && std::isfinite(expected)) {
      // from_chars accepts inf and nan as numbers; the isfinite test sends them to the refusals
      // below.
      ASSERT_TRUE(seconds) << text << ": " << error.message;
      // Comparing bytes tells -0 from 0, which == would not.
      EXPECT_EQ(std::memcmp(&*seconds, &expected, sizeof expected), 0) << text << " gave " << *seconds;
    } else {
      EXPECT_FALSE(seconds) << text;
      EXPECT_EQ(error.problem, ValueProblem::notANumber) << text;
      // Both refusals carry the same problem code and differ in wording: 1e39 is out of range,
      // while inf is not a number.
      const char* why = ec == std::errc::result_out_of_range ? "is out of range" : "is not a number";
      EXPECT_NE(error.message.find(why), std::string::npos) << text << ": " << error.message;
    }
  }
}

TEST(RunValues, PassesAreSixtyFourBitsOnEveryBuild) {
  ValueError error;
  EXPECT_EQ(countValue("passes", "3000000000", error), 3000000000LL) << error.message;
  // 4294967297 is 2^32 + 1: cut to 32 bits it would become pass 1, a valid pass, and the error
  // would go unnoticed.
  EXPECT_EQ(eventValue("4294967297:g", error)->pass, 4294967297LL) << error.message;
  // This is 2^63, one more than a signed 64-bit integer can hold, so it must be refused and not
  // wrap.
  EXPECT_FALSE(countValue("passes", "9223372036854775808", error));
  EXPECT_EQ(error.message, "passes: '9223372036854775808' is not a whole number");
}

}  // namespace
}  // namespace gravbox
