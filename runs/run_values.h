#pragma once
// The values that describe a scripted run (a time of day, a pass count, keys
// by pass), read by one set of rules wherever they come from: the replay
// command's arguments or a link's parameters.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runs/scripted_key.h"

namespace gravbox {

enum class ValueProblem { none, notANumber, notATimeOfDay, belowOne, malformedEvent, eventAfterLastPass };

// What was wrong with a value: its kind and one line that names it.
struct ValueError {
  ValueProblem problem = ValueProblem::none;
  std::string message;
};

// A decimal number of seconds, rounded once to single precision: digits with an
// optional '-', fraction and exponent; no '+', spaces, hex, infinity or NaN.
// Beyond the largest float it is out of range; below the smallest it is 0.
// `name` starts the message ("--time", "time").
std::optional<float> secondsValue(std::string_view name, std::string_view text, ValueError& error);

// Seconds as above that are a time of day, 0 <= t < 86400 once rounded (-0 is 0).
std::optional<float> timeOfDayValue(std::string_view name, std::string_view text, ValueError& error);

// A whole number of at least 1, decimal digits only.
std::optional<std::int64_t> countValue(std::string_view name, std::string_view text, ValueError& error);

// PASS:KEY, with a pass of at least 1 and a key as keyNamed reads it.
std::optional<ScriptedKey> eventValue(std::string_view text, ValueError& error);

// No key after the last pass: no pass would take it, so it is a mistake in the
// script, not a key to drop. keys are sorted by pass.
bool keysWithinPasses(std::span<const ScriptedKey> keys, std::int64_t lastPass, ValueError& error);

// The key that a PASS:KEY event names: one printable ASCII character (in its
// own case, since "G" and "g" differ), or a key name of platform/key_names.h
// in any case (up, F1, Esc, ...). Empty if neither.
std::optional<Key> keyNamed(std::string_view name);

// The other way: the name keyNamed reads as this key; "" for a key without one.
std::string_view nameOfKey(const Key& key);

}  // namespace gravbox
