/*
 * Writes a run as the query of a link and reads such a query's parameters back into a run. For
 * writing, formatLink form-encodes each value the run has and joins them with ampersands. For
 * reading, add takes one decoded parameter at a time and hands it by name to the run builder,
 * cutting a keys value into events first, and finish makes the checks that need all of them. The
 * first refusal stays in error_, which add and finish test before anything else, so nothing after
 * it reaches the builder.
 */
#include "hosts/browser/link.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/quoted.h"

namespace gravbox {

namespace {

// A number as JavaScript's String writes it: the shortest digits that read
// back as it, with an exponent only below 1e-6 or from 1e21 on.
std::string javaScriptNumber(double x) {
  if (x == 0) return "0";  // -0 too
  // The fewest digits that read back as x; printf rounds them correctly.
  char scientific[32];
  // Seventeen significant digits are enough for any finite double to read back exactly. The sign
  // is left out here and put back below.
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, std::abs(x));
    if (std::strtod(scientific, nullptr) == std::abs(x)) break;
  }
  const std::string_view written(scientific);  // "d.ddde+XX", or "de-XX" for one digit
  const std::size_t e = written.find('e');
  std::string digits(written.substr(0, e));
  if (digits.size() > 1) digits.erase(1, 1);  // the point
  const int k = static_cast<int>(digits.size());
  // The exponent plus one: 43200 is written 4.32e+04, so digits is "432", k is 3 and n is 5, and
  // two zeros are appended. 0.5 gives n = 0 and "0.5"; 1e-7 gives n = -6 and keeps its exponent.
  const int n = std::atoi(written.data() + e + 1) + 1;  // the point stands after n digits
  std::string text = x < 0 ? "-" : "";
  if (k <= n && n <= 21) return text + digits + std::string(static_cast<std::size_t>(n - k), '0');
  if (0 < n && n <= 21) return text + digits.substr(0, n) + "." + digits.substr(n);
  if (-6 < n && n <= 0) return text + "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  text += digits.substr(0, 1);
  if (k > 1) text += "." + digits.substr(1);
  return text + (n - 1 < 0 ? "e-" : "e+") + std::to_string(std::abs(n - 1));
}

// Form encoding: letters, digits and *-._ as they are, a space as '+', any
// other byte as %XX.
void appendFormEncoded(std::string& out, std::string_view value) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (const char c : value) {
    // Unsigned, since a negative char shifted right would index before the start of hex.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
        c == '*' || c == '-' || c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out.append({'%', hex[byte >> 4], hex[byte & 15]});
    }
  }
}

}  // namespace

std::string formatLink(const Run& run) {
  std::string query;
  const auto add = [&query](std::string_view name, std::string_view value) {
    if (!query.empty()) query += '&';
    query.append(name).append("=");
    appendFormEncoded(query, value);
  };
  if (run.timeOfDay) add("time", javaScriptNumber(*run.timeOfDay));
  std::string keys;
  for (const ScriptedKey& k : run.keys) {
    const std::string_view name = nameOfKey(k.key);
    // Skipped before the comma is added, so a key without a name leaves no empty event.
    if (name.empty()) continue;
    if (!keys.empty()) keys += ',';
    keys.append(std::to_string(k.pass)).append(":").append(name);
  }
  if (!keys.empty()) add("keys", keys);
  if (run.passLimit) add("passes", std::to_string(*run.passLimit));
  return query;
}

std::vector<std::string_view> splitEvents(std::string_view keys) {
  std::vector<std::string_view> events;
  std::size_t start = 0;
  // The bound is inclusive, so a trailing comma gives one last empty event, and so does an empty
  // value.
  while (start <= keys.size()) {
    const std::size_t colon = keys.find(':', start);
    std::size_t end = keys.size();
    if (colon != std::string_view::npos) {
      const std::size_t keyStart = colon + 1;
      // In "5:,,9:g" the key at index 2 is a comma, so the event ends at 3 and the next starts at
      // 4.
      end = keyStart < keys.size() && keys[keyStart] == ',' ? keyStart + 1
                                                            : std::min(keys.find(',', keyStart), keys.size());
    }
    events.push_back(keys.substr(start, end - start));
    start = end + 1;  // past the comma, or past the end
  }
  return events;
}

bool LinkReader::fail(std::string line, Wording wording, std::string_view within) {
  if (!error_.empty()) return false;
  error_ = std::move(line);
  wording_ = std::move(wording);
  // Only a view is kept, so what is passed must outlive the reader; the callers here pass a
  // literal.
  within_ = within;
  return false;
}

bool LinkReader::addKeys(std::string_view value) {
  // splitEvents would return one empty event here, not none.
  if (value.empty()) return true;
  for (const std::string_view text : splitEvents(value)) {
    ValueError error;
    if (!builder_.key(text, error)) return fail("keys: " + error.message, error.wording, "keys");
  }
  return true;
}

bool LinkReader::add(std::string_view name, std::string_view value) {
  if (!error_.empty()) return false;
  ValueError error;
  if (name == "time") {
    if (!builder_.time(name, value, error)) return fail(error.message, error.wording);
  } else if (name == "passes") {
    if (!builder_.passes(name, value, error)) return fail(error.message, error.wording);
  } else if (name == "keys") {
    // Keys from two parameters would leave their order ambiguous.
    if (seenKeys_) return fail(givenTwice(name).message, givenTwice(name).wording);
    // Set before the value is read, so even an empty keys parameter counts as the one allowed.
    seenKeys_ = true;
    return addKeys(value);
  } else {
    return fail("unknown parameter " + quotedValue(name), {"unknownParameter", {quotedValue(name)}});
  }
  return true;
}

bool LinkReader::finish() {
  if (!error_.empty()) return false;
  ValueError error;
  return builder_.finish(error) || fail("keys: " + error.message, error.wording, "keys");
}

}  // namespace gravbox
