// gravbox: the program in a real window.
#include <cstdio>

#include "platform/host.h"
#include "hosts/window/sdl_host.h"
#include "shell/startup.h"

int main(int argc, char**) {
  // The game has no options: an argument is a mistake (most likely meant for
  // gravbox-replay), not something to ignore while the screen goes full.
  if (argc > 1) {
    std::fputs("gravbox takes no arguments; see gravbox(6) and gravbox-replay --help\n", stderr);
    return 2;
  }
  static gravbox::SdlHost window;
  gravbox::useHost(window);
  gravbox::runProgram();
}
