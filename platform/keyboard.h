#pragma once
// The keyboard buffer: the host puts keys in as they arrive, the main loop takes
// them out one per pass with pollKey, oldest first, never waiting.

#include <cstdint>
#include <string_view>

namespace gravbox {

// A key as pollKey gives it: "" when nothing is pending, one character, or for
// a key without a character two: code 0, then the key's PC scan code.
struct Key {
  char text[2] = {0, 0};
  std::uint8_t length = 0;

  bool empty() const { return length == 0; }
  std::string_view view() const { return {text, length}; }

  static constexpr Key character(unsigned char c) { return Key{{static_cast<char>(c), 0}, 1}; }
  static constexpr Key extended(unsigned char scanCode) { return Key{{0, static_cast<char>(scanCode)}, 2}; }
};

// Scan codes (set 1) of the keys that have no character.
namespace scanCode {
inline constexpr unsigned char up = 72, down = 80, left = 75, right = 77;
inline constexpr unsigned char home = 71, end = 79, pageUp = 73, pageDown = 81;
inline constexpr unsigned char insert = 82, del = 83;
inline constexpr unsigned char f1 = 59;  // F1..F10 are 59..68
inline constexpr unsigned char f11 = 133, f12 = 134;
}  // namespace scanCode

// The keys that bring a control character instead of a letter.
namespace controlCode {
inline constexpr unsigned char backspace = 8, tab = 9, enter = 13, escape = 27;
}  // namespace controlCode

// More keys than anyone can type between two passes of the loop.
inline constexpr int keyBufferCapacity = 256;

// The keys typed and not yet taken, oldest first, in a ring.
struct KeyBuffer {
  Key keys[keyBufferCapacity];
  int oldest = 0;  // where the oldest waiting key stands
  int count = 0;   // how many keys wait
};

// Puts a key at the end of the buffer. When the buffer is full the new key is
// dropped and false returned; the keys already waiting are left as they are.
bool pushKey(Key key);

// Runs the host's service, then removes and returns the oldest key, or "".
Key pollKey();

int keysWaiting();
void clearKeyboard();

}  // namespace gravbox
