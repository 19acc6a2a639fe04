/*
 * Turns the text of a run's values (seconds, a time of day, a pass count, a PASS:KEY event) into
 * numbers and keys, and keys back into names. The four readers that take an error return an empty
 * optional on refusal and fill the error with its kind, an English line and the same message as
 * wording. The time of day builds on the seconds reader; the event reader splits at the colon and
 * hands the halves to wholeNumber and keyNamed. A successful read leaves the error untouched, so
 * start each with a fresh one.
 */
#include "runs/run_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/key_names.h"
#include "platform/quoted.h"

namespace gravbox {

namespace {

constexpr float secondsPerDay = 86400.0F;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The valid key names, for the message that rejects an unknown one.
std::string keyNameList() {
  std::string list;
  for (const KeyName& k : keyNames) list.append(list.empty() ? "" : ", ").append(k.name);
  return list;
}

// Folds only A to Z, whatever the locale. Given both ends, std::equal compares lengths too, so
// "F1" does not match "F10".
bool sameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// from_chars takes a minus but no plus or leading space, and reports a value beyond 64 bits in ec.
// The end check refuses leftovers: "12x" stops at the x.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// The finite decimal forms that std::from_chars reads as a whole float:
// -?(D+(.D*)?|.D+)([eE][+-]?D+)? .
bool isDecimal(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') ++i;
  // Digits on both sides of the point count together, so "5." and ".5" pass while "." and "-"
  // fail.
  std::size_t digits = 0;
  for (; i < t.size() && isDigit(t[i]); ++i) ++digits;
  if (i < t.size() && t[i] == '.')
    for (++i; i < t.size() && isDigit(t[i]); ++i) ++digits;
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // An exponent needs a digit of its own: "1e" and "1e+" are refused.
    const std::size_t exponentStart = i;
    while (i < t.size() && isDigit(t[i])) ++i;
    if (i == exponentStart) return false;
  }
  return i == t.size();
}

}  // namespace

std::optional<float> secondsValue(std::string_view name, std::string_view text, ValueError& error) {
  // strtof alone would also take leading spaces, a plus, hex, "inf" and "nan". With those kept out
  // here, an infinity below can only mean overflow, as for "1e39".
  if (!isDecimal(text)) {
    // The wording's kind is a string_view and owns nothing, so give it a literal; the values are
    // strings of their own.
    error = {ValueProblem::notANumber, std::string(name) + ": " + quotedValue(text) + " is not a number",
             {"notANumber", {std::string(name), quotedValue(text)}}};
    return std::nullopt;
  }
  // strtof rounds the decimal once, as std::from_chars does; the web build's
  // library has no float from_chars. Only overflow is out of range: a value
  // too small for a float reads as the zero it rounds to, as any other rounds.
  const std::string copy(text);
  // strtof reads up to a terminating NUL, which a string_view need not have; hence the copy.
  const float seconds = std::strtof(copy.c_str(), nullptr);
  if (std::isinf(seconds)) {
    error = {ValueProblem::notANumber, std::string(name) + ": " + quotedValue(text) + " is out of range",
             {"outOfRange", {std::string(name), quotedValue(text)}}};
    return std::nullopt;
  }
  return seconds;
}

std::optional<float> timeOfDayValue(std::string_view name, std::string_view text, ValueError& error) {
  const auto seconds = secondsValue(name, text, error);
  if (!seconds) return std::nullopt;
  // Checked after the rounding to single precision: 86399.999 is 86400 then.
  if (!(*seconds >= 0.0F && *seconds < secondsPerDay)) {
    error = {ValueProblem::notATimeOfDay,
             std::string(name) + ": " + quotedValue(text) + " is not a time of day (0 <= SECONDS < 86400)",
             {"notATimeOfDay", {std::string(name), quotedValue(text)}}};
    return std::nullopt;
  }
  return *seconds + 0.0F;  // -0 and 0 are one time of day
}

std::optional<std::int64_t> countValue(std::string_view name, std::string_view text, ValueError& error) {
  const auto n = wholeNumber(text);
  if (!n) {
    error = {ValueProblem::notANumber, std::string(name) + ": " + quotedValue(text) + " is not a whole number",
             {"notAWholeNumber", {std::string(name), quotedValue(text)}}};
  } else if (*n < 1) {
    error = {ValueProblem::belowOne, std::string(name) + ": " + quotedValue(text) + " is below 1",
             {"belowOne", {std::string(name), quotedValue(text)}}};
  }
  // The error decides the result, so it must come in with problem none; otherwise even a good
  // count comes back empty.
  return error.problem == ValueProblem::none ? n : std::nullopt;
}

std::optional<ScriptedKey> eventValue(std::string_view text, ValueError& error) {
  // Splits at the first colon, so the key may itself be one: "5::" is pass 5 and the key ':'.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    error = {ValueProblem::malformedEvent, "event " + quotedValue(text) + " is not PASS:KEY",
             {"notPassKey", {quotedValue(text)}}};
    return std::nullopt;
  }
  const auto pass = wholeNumber(text.substr(0, colon));
  if (!pass) {
    error = {ValueProblem::malformedEvent, "event " + quotedValue(text) + ": the pass is not a whole number",
             {"passNotAWholeNumber", {quotedValue(text)}}};
    return std::nullopt;
  }
  // A minus gets through wholeNumber, so "-3:g" is refused here as below 1, not as malformed.
  if (*pass < 1) {
    error = {ValueProblem::belowOne, "event " + quotedValue(text) + ": the pass is below 1",
             {"passBelowOne", {quotedValue(text)}}};
    return std::nullopt;
  }
  const std::string_view name = text.substr(colon + 1);
  const auto key = keyNamed(name);
  if (!key) {
    // The key is in the event already: quoted once, the line stays short.
    const std::string event = quotedValue(text), names = keyNameList();
    const std::string keys = "; a key is a printable character or one of " + names;
    if (name.empty()) {
      error = {ValueProblem::malformedEvent, "event " + event + ": no key after the colon" + keys,
               {"noKeyAfterColon", {event, names}}};
    } else {
      error = {ValueProblem::malformedEvent, "event " + event + ": unknown key after the colon" + keys,
               {"unknownKeyAfterColon", {event, names}}};
    }
    return std::nullopt;
  }
  return ScriptedKey{*pass, *key};
}

std::optional<Key> keyNamed(std::string_view name) {
  // Single characters are settled before the table and keep their case. Bytes from 128 up fail the
  // range test whether char is signed or not.
  if (name.size() == 1 && name[0] >= 32 && name[0] < 127) return Key::character(static_cast<unsigned char>(name[0]));
  for (const KeyName& k : keyNames)
    if (sameLetters(k.name, name)) return k.key;
  return std::nullopt;
}

// A printable character is its own name, returned as a view of the key, so keep the key while
// using it. Otherwise the first table entry with the same text gives the name.
std::string_view nameOfKey(const Key& key) {
  if (key.length == 1 && key.text[0] >= 32 && key.text[0] < 127) return key.view();
  for (const KeyName& k : keyNames)
    if (k.key.view() == key.view()) return k.name;
  return {};
}

}  // namespace gravbox
