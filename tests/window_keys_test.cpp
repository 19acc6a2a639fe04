// The window host's key translation: SDL's key-down and text events in, the
// keys of pollKey out, as a PC keyboard gives them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "hosts/window/sdl_keys.h"
#include "platform/host.h"
#include "platform/keyboard.h"

namespace gravbox {
namespace {

// pollKey runs the host's service first; this one does nothing.
class QuietHost : public Host {
 public:
  void openScreen() override {}
  void service() override {}
  float secondsSinceMidnight() override { return 0.0F; }

 protected:
  // No key in the table may end the program or report a failure; if translation or polling does
  // either, the whole test binary stops here instead of carrying on.
  void endHere(int) override { std::abort(); }
  void failHere(const char*) override { std::abort(); }
};

// One key as typed: its key-down event, then the text SDL delivers for it, if any.
struct Typed {
  const char* name;
  // The place on the keyboard, given apart from the symbol because the two can disagree: the row
  // with the Q place and the symbol a under Alt expects 16, the same code whatever the layout
  // prints there.
  SDL_Scancode position;
  SDL_Keycode sym;
  Uint16 mod;
  const char* text;  // nullptr: no text event
  std::vector<std::string> keys;  // what pollKey gives, in order
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Typed; a failing
// case is then shown by its name instead of as raw bytes.
void PrintTo(const Typed& t, std::ostream* out) { *out << t.name; }

// Two characters, a zero and then the scan code. The braces list the characters one by one, so the
// leading zero is kept; building from a C string would stop at it and give an empty string.
std::string extended(unsigned char scan) { return std::string{'\0', static_cast<char>(scan)}; }
// One byte taken as unsigned, so 0x80, the key expected for a character beyond ASCII, can be
// passed as it is.
std::string character(unsigned char c) { return std::string(1, static_cast<char>(c)); }

// The first row must stay the plain letter g, since LeavesThePlainLetterAfterIt types it by index.
// Names must stay distinct once their punctuation and spaces have become underscores, because they
// turn into test names.
const Typed typedKeys[] = {
    {"letter", SDL_SCANCODE_G, SDLK_g, KMOD_NONE, "g", {"g"}},
    {"letter with Shift", SDL_SCANCODE_G, SDLK_g, KMOD_LSHIFT, "G", {"G"}},
    {"letter with Caps Lock", SDL_SCANCODE_G, SDLK_g, KMOD_CAPS, "G", {"G"}},
    {"letter with Num Lock", SDL_SCANCODE_X, SDLK_x, KMOD_NUM, "x", {"x"}},
    {"Alt and a letter: its scan code", SDL_SCANCODE_G, SDLK_g, KMOD_LALT, "g", {extended(34)}},
    {"right Alt and a letter", SDL_SCANCODE_X, SDLK_x, KMOD_RALT, "x", {extended(45)}},
    {"Alt, Shift and a letter", SDL_SCANCODE_T, SDLK_t, KMOD_LALT | KMOD_LSHIFT, "T", {extended(20)}},
    {"Alt and a letter on another layout: the place counts", SDL_SCANCODE_Q, SDLK_a, KMOD_LALT, "a",
     {extended(16)}},
    {"Alt and a digit", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, "1", {extended(120)}},
    {"Alt and a key with no PC code", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, KMOD_LALT, "*", {}},
    {"Ctrl and a letter: its control character", SDL_SCANCODE_G, SDLK_g, KMOD_LCTRL, nullptr, {character(7)}},
    {"Ctrl, Shift and a letter", SDL_SCANCODE_A, SDLK_a, KMOD_RCTRL | KMOD_LSHIFT, nullptr, {character(1)}},
    {"Ctrl and z", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL, nullptr, {character(26)}},
    {"Ctrl and a digit types nothing", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, "1", {}},
    {"Super and a letter", SDL_SCANCODE_G, SDLK_g, KMOD_LGUI, "g", {}},
    {"Super and a cursor key", SDL_SCANCODE_UP, SDLK_UP, KMOD_RGUI, nullptr, {}},
    {"AltGr (Mode) types its character", SDL_SCANCODE_Q, SDLK_q, KMOD_MODE, "@", {"@"}},
    {"AltGr as Ctrl and right Alt types its character", SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL | KMOD_RALT, "@",
     {"@"}},
    {"AltGr with a character beyond ASCII", SDL_SCANCODE_E, SDLK_e, KMOD_MODE, "\xE2\x82\xAC", {character(0x80)}},
    {"AltGr and a key that types nothing", SDL_SCANCODE_G, SDLK_g, KMOD_MODE, nullptr, {}},
    {"cursor key", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, nullptr, {extended(72)}},
    {"cursor key with Shift", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LSHIFT, nullptr, {extended(75)}},
    {"function key", SDL_SCANCODE_F5, SDLK_F5, KMOD_NONE, nullptr, {extended(63)}},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, nullptr, {extended(134)}},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, nullptr, {character(13)}},
    {"keypad Enter is Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, nullptr, {character(13)}},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, nullptr, {character(27)}},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, nullptr, {character(8)}},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, nullptr, {character(9)}},
    {"keypad digit with Num Lock: the digit", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, "8", {"8"}},
    {"keypad digit without Num Lock: a cursor key", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, nullptr,
     {extended(72)}},
    {"keypad point without Num Lock: Delete", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NONE, nullptr,
     {extended(83)}},
    {"keypad sign, either way", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NONE, "-", {"-"}},
    {"a character beyond ASCII is one key", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, "\xC3\xA9",
     {character(0x80)}},
    {"a four-byte character is one key", SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE, "\xF0\x9F\x98\x80",
     {character(0x80)}},
    {"text of several characters", SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE, "g\xC3\xA9x",
     {"g", character(0x80), "x"}},
    {"a modifier alone", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, nullptr, {}},
};

class KeyTranslation : public ::testing::TestWithParam<Typed> {
 protected:
  void SetUp() override {
    // pollKey calls the current host's service, so a host has to be in place before anything is
    // polled. The keyboard queue outlives a single test, so it is emptied too, or leftover keys
    // would be counted in the next case.
    useHost(host_);
    clearKeyboard();
  }

