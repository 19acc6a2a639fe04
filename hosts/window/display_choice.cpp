#include "hosts/window/display_choice.h"

#include <sys/un.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/quoted.h"

namespace gravbox {

namespace {

// A variable of the environment that names a display; an empty one names none.
const char* displayVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Which video drivers to try; "" for none.
const char* chooseDrivers() {
  const bool x11 = displayVariable("DISPLAY") != nullptr;
  const bool wayland = displayVariable("WAYLAND_DISPLAY") != nullptr;
  if (x11 && wayland) return "wayland,x11";
  if (wayland) return "wayland";
  if (x11) return "x11";
  return "";
}

std::string shown(const char* value) { return quotedValue(value); }

// The display the environment names, as the user would recognise it.
std::string nameDisplay() {
  const char* x11 = displayVariable("DISPLAY");
  const char* wayland = displayVariable("WAYLAND_DISPLAY");
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr) return "through SDL_VIDEODRIVER=" + shown(chosen);
  if (x11 != nullptr && wayland != nullptr) return shown(wayland) + " (Wayland) or " + shown(x11) + " (X11)";
  if (wayland != nullptr) return shown(wayland) + " (Wayland)";
  if (x11 != nullptr) return shown(x11);
  return "";
}

// Why there is no desktop to try: each variable not set, or set but empty.
void noDesktopReason(char* out, std::size_t size) {
  const auto state = [](const char* name) { return std::getenv(name) == nullptr ? "not set" : "empty"; };
  const char* x11 = state("DISPLAY");
  const char* wayland = state("WAYLAND_DISPLAY");
  if (std::strcmp(x11, wayland) == 0)
    std::snprintf(out, size, "no desktop session found: DISPLAY and WAYLAND_DISPLAY are %s", x11);
  else
    std::snprintf(out, size, "no desktop session found: DISPLAY is %s and WAYLAND_DISPLAY is %s", x11, wayland);
}

// libwayland connects to WAYLAND_DISPLAY itself when it starts with '/', else
// to it in XDG_RUNTIME_DIR; the path's bytes, or 0 when there is none.
std::size_t waylandSocketPath() {
  const char* wayland = displayVariable("WAYLAND_DISPLAY");
  if (wayland == nullptr) return 0;
  if (wayland[0] == '/') return std::strlen(wayland);
  const char* folder = std::getenv("XDG_RUNTIME_DIR");
  return folder == nullptr ? 0 : std::strlen(folder) + 1 + std::strlen(wayland);
}

// A Unix socket's address holds this many bytes of its path, and the path's end.
constexpr std::size_t longestSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// What a user without a usable display can do about it.
constexpr const char* noDisplayAdvice = "run gravbox from a desktop session, or set DISPLAY to a running X server";

}  // namespace

DisplayChoice chooseDisplay(Host& host) {
  DisplayChoice choice;
  choice.name = nameDisplay();
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return choice;
  choice.drivers = chooseDrivers();
  if (choice.drivers[0] == '\0') {
    char reason[120];
    noDesktopReason(reason, sizeof reason);
    failToOpen(host, "a window", choice, reason);
  }
  return choice;
}

bool namesXDisplay() { return displayVariable("DISPLAY") != nullptr; }

std::string displayOfDriver(const DisplayChoice& choice, const char* driver) {
  const char* x11 = displayVariable("DISPLAY");
  const char* wayland = displayVariable("WAYLAND_DISPLAY");
  const char* value = std::strcmp(driver, "wayland") == 0 ? wayland : std::strcmp(driver, "x11") == 0 ? x11 : nullptr;
  return value != nullptr ? shown(value) : choice.name;
}

bool startedInvisibly(const DisplayChoice& choice, const char* driver) {
  return choice.drivers != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// SDL says only "x11 not available" when Xlib cannot connect, which reads like
// a build without X11: say what failed instead, for the drivers we chose.
const char* whyNotStarted(const DisplayChoice& choice, const char* sdlError) {
  const char* drivers = choice.drivers;
  if (drivers == nullptr || std::strstr(sdlError, "not available") == nullptr) return sdlError;
  if (std::strcmp(drivers, "x11") == 0) return "no X server answers there, or it refused the connection";
  if (std::strcmp(drivers, "wayland") == 0) {
    // No compositor can listen on a path that long: say so, not that none answers.
    static char tooLong[120];
    if (const std::size_t length = waylandSocketPath(); length > longestSocketPath) {
      const bool inFolder = displayVariable("WAYLAND_DISPLAY")[0] != '/';
      std::snprintf(tooLong, sizeof tooLong, "its socket path%s is %zu bytes long, more than the %zu a socket takes",
                    inFolder ? " in XDG_RUNTIME_DIR" : "", length, longestSocketPath);
      return tooLong;
    }
    return "no Wayland compositor answers there";
  }
  return "neither a Wayland compositor nor an X server answers there";
}

void failToOpen(Host& host, const char* what, const DisplayChoice& choice, const char* why) {
  const bool named = !choice.name.empty();
  char line[600];
  std::snprintf(line, sizeof line, "gravbox: cannot open %s%s%s (%s); %s", what,
                named ? " on the display " : " on any display", choice.name.c_str(), why, noDisplayAdvice);
  host.fail(line);
}

}  // namespace gravbox
