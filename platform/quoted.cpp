#include "platform/quoted.h"

namespace gravbox {

std::string quotedValue(std::string_view value, Quoting how) {
  const bool cut = value.size() > how.longest;
  const std::string_view shown = cut ? value.substr(0, how.longest) : value;
  std::string out;
  out.reserve(shown.size() + 5);
  if (how.inQuotes) out += '\'';
  for (const char c : shown) out += (c >= 32 && c < 127) ? c : '?';
  if (cut) out += "...";
  if (how.inQuotes) out += '\'';
  return out;
}

}  // namespace gravbox
