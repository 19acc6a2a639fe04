#pragma once

namespace gravbox {

// The orbit arrangement: light bodies below the centre, moving right at speed 1.
void setupOrbits();
// The scatter arrangement: light bodies at random places, headings, speeds, masses.
void setupScatter();

}  // namespace gravbox
