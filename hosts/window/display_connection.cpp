#include "hosts/window/display_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gravbox {

namespace {

// Made when the display opens: at the loss nothing is formatted or allocated.
char lostLine[320];
int lostLineLength = 0;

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

// A library SDL has already loaded, or nullptr; the program never loads one itself.
void* loadedLibrary(const char* name) { return dlopen(name, RTLD_LAZY | RTLD_NOLOAD); }

}  // namespace

void watchDisplayConnection(const char* name) {
  const int n = std::snprintf(lostLine, sizeof lostLine,
                              "gravbox: lost the display %s (its server ended or the session closed); "
                              "start gravbox again when the desktop is back\n",
                              name);
  lostLineLength = n < 0 ? 0 : std::min(n, static_cast<int>(sizeof lostLine) - 1);
  if (!driverIs("x11")) return;
  void* x11 = loadedLibrary("libX11.so.6");
  if (x11 == nullptr) return;
  if (auto set = reinterpret_cast<SetXIOErrorHandler>(dlsym(x11, "XSetIOErrorHandler")); set != nullptr)
    set(onXConnectionBroken);
}

bool displayConnectionLost(SDL_Window* window) {
  // SDL's Wayland driver turns a broken connection into a quit event.
  if (!driverIs("wayland")) return false;
  void* wayland = loadedLibrary("libwayland-client.so.0");
  if (wayland == nullptr) return false;
  auto displayError = reinterpret_cast<WaylandDisplayError>(dlsym(wayland, "wl_display_get_error"));
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (displayError == nullptr || window == nullptr || !SDL_GetWindowWMInfo(window, &info)) return false;
  return info.subsystem == SDL_SYSWM_WAYLAND && displayError(info.info.wl.display) != 0;
}

void endOnLostDisplay() {
  if (write(STDERR_FILENO, lostLine, static_cast<std::size_t>(lostLineLength)) < 0) _exit(1);
  _exit(1);
}

}  // namespace gravbox
