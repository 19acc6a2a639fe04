#include "replay/options.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "runs/run_file.h"
#include "runs/run_values.h"
#include "replay/printable.h"

namespace gravbox::replay {

namespace {

bool isOption(std::string_view arg) {
  // "-3:g" is an event with a pass below 1, not an option.
  return arg.starts_with('-') && !(arg.size() >= 2 && arg[1] >= '0' && arg[1] <= '9');
}

OptionError optionError(ValueProblem problem) {
  switch (problem) {
    case ValueProblem::notANumber: return OptionError::notANumber;
    case ValueProblem::notATimeOfDay: return OptionError::notATimeOfDay;
    case ValueProblem::belowOne: return OptionError::belowOne;
    case ValueProblem::malformedEvent: return OptionError::malformedEvent;
    case ValueProblem::eventAfterLastPass: return OptionError::eventAfterLastPass;
    case ValueProblem::none: break;
  }
  return OptionError::none;
}

bool byPass(const ScriptedKey& a, const ScriptedKey& b) { return a.pass < b.pass; }

class Parser {
 public:
  Parser(std::span<const char* const> args, const KeyFileReader& readKeys) : args_(args), readKeys_(readKeys) {}

  ParsedOptions run() {
    // Help wins over everything else on the line, mistakes included.
    for (const char* arg : args_) {
      const std::string_view a = arg;
      if (a == "--") break;
      if (a == "--help" || a == "-h") {
        result_.help = true;
        return std::move(result_);
      }
    }
    bool optionsEnded = false;
    for (next_ = 0; next_ < args_.size() && result_.error == OptionError::none;) {
      const std::string_view arg = args_[next_++];
      if (!optionsEnded && arg == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && isOption(arg)) {
        option(arg);
      } else {
        event(arg);
      }
    }
    if (result_.error == OptionError::none) finalChecks();
    if (result_.error != OptionError::none) result_.options = Options{};
    return std::move(result_);
  }

 private:
  void fail(OptionError error, std::string message) {
    if (result_.error != OptionError::none) return;
    result_.error = error;
    result_.message = std::move(message);
  }

  // Each option once: a second value would leave the run ambiguous.
  bool firstTime(std::string_view option, bool& seen) {
    if (seen) fail(OptionError::repeatedOption, std::string(option) + " given twice");
    seen = true;
    return result_.error == OptionError::none;
  }

  std::optional<std::string_view> value(std::string_view option, const char* what) {
    // A following option is a forgotten value, not a value.
    if (next_ == args_.size() || std::string_view(args_[next_]).starts_with("--")) {
      fail(OptionError::missingValue, std::string(option) + " needs " + what);
      return std::nullopt;
    }
    return std::string_view(args_[next_++]);
  }

  std::optional<std::string> fileName(std::string_view option) {
    const auto text = value(option, "a file name");
    if (!text) return std::nullopt;
    if (text->empty()) {
      fail(OptionError::emptyFileName, std::string(option) + " needs a file name, not ''");
      return std::nullopt;
    }
    return std::string(*text);
  }

  std::optional<long> count(std::string_view option) {
    const auto text = value(option, "a whole number");
    if (!text) return std::nullopt;
    ValueError error;
    const auto n = countValue(option, *text, error);
    if (!n) fail(optionError(error.problem), error.message);
    return n;
  }

  void option(std::string_view arg) {
    Options& o = result_.options;
    if (arg == "--time") {
      if (!firstTime(arg, seenTime_)) return;
      const auto text = value(arg, "a number of seconds");
      if (!text) return;
      ValueError error;
      if (const auto seconds = timeOfDayValue(arg, *text, error)) {
        o.timeOfDay = *seconds;
      } else {
        fail(optionError(error.problem), error.message);
      }
    } else if (arg == "--passes") {
      if (!firstTime(arg, seenPasses_)) return;
      if (const auto n = count(arg)) o.passes = *n;
    } else if (arg == "--every") {
      if (!firstTime(arg, seenEvery_)) return;
      if (const auto n = count(arg)) o.every = *n;
    } else if (arg == "--bodies") {
      firstTime(arg, o.bodies);
    } else if (arg == "--force") {
      firstTime(arg, o.force);
    } else if (arg == "--png" || arg == "--gif") {
      std::optional<std::string>& path = arg == "--png" ? o.png : o.gif;
      bool seen = path.has_value();
      if (!firstTime(arg, seen)) return;
      path = fileName(arg);
    } else if (arg == "--keys") {
      bool seen = keys_.has_value();
      if (!firstTime(arg, seen)) return;
      keys_ = fileName(arg);
    } else {
      fail(OptionError::unknownOption, "unknown option " + quoted(arg));
    }
  }

  void event(std::string_view arg) {
    ValueError error;
    if (const auto event = eventValue(arg, error)) {
      result_.options.events.push_back(*event);
    } else {
      fail(optionError(error.problem), error.message);
    }
  }

  // The file's keys, time and passes into the options, where the command line left room.
  void readKeyFile() {
    std::string text, why;
    const std::string shown = *keys_ == "-" ? "the standard input" : printable(*keys_);
    if (!readKeys_(*keys_, text, why)) return fail(OptionError::keyFileUnreadable, "cannot read " + shown + ": " + why);
    RunFile run;
    std::string error;
    if (!readRunFile(text, run, error)) return fail(OptionError::keyFileMalformed, "--keys " + shown + ", " + error);
    Options& o = result_.options;
    if (run.timeOfDay && !seenTime_) o.timeOfDay = *run.timeOfDay;
    if (run.passLimit && !seenPasses_) o.passes = *run.passLimit;
    // The file's keys first at each pass: they were typed before the command line's were added.
    std::stable_sort(o.events.begin(), o.events.end(), byPass);
    std::vector<ScriptedKey> merged;
    merged.reserve(run.keys.size() + o.events.size());
    std::merge(run.keys.begin(), run.keys.end(), o.events.begin(), o.events.end(), std::back_inserter(merged), byPass);
    o.events = std::move(merged);
  }

  void finalChecks() {
    Options& o = result_.options;
    if (keys_) readKeyFile();
    if (result_.error != OptionError::none) return;
    if (o.gif && !seenEvery_) {
      fail(OptionError::gifWithoutEvery, "--gif needs --every K");
    } else if (seenEvery_ && !o.gif) {
      fail(OptionError::everyWithoutGif, "--every needs --gif FILE");
    } else if (o.png && o.gif && *o.png == *o.gif) {
      fail(OptionError::sameFile, "--png and --gif name the same file " + quoted(*o.png));
    } else if (o.gif && o.every > o.passes) {
      fail(OptionError::everyBeyondPasses, "--every " + std::to_string(o.every) + " is more than the " +
                                               std::to_string(o.passes) + " passes: the GIF would have no frame");
    }
    std::stable_sort(o.events.begin(), o.events.end(), byPass);
    ValueError error;
    if (!keysWithinPasses(o.events, o.passes, error)) fail(optionError(error.problem), error.message);
  }

  std::span<const char* const> args_;
  const KeyFileReader& readKeys_;
  std::optional<std::string> keys_;  // --keys FILE
  std::size_t next_ = 0;
  ParsedOptions result_;
  bool seenTime_ = false, seenPasses_ = false, seenEvery_ = false;
};

}  // namespace

ParsedOptions parseOptions(std::span<const char* const> args, const KeyFileReader& readKeys) {
  return Parser(args, readKeys).run();
}

}  // namespace gravbox::replay
