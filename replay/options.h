#pragma once
// The command line of gravbox-replay: what to run and what to write.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "hosts/script/run_values.h"

namespace gravbox::replay {

inline constexpr const char usageLine[] =
    "usage: gravbox-replay [--time SECONDS] [--passes N] [--bodies] [--png FILE] "
    "[--gif FILE --every K] [PASS:KEY ...]";

struct Options {
  float timeOfDay = 43200.0F;         // seconds since midnight, 0 <= t < 86400
  long passes = 1000;                 // passes of the main loop to run, at least 1
  bool bodies = false;                // print bodies 0..14 after the run
  std::optional<std::string> png;     // the final screen
  std::optional<std::string> gif;     // the screen after every `every`-th pass
  long every = 0;                     // with gif, at least 1
  std::vector<ScriptedKey> events;    // sorted by pass, none after the last; one pass keeps the order given
};

enum class OptionError {
  none,
  unknownOption,
  missingValue,
  notANumber,
  notATimeOfDay,    // --time outside 0 <= t < 86400
  belowOne,         // a pass, a pass count or a frame interval below 1
  malformedEvent,   // not PASS:KEY, or a KEY that is neither a character nor a key name
  eventAfterLastPass,
  repeatedOption,
  gifWithoutEvery,
  everyWithoutGif,
  sameFile,         // --png and --gif name one file
};

struct ParsedOptions {
  Options options;
  OptionError error = OptionError::none;
  std::string message;  // one line saying what is wrong, when error is not none
};

// args are the arguments after the program's name.
ParsedOptions parseOptions(std::span<const char* const> args);

// keyNamed, the key names of PASS:KEY, comes from hosts/script/run_values.h.

}  // namespace gravbox::replay
