#pragma once
// The bodies as the replay command reports them and the page hands them to
// its tests: one "body i x y vx vy mass prevX prevY" line for each body in
// use, every single-precision value in full (%.9g reads back to the same float).

#include <string>

namespace gravbox {

// The lines of bodies 0 to lastBodyIndex(), each ending in a new line.
std::string formatBodies();

}  // namespace gravbox
