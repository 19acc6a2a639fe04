#pragma once
// A lost display (X server gone, Wayland compositor gone, session closed) ends
// the program at once with one line and status 1; nothing that could wait on
// the dead connection runs after it.

struct SDL_Window;

namespace gravbox {

// Arms the watch once SDL has opened the display called `name` and the window.
void watchDisplayConnection(const char* name, SDL_Window* window);

// Whether the connection has broken, where the display's library tells
// (Wayland); cheap enough for every look at the events.
bool displayConnectionLost();

// The line on stderr, then _exit(1).
[[noreturn]] void endOnLostDisplay();

}  // namespace gravbox
