// How a message repeats a user's value: one rule for the window, the replay
// command and the page.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/quoted.h"

namespace gravbox {
namespace {

TEST(QuotedValue, AValueStaysOnOneLineWithNothingATerminalWouldActOn) {
  using namespace std::string_literals;
  const std::string sixtySix(66, 'a');
  const struct {
    std::string value;
    Quoting how;
    std::string shown;
  } cases[] = {
      {"run.txt", {}, "'run.txt'"},
      {"", {}, "''"},
      {"it's", {}, "'it's'"},
      // Control bytes, DEL, a NUL inside and each byte of a UTF-8 character.
      {"\x1b[2J:97\n"s, {}, "'?[2J:97?'"},
      {"a\0b\x7f\t\r"s, {}, "'a?b??\?'"},
      {"caf\xc3\xa9", {}, "'caf?\?'"},
      {" ~", {}, "' ~'"},
      {"out\x1b.png", {.inQuotes = false}, "out?.png"},
      {"", {.inQuotes = false}, ""},
      // Cut by the value's bytes, after those that fit; exactly the limit is whole.
      {sixtySix, {.longest = 66}, "'" + sixtySix + "'"},
      {sixtySix + "b", {.longest = 66}, "'" + sixtySix + "...'"},
      {"\n\n\nabc", {.longest = 3}, "'??\?...'"},
      {"abc", {.longest = 0}, "'...'"},
      {"", {.longest = 0}, "''"},
      {"abcd", {.inQuotes = false, .longest = 2}, "ab..."},
  };
  for (const auto& c : cases) EXPECT_EQ(quotedValue(c.value, c.how), c.shown) << c.value;
  // A value long enough to be an item of a file: whole unless a message asks for less.
  const std::string big(1 << 20, 'g');
  EXPECT_EQ(quotedValue(big), "'" + big + "'");
}

}  // namespace
}  // namespace gravbox
