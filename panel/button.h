#pragma once

namespace gravbox {

// Draws the button of panel row commandIndex in that row.
void drawButton();

}  // namespace gravbox
