#pragma once
// From SDL's keyboard events to the keys of pollKey, as a PC keyboard gives
// them: a character, or code 0 and a scan code for a key without one.

// Only the window host sees SDL itself.
struct SDL_Keysym;

namespace gravbox {

class KeyTranslator {
 public:
  // Keys that bring no text (Enter, Esc, the cursor block, function keys), and
  // the combinations that change what a letter gives: Alt and a key is code 0
  // and the key's scan code, Ctrl and a letter its control character, Super
  // or Meta and any key nothing.
  void keyDown(const SDL_Keysym& key);

  // One key per character of the text typed; a character beyond ASCII is one
  // key that matches no command.
  void text(const char* utf8);

 private:
  // The last key down made its key itself, so the text it types is no key again.
  bool textTaken_ = false;
};

}  // namespace gravbox
