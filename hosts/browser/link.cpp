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
    const auto event = eventValue(text, error);
    if (!event) return fail("keys: " + error.message);
    link_.keys.push_back(*event);
  }
  return true;
}

bool LinkReader::add(std::string_view name, std::string_view value) {
  if (!error_.empty()) return false;
  // Each parameter once: a second value would leave the run ambiguous.
  bool* seen = name == "time" ? &seenTime_ : name == "passes" ? &seenPasses_ : name == "keys" ? &seenKeys_ : nullptr;
  if (seen == nullptr) return fail("unknown parameter " + quoted(name));
  if (*seen) return fail(std::string(name) + " given twice");
  *seen = true;

  ValueError error;
  if (name == "time") {
    link_.timeOfDay = timeOfDayValue(name, value, error);
  } else if (name == "passes") {
    link_.passLimit = countValue(name, value, error).value_or(-1);
  } else {
    return addKeys(value);
  }
  return error.problem == ValueProblem::none || fail(error.message);
}

bool LinkReader::finish() {
  if (!error_.empty()) return false;
  std::stable_sort(link_.keys.begin(), link_.keys.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.pass < b.pass; });
  ValueError error;
  if (link_.passLimit >= 0 && !keysWithinPasses(link_.keys, link_.passLimit, error)) {
    return fail("keys: " + error.message);
  }
  return true;
}

}  // namespace gravbox
