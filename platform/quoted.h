#pragma once
// A user's value (an argument, a file name, a variable of the environment) as
// a message repeats it: on one line, every byte that is not printable ASCII as
// '?', so that a stray escape or newline in it cannot act on the terminal or
// split the report. Every message of every host shows a value this one way.

#include <cstddef>
#include <string>
#include <string_view>

namespace gravbox {

struct Quoting {
  // Between single quotes; without them where the message sets the value off
  // itself ("cannot write NAME: why").
  bool inQuotes = true;
  // The most bytes of the value shown: a longer one is cut there, and "..."
  // follows. All of it unless a message asks for less.
  std::size_t longest = std::string_view::npos;
};

std::string quotedValue(std::string_view value, Quoting how = {});

}  // namespace gravbox
