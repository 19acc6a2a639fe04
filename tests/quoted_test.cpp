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
  const struct {
    std::string value;
    Quoting how;
    std::string shown;
  } cases[] = {
      {"run.txt", {}, "'run.txt'"},
      {"", {}, "''"},
      {"it's", {}, "'it's'"},
      {" ~", {}, "' ~'"},
      // Control bytes, DEL and a NUL inside.
      {"\x1b[2J:97\n"s, {}, "'?[2J:97?'"},
      {"a\0b\x7f\t\r"s, {}, "'a?b??\?'"},
      {"out\x1b.png", {.inQuotes = false}, "out?.png"},
      {"", {.inQuotes = false}, ""},
      // UTF-8 reads as written, in two, three and four bytes.
      {"caf\xc3\xa9", {}, "'caf\xc3\xa9'"},
      {"\xd0\xb8\xd0\xbc\xd1\x8f \xe5\x90\x8d \xf0\x9f\x8e\xb2", {},
       "'\xd0\xb8\xd0\xbc\xd1\x8f \xe5\x90\x8d \xf0\x9f\x8e\xb2'"},
      // A C1 control (U+0085, U+009B: a terminal's CSI), the direction marks and
      // overrides, invisible ones and the line separator: one '?' a character.
      {"a\xc2\x85" "b\xc2\x9b" "c", {}, "'a?b?c'"},
      {"x\xe2\x80\xaeyz\xe2\x80\x8f\xe2\x81\xa6\xd8\x9c", {}, "'x?yz??\?'"},
      {"\xe2\x80\x8b\xef\xbb\xbf\xe2\x80\xa8", {}, "'??\?'"},
      {"\xc2\xa0\xc2\xa9", {}, "'\xc2\xa0\xc2\xa9'"},  // the first ones past C1 are shown
      // Not UTF-8: one '?' a byte. A stray continuation, a cut sequence, an
      // overlong '/', a surrogate, beyond U+10FFFF, bytes never used.
      {"\x80z", {}, "'?z'"},
      {"caf\xc3", {}, "'caf?'"},
      {"\xe5\x90z", {}, "'?\?z'"},
      {"\xc0\xaf", {}, "'?\?'"},
      {"\xe0\x80\xaf", {}, "'??\?'"},
      {"\xed\xa0\x80", {}, "'??\?'"},
      {"\xf4\x90\x80\x80", {}, "'??\?\?'"},
      {"\xfe\xff", {}, "'?\?'"},
  };
  for (const auto& c : cases) EXPECT_EQ(quotedValue(c.value, c.how), c.shown) << c.value;
}

TEST(QuotedValue, ALongValueIsCutWithItsSize) {
  const std::string limit(readableLength, 'a');
  const std::string euro = "\xe2\x82\xac";
  const struct {
    std::string value;
    Quoting how;
    std::string shown;
  } cases[] = {
      // Exactly the limit is whole; a byte more is cut after the limit's bytes.
      {limit, {}, "'" + limit + "'"},
      {limit + "b", {}, "'" + limit + "...' (67 bytes)"},
      {"\n\n\nabc", {.longest = 3}, "'??\?...' (6 bytes)"},
      {"abc", {.longest = 0}, "'...' (3 bytes)"},
      {"", {.longest = 0}, "''"},
      {"abcd", {.inQuotes = false, .longest = 2}, "ab... (4 bytes)"},
      {"ab", {.longest = std::string_view::npos}, "'ab'"},
      // Never inside a character: a character that does not fit goes whole.
      {"a" + euro + euro, {.longest = 3}, "'a...' (7 bytes)"},
      {"a" + euro + euro, {.longest = 4}, "'a" + euro + "...' (7 bytes)"},
      {"a" + euro + euro, {.longest = 6}, "'a" + euro + "...' (7 bytes)"},
      // ...but bytes that are no character are cut where the limit falls.
      {"a\x80\x80\x80\x80", {.longest = 3}, "'a??...' (5 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(quotedValue(c.value, c.how), c.shown) << c.value;
  // An item of a file can be 50 MB: the message still fits on a line.
  const std::string big = "1:" + std::string(50 << 20, 'g');
  EXPECT_EQ(quotedValue(big), "'1:" + std::string(readableLength - 2, 'g') + "...' (52,428,802 bytes)");
}

TEST(QuotedValue, SizesAreSaidWithTheirThousandsApart) {
  const struct {
    std::uint64_t bytes;
    const char* said;
  } cases[] = {{0, "0 bytes"},         {1, "1 byte"},          {999, "999 bytes"},
               {1000, "1,000 bytes"},  {123456, "123,456 bytes"}, {2147483648, "2,147,483,648 bytes"}};
  for (const auto& c : cases) EXPECT_EQ(byteCount(c.bytes), c.said);
}

}  // namespace
}  // namespace gravbox
