#pragma once
// Text from the command line as it may appear in a message: on one line, and
// with no byte that a terminal would act on.

#include <string>
#include <string_view>

namespace gravbox::replay {

inline std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) out += (c >= 32 && c < 127) ? c : '?';
  return out;
}

}  // namespace gravbox::replay
