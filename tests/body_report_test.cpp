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

}  // namespace
}  // namespace gravbox
