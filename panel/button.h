#pragma once

namespace gravbox {

// The panel rows of the seven buttons, top to bottom: GAUGES, TRAILS, COLORS,
// FRICTION, ERASE, HALT, EXIT. A row is the position of the button's key in
// commandKeys, so "s" and "p" leave rows 6 and 7 empty.
inline constexpr int panelRows[] = {1, 2, 3, 4, 5, 8, 9};
inline constexpr int gaugesRow = 1, trailsRow = 2, colorsRow = 3, frictionRow = 4;
inline constexpr int eraseRow = 5, haltRow = 8, exitRow = 9;

// Draws the button of panel row commandIndex in that row.
void drawButton();

}  // namespace gravbox
