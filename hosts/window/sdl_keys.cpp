#include "hosts/window/sdl_keys.h"

#include <SDL.h>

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

}  // namespace

void pushTextKeys(const char* utf8) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0; ++p) {
    if (*p < 0x80) {
      pushKey(Key::character(*p));
    } else if ((*p & 0xC0) != 0x80) {
      pushKey(Key::character(beyondAscii));  // the lead byte of a character; its continuation bytes are skipped
    }
  }
}

void pushKeyDown(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: pushKey(Key::character(controlCode::enter)); return;
    case SDLK_ESCAPE: pushKey(Key::character(controlCode::escape)); return;
    case SDLK_BACKSPACE: pushKey(Key::character(controlCode::backspace)); return;
    case SDLK_TAB: pushKey(Key::character(controlCode::tab)); return;
    default: break;
  }
  for (const ExtendedKey& k : extendedKeys)
    if (k.sdl == key.sym) {
      pushKey(Key::extended(k.scan));
      return;
    }
  if ((key.mod & KMOD_NUM) != 0) return;
  for (const ExtendedKey& k : keypadKeys)
    if (k.sdl == key.sym) {
      pushKey(Key::extended(k.scan));
      return;
    }
}

}  // namespace gravbox
