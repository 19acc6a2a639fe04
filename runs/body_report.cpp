#include "runs/body_report.h"

#include <algorithm>
#include <cstdio>

#include "state/program_state.h"

namespace gravbox {

namespace {

// The widest a float prints with %.9g: "-1.17549435e-38", "-0.000987654319".
constexpr std::size_t widestValue = 15;
constexpr std::size_t digits(int n) { return n < 10 ? 1 : 1 + digits(n / 10); }
constexpr std::size_t widestIndex = digits(bodySlots - 1);
// "body", the index, seven values, each after a space, and the new line.
constexpr std::size_t longestLine = 4 + (1 + widestIndex) + 7 * (1 + widestValue) + 1;

}  // namespace

std::string formatBodies() {
  std::string lines;
  for (int i = 0; i <= lastBodyIndex(); ++i) {
    const Body b = bodyAt(i);
    char line[longestLine + 1];
    const int length = std::snprintf(line, sizeof line, "body %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", i, b.x, b.y,
                                     b.vx, b.vy, b.mass, b.prevX, b.prevY);
    // Never beyond what was written, were a line ever longer than the buffer.
    lines.append(line, std::min(static_cast<std::size_t>(std::max(length, 0)), sizeof line - 1));
  }
  return lines;
}

}  // namespace gravbox
