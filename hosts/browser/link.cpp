#include "hosts/browser/link.h"

#include <algorithm>

#include "platform/quoted.h"

namespace gravbox {

std::vector<std::string_view> splitEvents(std::string_view keys) {
  std::vector<std::string_view> events;
  std::size_t start = 0;
  while (start <= keys.size()) {
    const std::size_t colon = keys.find(':', start);
    std::size_t end = keys.size();
    if (colon != std::string_view::npos) {
      const std::size_t keyStart = colon + 1;
      end = keyStart < keys.size() && keys[keyStart] == ',' ? keyStart + 1
                                                            : std::min(keys.find(',', keyStart), keys.size());
    }
    events.push_back(keys.substr(start, end - start));
    start = end + 1;  // past the comma, or past the end
  }
  return events;
}

bool LinkReader::fail(std::string line) {
  if (error_.empty()) error_ = std::move(line);
  return false;
}

bool LinkReader::addKeys(std::string_view value) {
  if (value.empty()) return true;
  for (const std::string_view text : splitEvents(value)) {
    ValueError error;
    if (!builder_.key(text, error)) return fail("keys: " + error.message);
  }
  return true;
}

bool LinkReader::add(std::string_view name, std::string_view value) {
  if (!error_.empty()) return false;
  ValueError error;
  if (name == "time") {
    if (!builder_.time(name, value, error)) return fail(error.message);
  } else if (name == "passes") {
    if (!builder_.passes(name, value, error)) return fail(error.message);
  } else if (name == "keys") {
    // Keys from two parameters would leave their order ambiguous.
    if (seenKeys_) return fail(givenTwice(name).message);
    seenKeys_ = true;
    return addKeys(value);
  } else {
    return fail("unknown parameter " + quotedValue(name));
  }
  return true;
}

bool LinkReader::finish() {
  if (!error_.empty()) return false;
  ValueError error;
  return builder_.finish(error) || fail("keys: " + error.message);
}

}  // namespace gravbox
