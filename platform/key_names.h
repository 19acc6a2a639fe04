/*
 * A compile-time table that pairs typed names with Key values. Entries have two shapes: extended
 * keys carry code 0 and a scan code, length 2, while the last five carry a single character,
 * length 1.
 */
#pragma once
// The keys without a printable character, by the names people type for them
// (in replays and links): what pollKey gives for each.

#include <string_view>

#include "platform/keyboard.h"

namespace gravbox {

struct KeyName {
  // A view owns no text; the literals in the table last as long as the program.
  std::string_view name;
  Key key;
};

// F1 to F10 count up from scanCode::f1, so f10 is 59 + 9 = 68. The run stops there: f11 and f12
// need their own codes, 133 and 134.
inline constexpr KeyName keyNames[] = {
    {"up", Key::extended(scanCode::up)},         {"down", Key::extended(scanCode::down)},
    {"left", Key::extended(scanCode::left)},     {"right", Key::extended(scanCode::right)},
    {"home", Key::extended(scanCode::home)},     {"end", Key::extended(scanCode::end)},
    {"pgup", Key::extended(scanCode::pageUp)},   {"pgdn", Key::extended(scanCode::pageDown)},
    {"ins", Key::extended(scanCode::insert)},    {"del", Key::extended(scanCode::del)},
    {"f1", Key::extended(scanCode::f1 + 0)},     {"f2", Key::extended(scanCode::f1 + 1)},
    {"f3", Key::extended(scanCode::f1 + 2)},     {"f4", Key::extended(scanCode::f1 + 3)},
    {"f5", Key::extended(scanCode::f1 + 4)},     {"f6", Key::extended(scanCode::f1 + 5)},
    {"f7", Key::extended(scanCode::f1 + 6)},     {"f8", Key::extended(scanCode::f1 + 7)},
    {"f9", Key::extended(scanCode::f1 + 8)},     {"f10", Key::extended(scanCode::f1 + 9)},
    {"f11", Key::extended(scanCode::f11)},       {"f12", Key::extended(scanCode::f12)},
    {"esc", Key::character(controlCode::escape)}, {"enter", Key::character(controlCode::enter)},
    {"tab", Key::character(controlCode::tab)},    {"backspace", Key::character(controlCode::backspace)},
    {"space", Key::character(' ')},
};

}  // namespace gravbox
