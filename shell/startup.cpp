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

void drawWorldFrame() {
  drawBox(20, 20, worldWidth - 21, worldHeight - 21, frameColour);
  drawBox(22, 22, worldWidth - 23, worldHeight - 23, frameColour);
}

void drawPanel() {
  for (const float row : {1.0F, 2.0F, 3.0F, 4.0F, 5.0F, 8.0F, 9.0F}) {
    commandIndex = row;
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
