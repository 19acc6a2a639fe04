#pragma once
// Which display the window goes to, and the one line that says why none
// answers. Left to itself, SDL falls back in silence to a display that no one
// sees, and its own reasons read like a build without X11.

#include <string>

namespace gravbox {

class Host;

struct DisplayChoice {
  // The video drivers for SDL to try; null when the user's SDL_VIDEODRIVER chose.
  const char* drivers = nullptr;
  // The display the environment names, as the user would recognise it; empty for none.
  std::string name;
};

// The user's SDL_VIDEODRIVER as it is; else only the desktops that DISPLAY and
// WAYLAND_DISPLAY name. Fails when the environment names none.
DisplayChoice chooseDisplay(Host& host);

// Whether DISPLAY names an X display (SDL's start-up may then talk to its server).
bool namesXDisplay();

// The display SDL runs on through `driver`: the one the lost-display line names.
std::string displayOfDriver(const DisplayChoice& choice, const char* driver);

// Whether SDL started on a display that no one sees, which the user did not ask for.
bool startedInvisibly(const DisplayChoice& choice, const char* driver);

// SDL's reason for not starting, or what failed when SDL's words would mislead.
const char* whyNotStarted(const DisplayChoice& choice, const char* sdlError);

// The one report for every way of not reaching a desktop: what could not be
// opened, on the display chosen, why, and what the user can do.
[[noreturn]] void failToOpen(Host& host, const char* what, const DisplayChoice& choice, const char* why);

}  // namespace gravbox
