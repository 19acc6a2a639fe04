// gravbox: the program in a real window.
#include "platform/host.h"
#include "hosts/window/sdl_host.h"
#include "shell/startup.h"

int main() {
  static gravbox::SdlHost window;
  gravbox::useHost(window);
  gravbox::runProgram();
}
