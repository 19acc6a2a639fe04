// The report of the bodies: one line per body in use, each value back to its float.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "runs/body_report.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(BodyReport, EveryBodyInUseWithEachValueReadingBackToItsFloat) {
  HeadlessHost host(1234.5F, {}, 40);
  host.run();
  const std::vector<std::string> report = lines(formatBodies());
  ASSERT_EQ(report.size(), static_cast<std::size_t>(lastBodyIndex() + 1));
  for (int i = 0; i <= lastBodyIndex(); ++i) {
    std::istringstream line(report[i]);
    std::string word;
    int index = -1;
    line >> word >> index;
    EXPECT_EQ(word, "body");
    EXPECT_EQ(index, i);
    const Body b = bodyAt(i);
    for (const float field : {b.x, b.y, b.vx, b.vy, b.mass, b.prevX, b.prevY}) {
      std::string value;
      line >> value;
      const float back = std::strtof(value.c_str(), nullptr);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(field)) << report[i];
    }
  }
  // As many lines as bodies in use, not a fixed fifteen.
  lastBody = 3.0F;
  EXPECT_EQ(lines(formatBodies()).size(), 4U);
  resetProgramState();
}

TEST(BodyReport, TheWidestLineOfAllIsWhole) {
  // Every slot in use and every value at the widest %.9g gives a float: a line
  // as long as a line can be, which a buffer one byte short would cut.
  lastBody = static_cast<float>(bodySlots - 1);
  for (float* field : {bodies.x, bodies.y, bodies.vx, bodies.vy, bodies.mass, bodies.prevX, bodies.prevY})
    for (int i = 0; i < bodySlots; ++i) field[i] = i % 2 == 0 ? -1.17549435e-38F : -0.000987654319F;
  const std::string report = formatBodies();
  resetProgramState();
  const std::vector<std::string> got = lines(report);
  ASSERT_EQ(got.size(), static_cast<std::size_t>(bodySlots));
  EXPECT_EQ(got.back(), "body 99 -0.000987654319 -0.000987654319 -0.000987654319 -0.000987654319 "
                        "-0.000987654319 -0.000987654319 -0.000987654319");
  EXPECT_EQ(got[98], "body 98 -1.17549435e-38 -1.17549435e-38 -1.17549435e-38 -1.17549435e-38 "
                     "-1.17549435e-38 -1.17549435e-38 -1.17549435e-38");
  EXPECT_EQ(report.size(), 10 * 119 + 90 * 120U) << "every line whole, each with its new line";
}

}  // namespace
}  // namespace gravbox
