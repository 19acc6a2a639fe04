#include "hosts/window/sdl_keys.h"

#include <SDL.h>

#include <cstddef>

#include "platform/keyboard.h"

namespace gravbox {

namespace {

// The one byte that stands for any character beyond ASCII.
constexpr unsigned char beyondAscii = 0x80;

struct ExtendedKey {
  SDL_Keycode sdl;
  unsigned char scan;
};

constexpr ExtendedKey extendedKeys[] = {
    {SDLK_UP, scanCode::up},         {SDLK_DOWN, scanCode::down},       {SDLK_LEFT, scanCode::left},
    {SDLK_RIGHT, scanCode::right},   {SDLK_HOME, scanCode::home},       {SDLK_END, scanCode::end},
    {SDLK_PAGEUP, scanCode::pageUp}, {SDLK_PAGEDOWN, scanCode::pageDown}, {SDLK_INSERT, scanCode::insert},
    {SDLK_DELETE, scanCode::del},    {SDLK_F1, scanCode::f1 + 0},       {SDLK_F2, scanCode::f1 + 1},
    {SDLK_F3, scanCode::f1 + 2},     {SDLK_F4, scanCode::f1 + 3},       {SDLK_F5, scanCode::f1 + 4},
    {SDLK_F6, scanCode::f1 + 5},     {SDLK_F7, scanCode::f1 + 6},       {SDLK_F8, scanCode::f1 + 7},
    {SDLK_F9, scanCode::f1 + 8},     {SDLK_F10, scanCode::f1 + 9},      {SDLK_F11, scanCode::f11},
    {SDLK_F12, scanCode::f12},
};

// The keypad's cursor keys while Num Lock is off (with it on they bring digits as text).
constexpr ExtendedKey keypadKeys[] = {
    {SDLK_KP_8, scanCode::up},       {SDLK_KP_2, scanCode::down},     {SDLK_KP_4, scanCode::left},
    {SDLK_KP_6, scanCode::right},    {SDLK_KP_7, scanCode::home},     {SDLK_KP_1, scanCode::end},
    {SDLK_KP_9, scanCode::pageUp},   {SDLK_KP_3, scanCode::pageDown}, {SDLK_KP_0, scanCode::insert},
    {SDLK_KP_PERIOD, scanCode::del},
};

struct AltKey {
  SDL_Scancode position;
  unsigned char scan;
};

// What Alt and a key of the main block give on a PC: code 0, then the scan
// code of the key's place (set 1); Alt and a digit 120 onwards.
constexpr AltKey altKeys[] = {
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26}, {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40}, {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_BACKSLASH, 43}, {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47}, {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51}, {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_1, 120}, {SDL_SCANCODE_2, 121}, {SDL_SCANCODE_3, 122}, {SDL_SCANCODE_4, 123},
    {SDL_SCANCODE_5, 124}, {SDL_SCANCODE_6, 125}, {SDL_SCANCODE_7, 126}, {SDL_SCANCODE_8, 127},
    {SDL_SCANCODE_9, 128}, {SDL_SCANCODE_0, 129}, {SDL_SCANCODE_MINUS, 130}, {SDL_SCANCODE_EQUALS, 131},
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_SPACE, 57},
};

template <std::size_t n>
bool pushExtended(const ExtendedKey (&table)[n], SDL_Keycode sym) {
  for (const ExtendedKey& k : table)
    if (k.sdl == sym) {
      pushKey(Key::extended(k.scan));
      return true;
    }
  return false;
}

// The control character of Ctrl and this key, or 0 for none: a letter 1 to 26, [ \ ] 27 to 29.
unsigned char controlCharacter(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<unsigned char>(sym - SDLK_a + 1);
  if (sym == SDLK_LEFTBRACKET) return 27;
  if (sym == SDLK_BACKSLASH) return 28;
  if (sym == SDLK_RIGHTBRACKET) return 29;
  return 0;
}

}  // namespace

void KeyTranslator::keyDown(const SDL_Keysym& key) {
  const Uint16 mod = key.mod;
  // AltGr is Mode on X11 and Ctrl with right Alt elsewhere: it types characters, which come as text.
  const bool altGr = (mod & KMOD_MODE) != 0 || ((mod & KMOD_CTRL) != 0 && (mod & KMOD_RALT) != 0);
  textTaken_ = false;
  if ((mod & KMOD_GUI) != 0) {
    textTaken_ = true;  // Super (or Meta) belongs to the desktop: no key at all
    return;
  }
  if (pushExtended(extendedKeys, key.sym)) return;
  if (altGr) return;
  if ((mod & KMOD_ALT) != 0) {
    textTaken_ = true;
    for (const AltKey& k : altKeys)
      if (k.position == key.scancode) {
        pushKey(Key::extended(k.scan));
        return;
      }
    return;
  }
  if ((mod & KMOD_CTRL) != 0) {
    textTaken_ = true;  // Ctrl and a digit or sign types nothing on a PC
    if (const unsigned char c = controlCharacter(key.sym); c != 0) {
      pushKey(Key::character(c));
      return;
    }
  }
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: pushKey(Key::character(controlCode::enter)); return;
    case SDLK_ESCAPE: pushKey(Key::character(controlCode::escape)); return;
    case SDLK_BACKSPACE: pushKey(Key::character(controlCode::backspace)); return;
    case SDLK_TAB: pushKey(Key::character(controlCode::tab)); return;
    default: break;
  }
  if ((mod & KMOD_NUM) != 0) return;
  pushExtended(keypadKeys, key.sym);
}

void KeyTranslator::text(const char* utf8) {
  if (textTaken_) return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0; ++p) {
    if (*p < 0x80) {
      pushKey(Key::character(*p));
    } else if ((*p & 0xC0) != 0x80) {
      pushKey(Key::character(beyondAscii));  // the lead byte of a character; its continuation bytes are skipped
    }
  }
}

}  // namespace gravbox
