#pragma once
// A lost display (X server gone, Wayland compositor gone, session closed) ends
// the program at once with one line and status 1; nothing that could wait on
// the dead connection runs after it.

struct SDL_Window;

namespace gravbox {

// Arms the watch on an X connection before SDL starts: its start-up and the
// window's creation talk to the server already, and a server that ends then
// gets the same line. Harmless when SDL ends up on another display.
void watchXConnection(const char* name);

// Arms the watch once SDL has opened the display called `name` and the window.
void watchDisplayConnection(const char* name, SDL_Window* window);

// Where the line goes: stderr, or the real one while stderr is silenced.
void reportLossOn(int fd);

// Whether the connection has broken, where the display's library tells
// (Wayland); cheap enough for every look at the events.
bool displayConnectionLost();

// The line on stderr, then _exit(1).
[[noreturn]] void endOnLostDisplay();

}  // namespace gravbox
