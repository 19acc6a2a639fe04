// The real functions: sign, absolute value, square root, and the correctly
// rounded sine, cosine and arctangent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/real_functions.h"

namespace gravbox {
namespace {

TEST(RealFunctions, BasicValues) {
  EXPECT_EQ(signOf(-3.0F), -1.0F);
  EXPECT_EQ(signOf(0.0F), 0.0F);
  EXPECT_EQ(signOf(2.0F), 1.0F);
  EXPECT_EQ(absoluteValue(-2.5F), 2.5F);
  EXPECT_EQ(squareRoot(16.0F), 4.0F);
}

// A float as C99 hex, sign and all: -0 and 0 differ, and a failure reads plainly.
std::string hex(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
  return text;
}

TEST(RealFunctions, GiveTheCorrectlyRoundedValues) {
  // Each value from MPFR (mpfr_sin, mpfr_cos, mpfr_atan at 24 bits, to nearest,
  // with a float's subnormals), computed once and written down here.
  const struct {
    float x;
    float sin;
    float cos;
    float atan;
  } cases[] = {
      {0.0F, 0.0F, 1.0F, 0.0F},
      {-0.0F, -0.0F, 1.0F, -0.0F},
      {0x1p-149F, 0x1p-149F, 1.0F, 0x1p-149F},        // the least denormal
      {-0x1.8p-130F, -0x1.8p-130F, 1.0F, -0x1.8p-130F},  // a denormal
      {0x1p-11F, 0x1.fffffep-12F, 0x1.fffffcp-1F, 0x1.fffffep-12F},  // past the shortcut for tiny angles
      {0x1.8p-11F, 0x1.7ffffep-11F, 0x1.fffff8p-1F, 0x1.7ffffcp-11F},
      {0.5F, 0x1.eaee88p-2F, 0x1.c1528p-1F, 0x1.dac67p-2F},
      {1.0F, 0x1.aed548p-1F, 0x1.14a28p-1F, 0x1.921fb6p-1F},
      {0x1.921fb6p+0F, 1.0F, -0x1.777a5cp-25F, 0x1.00fe98p+0F},  // the float nearest pi/2
      {0x1.921fb6p+1F, -0x1.777a5cp-24F, -1.0F, 0x1.433b8ap+0F},  // the float nearest pi
      {-0x1.2d97c8p+2F, 1.0F, 0x1.99bc5cp-27F, -0x1.5c97d4p+0F},  // near -3pi/2, the gauges' far end
      // Near a rounding boundary in double, these take the double-double path:
      // the sine of the first two, the cosine of the next three, the
      // arctangent of the last three. glibc 2.36 misrounds the cosines of
      // 0x1.71e008p-1 and 0x1.692e28p+39 and the arctangents of 0x1.98799ap-1
      // and 0x1.c63b5ep+0, each by one ulp.
      {0x1.8e3936p+1F, 0x1.f32bdcp-6F, -0x1.ffc328p-1F, 0x1.42823p+0F},
      {0x1.487cf4p+20F, -0x1.50876p-2F, 0x1.e38f94p-1F, 0x1.921fa8p+0F},
      {0x1.71e008p-1F, 0x1.528854p-1F, 0x1.801be8p-1F, 0x1.404ff4p-1F},
      {0x1.acc236p+20F, 0x1.c8256ep-1F, 0x1.d1143ap-2F, 0x1.921facp+0F},
      {0x1.692e28p+39F, -0x1.af76dp-1F, 0x1.13a64ep-1F, 0x1.921fb6p+0F},
      {0x1.98799ap-1F, 0x1.6e806cp-1F, 0x1.65851ep-1F, 0x1.58c7dap-1F},
      {0x1.c63b5ep+0F, 0x1.f56e1ep-1F, -0x1.9dfde4p-3F, 0x1.0ebd92p+0F},
      {0x1.043fdep+2F, -0x1.98d57ap-1F, -0x1.343806p-1F, 0x1.5464dp+0F},
      // Large angles, reduced exactly; atan is flat at pi/2 from 2^26 on.
      {0x1.fffffep+25F, -0x1.ec53d4p-1F, 0x1.191fbap-2F, 0x1.921fb6p+0F},
      {1e10F, -0x1.f334c8p-2F, 0x1.bf098ap-1F, 0x1.921fb6p+0F},
      {1e30F, -0x1.95136p-1F, -0x1.392444p-1F, 0x1.921fb6p+0F},
      {std::numeric_limits<float>::max(), -0x1.0b3366p-1F, 0x1.b4bf2cp-1F, 0x1.921fb6p+0F},
      {-std::numeric_limits<float>::max(), 0x1.0b3366p-1F, 0x1.b4bf2cp-1F, -0x1.921fb6p+0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.x));
    EXPECT_EQ(hex(sine(c.x)), hex(c.sin));
    EXPECT_EQ(hex(cosine(c.x)), hex(c.cos));
    EXPECT_EQ(hex(arctangent(c.x)), hex(c.atan));
  }
}

TEST(RealFunctions, NotANumberAndInfinity) {
  constexpr float infinity = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const float x : {nan, -nan, infinity, -infinity}) {
    SCOPED_TRACE(hex(x));
    EXPECT_TRUE(std::isnan(sine(x)));
    EXPECT_TRUE(std::isnan(cosine(x)));
  }
  EXPECT_TRUE(std::isnan(arctangent(nan)));
  EXPECT_EQ(hex(arctangent(infinity)), hex(0x1.921fb6p+0F));
  EXPECT_EQ(hex(arctangent(-infinity)), hex(-0x1.921fb6p+0F));
}

}  // namespace
}  // namespace gravbox
