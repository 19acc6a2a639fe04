#pragma once
// From SDL's keyboard events to the keys of pollKey.

// Only the window host sees SDL itself.
struct SDL_Keysym;

namespace gravbox {

// One key per character of the text the system delivers; a character beyond
// ASCII is one key that matches no command.
void pushTextKeys(const char* utf8);

// Keys that bring no text: Enter, Esc, Backspace, Tab as their control codes,
// the cursor block and the function keys as code 0 and their scan code.
void pushKeyDown(const SDL_Keysym& key);

}  // namespace gravbox
