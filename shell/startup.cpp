#include "shell/startup.h"

#include "panel/button.h"
#include "platform/clock.h"
#include "platform/framebuffer.h"
#include "platform/random.h"
#include "platform/rounding.h"
#include "scenarios/setups.h"
#include "shell/main_loop.h"
#include "state/program_state.h"

namespace gravbox {

namespace {

constexpr int frameColour = 11;  // light cyan
// The two outlines stand this far in from the world's edges, one pixel apart.
constexpr float outerFrameInset = 20.0F;
constexpr float innerFrameInset = 22.0F;

void drawFrameOutline(float inset) {
  drawBox(inset, inset, worldWidth - (inset + 1.0F), worldHeight - (inset + 1.0F), frameColour);
}

void drawWorldFrame() {
  drawFrameOutline(outerFrameInset);
  drawFrameOutline(innerFrameInset);
}

void drawPanel() {
  for (const int row : panelRows) {
    commandIndex = static_cast<float>(row);
    drawButton();
  }
}

}  // namespace

void startUp() {
  clearScreen();
  seedRandom(secondsSinceMidnight());
  setGraphicsMode();

  setWorldConstants();
  fillTrigTables();
  drawWorldFrame();

  // halted is left as it is: 0 when the program starts.
  lastBody = 14.0F;
  showTrails = 0.0F;
  showGauges = 0.0F;
  initialSetup = 1.0F;
  colorBodies = 1.0F;
  frictionOn = 0.0F;

  switch (roundToInt(initialSetup)) {
    case 1: setupOrbits(); break;
    case 2: setupScatter(); break;
    default: break;
  }

  // Also clears the world once more, through the ERASE button.
  drawPanel();
}

void runProgram() {
  startUp();
  mainLoop();
}

}  // namespace gravbox
