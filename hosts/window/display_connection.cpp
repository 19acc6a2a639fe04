#include "hosts/window/display_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace gravbox {

namespace {

// Made when the display opens: at the loss nothing is formatted or allocated.
char lostLine[320];
int lostLineLength = 0;
int lossReportFd = STDERR_FILENO;

bool driverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, name) == 0;
}

// Xlib calls this when the connection breaks and exits when it returns, which
// would run SDL's clean-up against the dead server: it must not return.
extern "C" int onXConnectionBroken(void*) { endOnLostDisplay(); }

using XIOErrorHandler = int (*)(void*);
using SetXIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using WaylandDisplayError = int (*)(void*);

WaylandDisplayError waylandDisplayError = nullptr;
void* waylandDisplay = nullptr;  // the Wayland connection, when SDL runs on one

// A library SDL has already loaded, or nullptr; the program never loads one itself.
void* loadedLibrary(const char* name) { return dlopen(name, RTLD_LAZY | RTLD_NOLOAD); }

void prepareLostLine(const char* name) {
  const int n = std::snprintf(lostLine, sizeof lostLine,
                              "gravbox: lost the display %s (its server ended or the session closed); "
                              "start gravbox again when the desktop is back\n",
                              name);
  lostLineLength = n < 0 ? 0 : std::min(n, static_cast<int>(sizeof lostLine) - 1);
}

// libSDL2 links libX11, so it is there before SDL starts; an SDL that loads it
// only at its start gets the handler once it has started.
void setXHandler() {
  void* x11 = loadedLibrary("libX11.so.6");
  auto set = x11 != nullptr ? reinterpret_cast<SetXIOErrorHandler>(dlsym(x11, "XSetIOErrorHandler")) : nullptr;
  if (set != nullptr) set(onXConnectionBroken);
}

}  // namespace

void watchXConnection(const char* name) {
  prepareLostLine(name);
  setXHandler();
  // A request written to a server that has just ended raises SIGPIPE, which
  // would end the program without a word; ignored, the write fails and Xlib
  // calls the handler.
  std::signal(SIGPIPE, SIG_IGN);
}

void reportLossOn(int fd) { lossReportFd = fd; }

void watchDisplayConnection(const char* name, SDL_Window* window) {
  prepareLostLine(name);
  if (driverIs("x11")) {
    setXHandler();
  } else if (driverIs("wayland")) {
    // SDL turns a broken connection into a quit event, but not always (seen
    // with libdecor): the host asks libwayland itself whenever it takes events.
    void* wayland = loadedLibrary("libwayland-client.so.0");
    waylandDisplayError =
        wayland != nullptr ? reinterpret_cast<WaylandDisplayError>(dlsym(wayland, "wl_display_get_error")) : nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (waylandDisplayError != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
      waylandDisplay = info.info.wl.display;
  }
}

bool displayConnectionLost() { return waylandDisplay != nullptr && waylandDisplayError(waylandDisplay) != 0; }

void endOnLostDisplay() {
  if (write(lossReportFd, lostLine, static_cast<std::size_t>(lostLineLength)) < 0) _exit(1);
  _exit(1);
}

}  // namespace gravbox
