#pragma once
// The user's switches and the command state. Like every stored value they are
// single-precision reals; a switch holds 0 or 1 and is toggled to |s - 1|.

#include <string_view>

namespace gravbox {

extern float showGauges;    // heading gauges drawn
extern float showTrails;    // old positions left as blue trail dots
extern float colorBodies;   // each body drawn in its own colour
extern float frictionOn;    // friction damps the velocities
extern float halted;        // simulation steps suspended
extern float initialSetup;  // the start-up arrangement: 1 orbits, 2 scatter
// The number of the current command, which is also the panel row of its button.
extern float commandIndex;

// Command n is the key at position n, counted from 1.
inline constexpr std::string_view commandKeys = "gtcfesphx";

void toggle(float& aSwitch);

}  // namespace gravbox
