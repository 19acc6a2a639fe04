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

// The panel hangs 16 pixels left of the world's right edge: that column is
// just left of every picture. Each row is 16 pixels high, row 0's top at 280,
// and a picture stands 10 pixels into its row.
inline constexpr float panelLeftOfWorldEdge = 16.0F;
inline constexpr int panelRowHeight = 16;
inline constexpr int panelRowZeroTop = 280;
inline constexpr int pictureTopInRow = 10;

// The top of the picture in panel row `row`.
constexpr int pictureTop(int row) { return panelRowHeight * row + panelRowZeroTop + pictureTopInRow; }

// Draws the button of panel row commandIndex in that row.
void drawButton();

// The width of the pictures of the button in panel row `row` (a button's
// pictures share one width); 0 for a row without a button. The page finds
// the buttons a click lands on by it.
int buttonWidth(int row);

}  // namespace gravbox
