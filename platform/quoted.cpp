#include "platform/quoted.h"

namespace gravbox {

namespace {

// The length of the UTF-8 sequence that starts `rest`, and its code point;
// 0 when the first byte starts none (a stray continuation byte, an overlong
// form, a surrogate, beyond U+10FFFF, or cut short).
std::size_t utf8Sequence(std::string_view rest, char32_t& point) {
  const auto byte = [&rest](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  const unsigned first = byte(0);
  std::size_t length = 0;
  char32_t least = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, least = 0x80, point = first & 0x1FU;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, least = 0x800, point = first & 0x0FU;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, least = 0x10000, point = first & 0x07U;
  } else {
    return 0;
  }
  if (rest.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80U) return 0;
    point = (point << 6U) | (byte(i) & 0x3FU);
  }
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  return point < least || surrogate || point > 0x10FFFF ? 0 : length;
}

// The characters beyond ASCII that a terminal or an editor would not show as
// themselves: C1 controls, direction marks and overrides, invisible ones.
bool shownAsItself(char32_t c) {
  if (c <= 0x9F) return false;
  if (c == 0x061C || c == 0xFEFF) return false;
  if (c >= 0x200B && c <= 0x200F) return false;
  if (c >= 0x2028 && c <= 0x202E) return false;
  if (c >= 0x2066 && c <= 0x2069) return false;
  return true;
}

// Where a cut at `longest` bytes falls: not inside a character.
std::size_t cutAt(std::string_view value, std::size_t longest) {
  std::size_t end = longest;
  for (std::size_t back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0U) == 0x80U; ++back)
    --end;
  char32_t point = 0;
  return utf8Sequence(value.substr(end), point) > longest - end ? end : longest;
}

}  // namespace

std::string quotedValue(std::string_view value, Quoting how) {
  const bool cut = value.size() > how.longest;
  const std::string_view shown = cut ? value.substr(0, cutAt(value, how.longest)) : value;
  std::string out;
  out.reserve(shown.size() + 32);
  if (how.inQuotes) out += '\'';
  for (std::size_t i = 0; i < shown.size();) {
    const char c = shown[i];
    if (c >= 32 && c < 127) {
      out += c;
      ++i;
      continue;
    }
    char32_t point = 0;
    const std::size_t length = utf8Sequence(shown.substr(i), point);
    if (length != 0 && shownAsItself(point)) {
      out.append(shown.substr(i, length));
    } else {
      out += '?';
    }
    i += length != 0 ? length : 1;
  }
  if (cut) out += "...";
  if (how.inQuotes) out += '\'';
  if (cut) out.append(" (").append(byteCount(value.size())).append(")");
  return out;
}

std::string byteCount(std::uint64_t bytes) {
  const std::string digits = std::to_string(bytes);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace gravbox
