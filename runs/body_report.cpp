#include "runs/body_report.h"

#include <cstdio>

#include "state/program_state.h"

namespace gravbox {

std::string formatBodies() {
  std::string lines;
  for (int i = 0; i <= lastBodyIndex(); ++i) {
    const Body b = bodyAt(i);
    char line[160];
    const int length = std::snprintf(line, sizeof line, "body %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", i, b.x, b.y,
                                     b.vx, b.vy, b.mass, b.prevX, b.prevY);
    lines.append(line, static_cast<std::size_t>(length));
  }
  return lines;
}

}  // namespace gravbox
