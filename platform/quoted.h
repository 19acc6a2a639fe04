#pragma once
// A user's value (an argument, a file name, a variable of the environment, an
// item of a file) as a message repeats it: on one line, cut to a readable
// length, with nothing in it that a terminal would act on. Every message of
// every host shows a value this one way.
//
// Printable characters pass, UTF-8 ones included, so that a name in any
// language reads as it was written. Each byte that is not UTF-8, and each
// character that is not shown as itself (the C0 and C1 controls, DEL, the
// marks that turn the direction of the text or stay invisible, the line and
// paragraph separators), is one '?'.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gravbox {

// The most bytes of a value that a message shows: some 66 leave room on a
// terminal's line for the rest of the message.
inline constexpr std::size_t readableLength = 66;

struct Quoting {
  // Between single quotes; without them where the message sets the value off
  // itself ("cannot write NAME: why").
  bool inQuotes = true;
  // The most bytes of the value shown. A longer one is cut there, at the start
  // of a character, "..." follows, and its size: "'1:gggg...' (52,428,802 bytes)".
  std::size_t longest = readableLength;
};

std::string quotedValue(std::string_view value, Quoting how = {});

// "1 byte", "52,428,802 bytes": a size as messages say it.
std::string byteCount(std::uint64_t bytes);

}  // namespace gravbox
