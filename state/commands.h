#pragma once
// The commands, one row each, in the order of their numbers: command n is the
// key in row n, counted from 1, and n is also the panel row of its button.
// Dispatch, the panel, the tests, the page's key legend and the documents'
// key tables all read or are checked against this one table, so a command is
// added here first.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace gravbox {

struct Command {
  char key;
  std::string_view label;    // the button's word; for s and p, which have none, the arrangement's name
  std::string_view meaning;  // what the key does, in the words of the key tables
  bool hasButton;            // a picture button stands in the panel row of the command's number
};

inline constexpr Command commands[] = {
    {'g', "GAUGES", "heading gauges on or off", true},
    {'t', "TRAILS", "trails on or off", true},
    {'c', "COLORS", "body colours on or off", true},
    {'f', "FRICTION", "friction on or off", true},
    {'e', "ERASE", "erase the world", true},
    {'s', "SCATTER", "scatter: a random arrangement of the bodies", false},
    {'p', "ORBITS", "orbits: the start-up arrangement", false},
    {'h', "HALT", "halt or resume", true},
    {'x', "EXIT", "exit", true},
};

inline constexpr int commandCount = static_cast<int>(std::size(commands));

// The number of the command of `key`, counted from 1, for code that names a
// command by its key: a key of no command does not compile.
consteval int commandNumber(char key) {
  for (int n = 1; n <= commandCount; ++n)
    if (commands[n - 1].key == key) return n;
  throw "no command has this key";
}

// The keys in command order, as one string for the dispatch's search.
inline constexpr auto commandKeyLetters = [] {
  std::array<char, std::size(commands)> keys{};
  for (std::size_t n = 0; n < keys.size(); ++n) keys[n] = commands[n].key;
  return keys;
}();

// The panel rows of the buttons, top to bottom: the numbers of the commands that have one.
inline constexpr auto buttonRows = [] {
  constexpr std::size_t buttons = [] {
    std::size_t count = 0;
    for (const Command& c : commands) count += c.hasButton ? 1U : 0U;
    return count;
  }();
  std::array<int, buttons> rows{};
  std::size_t next = 0;
  for (int n = 1; n <= commandCount; ++n)
    if (commands[n - 1].hasButton) rows[next++] = n;
  return rows;
}();

// The table as text, one command a line, "KEY\tLABEL\tMEANING\tBUTTON\n" with
// BUTTON 0 or 1, cut short where `out` ends; returns the characters written.
// The page builds its key legend from it, and the documents' checks read it.
inline std::size_t writeCommandTable(std::span<char> out) {
  std::size_t length = 0;
  const auto put = [&](std::string_view part) {
    for (const char c : part)
      if (length < out.size()) out[length++] = c;
  };
  for (const Command& c : commands) {
    put(std::string_view(&c.key, 1));
    put("\t");
    put(c.label);
    put("\t");
    put(c.meaning);
    put(c.hasButton ? "\t1\n" : "\t0\n");
  }
  return length;
}

}  // namespace gravbox
