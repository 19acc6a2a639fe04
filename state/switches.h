#pragma once
// The user's switches and the command state. Like every stored value they are
// single-precision reals; a switch holds 0 or 1 and is toggled to |s - 1|.

#include <string_view>

#include "state/commands.h"

namespace gravbox {

struct Switches {
  float showGauges;    // heading gauges drawn
  float showTrails;    // old positions left as blue trail dots
  float colorBodies;   // each body drawn in its own colour
  float frictionOn;    // friction damps the velocities
  float halted;        // simulation steps suspended
  float initialSetup;  // the start-up arrangement: 1 orbits, 2 scatter
  // The number of the current command, which is also the panel row of its button.
  float commandIndex;
};

// Command n is the key at position n, counted from 1: the command table's keys.
inline constexpr std::string_view commandKeys{commandKeyLetters.data(), commandKeyLetters.size()};
static_assert(commandKeys == "gtcfesphx", "the recorded runs and the panel's rows depend on these keys in this order");

void toggle(float& aSwitch);

}  // namespace gravbox
