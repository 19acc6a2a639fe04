#pragma once

#include "state/commands.h"

namespace gravbox {

// The panel rows of the seven buttons, top to bottom: GAUGES, TRAILS, COLORS,
// FRICTION, ERASE, HALT, EXIT. A button's row is its command's number, so "s"
// and "p", which have no button, leave rows 6 and 7 empty.
inline constexpr auto panelRows = buttonRows;
static_assert(panelRows.size() == 7, "the panel has pictures for seven buttons");
inline constexpr int gaugesRow = commandNumber('g'), trailsRow = commandNumber('t'), colorsRow = commandNumber('c'),
                     frictionRow = commandNumber('f');
inline constexpr int eraseRow = commandNumber('e'), haltRow = commandNumber('h'), exitRow = commandNumber('x');

// Draws the button of panel row commandIndex in that row.
void drawButton();

}  // namespace gravbox
