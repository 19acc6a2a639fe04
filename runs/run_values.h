#pragma once
// The values that describe a scripted run (a time of day, a pass count, keys
// by pass), read by one set of rules wherever they come from: the replay
// command's arguments, a run file or a link's parameters (runs/run_builder.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runs/scripted_key.h"

namespace gravbox {

// What is wrong with the values of a run, one kind for every reader, and the
// replay command's own besides, about what else it reads and writes.
enum class ValueProblem {
  none,
  unknownName,     // an option or a link's parameter that is none of them
  missingValue,    // a name without its value
  notANumber,
  notATimeOfDay,   // a time outside 0 <= t < 86400
  belowOne,        // a pass, a pass count or a frame interval below 1
  malformedEvent,  // not PASS:KEY, or a KEY that is neither a character nor a key name
  eventAfterLastPass,
  givenTwice,      // an option, a link's parameter or a run file's line given twice
  // The replay command's own.
  gifWithoutEvery,
  everyWithoutGif,
  sameFile,           // --png and --gif name one file
  emptyFileName,      // --png '', --gif '', --keys ''
  everyBeyondPasses,  // --every larger than the pass count: a GIF without a frame
  fromBeyondPasses,   // --from after the last pass: a GIF without a frame
  delayTooLong,       // --delay beyond the 65535 hundredths a GIF frame can hold
  frameWithoutGif,    // --from or --delay without --gif
  keyFileMalformed,   // a --keys file that is not a run file
  keyFileUnreadable,  // a --keys file that cannot be read: no usage error, a failure
};

// The message of a ValueError as a reader in another language needs it: which
// of the messages it is (a name that stays: "notANumber", "unknownKey", ...)
// and the values it names, in the message's order, quoted where it quotes them.
struct Wording {
  std::string_view kind;
  std::vector<std::string> values;
};

// What was wrong with a value: its kind and one line that names it.
struct ValueError {
  ValueProblem problem = ValueProblem::none;
  std::string message;
  Wording wording;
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

// The key that a PASS:KEY event names: one printable ASCII character (in its
// own case, since "G" and "g" differ), or a key name of platform/key_names.h
// in any case (up, F1, Esc, ...). Empty if neither.
std::optional<Key> keyNamed(std::string_view name);

// The other way: the name keyNamed reads as this key; "" for a key without one.
std::string_view nameOfKey(const Key& key);

}  // namespace gravbox
