#include "panel/button.h"

#include "panel/draw_picture.h"
#include "panel/picture_catalogue.h"
#include "platform/faults.h"
#include "platform/rounding.h"
#include "scenarios/clear_world.h"
#include "state/program_state.h"

namespace gravbox {

namespace {

// A button that shows a switch: the normal picture while it is 0, the lit one while it is 1.
struct SwitchButton {
  int row;
  const float* shownSwitch;
  const Picture* normal;
  const Picture* lit;
};

constexpr SwitchButton switchButtons[] = {
    {gaugesRow, &showGauges, &gaugesNormal, &gaugesLit},
    {trailsRow, &showTrails, &trailsNormal, &trailsLit},
    {colorsRow, &colorBodies, &colorsNormal, &colorsLit},
    {frictionRow, &frictionOn, &frictionNormal, &frictionLit},
    {haltRow, &halted, &haltNormal, &haltLit},
};

void drawSwitchButton(const SwitchButton& button, int left, int top) {
  // Drawing a switch button is one of the moments at which a pending fault ends the program.
  endOnPendingFault();
  switch (1 + roundToInt(*button.shownSwitch)) {
    case 1: drawPicture(*button.normal, left, top); break;
    case 2: drawPicture(*button.lit, left, top); break;
    default: break;  // a switch holds only 0 or 1
  }
}

}  // namespace

int buttonWidth(int row) {
  if (row == eraseRow) return eraseNormal.width;
  if (row == exitRow) return exitPicture.width;
  for (const SwitchButton& button : switchButtons)
    if (button.row == row) return button.normal->width;
  return 0;
}

void drawButton() {
  const int row = roundToInt(commandIndex);
  const int panelLeft = roundToInt(worldWidth - panelLeftOfWorldEdge);
  const int top = pictureTop(row);

  if (row == eraseRow) {
    drawPicture(eraseFlash, panelLeft, top);
    clearWorld();
    drawPicture(eraseNormal, panelLeft, top);
    return;
  }
  if (row == exitRow) {
    drawPicture(exitPicture, panelLeft, top);
    return;
  }
  for (const SwitchButton& button : switchButtons)
    if (button.row == row) drawSwitchButton(button, panelLeft, top);
}

}  // namespace gravbox