  // Polls until an empty key comes back, which leaves the queue drained. Each key is copied into a
  // string of its own, as k is overwritten on the next turn.
  static std::vector<std::string> taken() {
    std::vector<std::string> keys;
    for (Key k = pollKey(); !k.empty(); k = pollKey()) keys.emplace_back(k.view());
    return keys;
  }

  static void type(KeyTranslator& keys, const Typed& t) {
    SDL_Keysym sym{};
    sym.scancode = t.position;
    sym.sym = t.sym;
    sym.mod = t.mod;
    // Key-down goes first and the text second, the order SDL delivers them in, so the translator
    // meets the text already knowing the key and its modifiers.
    keys.keyDown(sym);
    if (t.text != nullptr) keys.text(t.text);
  }

  QuietHost host_;
};

TEST_P(KeyTranslation, GivesThePcKeys) {
  KeyTranslator keys;
  type(keys, GetParam());
  EXPECT_EQ(taken(), GetParam().keys);
}

// After any of them a plain letter is a letter again: no modifier outlives its key.
TEST_P(KeyTranslation, LeavesThePlainLetterAfterIt) {
  KeyTranslator keys;
  type(keys, GetParam());
  // Drops what the first key gave, so that the comparison below sees the plain letter alone.
  taken();
  // The same translator is used again on purpose: a fresh one could not show state left over from
  // the first key.
  type(keys, typedKeys[0]);
  EXPECT_EQ(taken(), std::vector<std::string>{"g"});
}

// Test names may hold only letters, digits and underscores, so "Ctrl and z" becomes Ctrl_and_z.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTranslation, ::testing::ValuesIn(typedKeys), [](const auto& info) {
  std::string name;
  for (const char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

}  // namespace
}  // namespace gravbox
