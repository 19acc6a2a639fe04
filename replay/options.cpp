/*
 * Turns the command line into one checked Options value, or into the first error found. Parser
 * walks the arguments once: picture settings go straight into the options, while time, passes and
 * keys gather in a RunBuilder. Only after the last argument does finalChecks() read the key file,
 * lay it beneath the command line's run, copy the merged values over and test the options against
 * each other. That order matters, since the GIF limits depend on the final pass count.
 */
#include "replay/options.h"

#include <string_view>

#include "platform/quoted.h"
#include "runs/run_builder.h"
#include "runs/run_file.h"
#include "runs/run_values.h"

namespace gravbox::replay {

namespace {

// A lone "-" counts as an option too and ends as an unknown one; as a file name it works because
// valueAfter() takes it first.
bool isOption(std::string_view arg) {
  // "-3:g" is an event with a pass below 1, not an option.
  return arg.starts_with('-') && !(arg.size() >= 2 && arg[1] >= '0' && arg[1] <= '9');
}

class Parser {
 public:
  Parser(std::span<const char* const> args, const KeyFileReader& readKeys) : args_(args), readKeys_(readKeys) {}

  ParsedOptions run() {
    // Help wins over everything else on the line, mistakes included.
    for (const char* arg : args_) {
      // Looks at the raw arguments, values included, so `--png -h` prints the help instead of
      // naming a file.
      const std::string_view a = arg;
      if (a == "--") break;
      if (a == "--help" || a == "-h") {
        result_.help = true;
        return std::move(result_);
      }
    }
    bool optionsEnded = false;
    for (next_ = 0; next_ < args_.size() && result_.error == ValueProblem::none;) {
      const std::string_view arg = args_[next_++];
      if (!optionsEnded && arg == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && isOption(arg)) {
        option(arg);
      } else {
        event(arg);
      }
    }
    if (result_.error == ValueProblem::none) finalChecks();
    if (result_.error != ValueProblem::none) result_.options = Options{};
    return std::move(result_);
  }

 private:
  void fail(ValueProblem error, std::string message) {
    if (result_.error != ValueProblem::none) return;
    result_.error = error;
    result_.message = std::move(message);
  }
  void fail(ValueError error) { fail(error.problem, std::move(error.message)); }

  // Each option once, as each value of a run.
  bool firstTime(std::string_view option, bool& seen) {
    // Marks the option as seen before its value is read. --bodies and --force pass their own
    // field, so this is also what switches them on.
    if (seen) fail(givenTwice(option));
    seen = true;
    return result_.error == ValueProblem::none;
  }

  // The argument after an option; a following option is a forgotten value, not a value.
  std::optional<std::string_view> valueAfter() {
    // Only a double dash marks a forgotten value: `--png --force` fails, but `--png -` passes, and
    // so does a negative number, which is left to the value's own check.
    if (next_ == args_.size() || std::string_view(args_[next_]).starts_with("--")) return std::nullopt;
    return std::string_view(args_[next_++]);
  }

  std::optional<std::string_view> value(std::string_view option, const char* what) {
    const auto text = valueAfter();
    if (!text) fail(needsValue(option, what));
    return text;
  }

  std::optional<std::string> fileName(std::string_view option) {
    const auto text = value(option, "a file name");
    if (!text) return std::nullopt;
    if (text->empty()) {
      fail(ValueProblem::emptyFileName, std::string(option) + " needs a file name, not ''");
      return std::nullopt;
    }
    return std::string(*text);
  }

  std::optional<long> count(std::string_view option) {
    const auto text = value(option, "a whole number");
    if (!text) return std::nullopt;
    ValueError error;
    const auto n = countValue(option, *text, error);
    if (!n) fail(std::move(error));
    return n;
  }

  void option(std::string_view arg) {
    Options& o = result_.options;
    ValueError error;
    if (arg == "--time") {
      // Time and passes are kept in run_ rather than in o, so that readKeyFile() can lay the
      // file's values beneath them; finalChecks() copies the outcome into o.
      if (!run_.time(arg, valueAfter(), error)) fail(std::move(error));
    } else if (arg == "--passes") {
      if (!run_.passes(arg, valueAfter(), error)) fail(std::move(error));
    } else if (arg == "--every") {
      if (!firstTime(arg, seenEvery_)) return;
      if (const auto n = count(arg)) o.every = *n;
    } else if (arg == "--from") {
      if (!firstTime(arg, seenFrom_)) return;
      if (const auto n = count(arg)) o.from = *n;
    } else if (arg == "--delay") {
      if (!firstTime(arg, seenDelay_)) return;
      if (const auto n = count(arg)) {
        if (*n > gifLongestFrameDelay)
          return fail(ValueProblem::delayTooLong, "--delay " + std::to_string(*n) + " is more than the " +
                                                     std::to_string(gifLongestFrameDelay) +
                                                     " hundredths of a second a GIF frame can show");
        o.delay = *n;
      }
    } else if (arg == "--bodies") {
      firstTime(arg, o.bodies);
    } else if (arg == "--force") {
      firstTime(arg, o.force);
    } else if (arg == "--png" || arg == "--gif") {
      std::optional<std::string>& path = arg == "--png" ? o.png : o.gif;
      // The path itself records an earlier use, so this flag is a throwaway copy.
      bool seen = path.has_value();
      if (!firstTime(arg, seen)) return;
      path = fileName(arg);
    } else if (arg == "--keys") {
      bool seen = keys_.has_value();
      if (!firstTime(arg, seen)) return;
      keys_ = fileName(arg);
    } else {
      fail(ValueProblem::unknownName, "unknown option " + quotedValue(arg));
    }
  }

  void event(std::string_view arg) {
    ValueError error;
    if (!run_.key(arg, error)) fail(std::move(error));
  }

  // The file's run beneath the command line's: its time and passes where the
  // command line has none, its keys first at each pass.
  void readKeyFile() {
    std::string text, why;
    const std::string shown = *keys_ == "-" ? "the standard input" : quotedValue(*keys_, {.inQuotes = false});
    if (!readKeys_(*keys_, text, why)) return fail(ValueProblem::keyFileUnreadable, "cannot read " + shown + ": " + why);
    Run run;
    std::string error;
    // A key of the file beyond the last pass is refused where it stands in the file.
    const OuterPasses passes{run_.run().passLimit, result_.options.passes};
    if (!readRunFile(text, run, error, passes))
      return fail(ValueProblem::keyFileMalformed, "--keys " + shown + ", " + error);
    run_.under(std::move(run));
  }

  void finalChecks() {
    Options& o = result_.options;
    // Read this late so that a --passes standing after --keys still counts.
    if (keys_) readKeyFile();
    if (result_.error != ValueProblem::none) return;
    o.timeOfDay = run_.run().timeOfDay.value_or(o.timeOfDay);
    o.passes = run_.run().passLimit.value_or(o.passes);
    if (o.gif && !seenEvery_) {
      fail(ValueProblem::gifWithoutEvery, "--gif needs --every K");
    } else if (seenEvery_ && !o.gif) {
      fail(ValueProblem::everyWithoutGif, "--every needs --gif FILE");
    } else if ((seenFrom_ || seenDelay_) && !o.gif) {
      fail(ValueProblem::frameWithoutGif, std::string(seenFrom_ ? "--from" : "--delay") + " needs --gif FILE");
    } else if (o.png && o.gif && *o.png == *o.gif) {
      // Compares the names as text only; runReplay() asks sameFileAs() once both outputs have been
      // looked at, which covers two spellings of one file.
      fail(ValueProblem::sameFile, "--png and --gif name the same file " + quotedValue(*o.png));
    } else if (o.gif && o.every > o.passes) {
      // With 1000 passes and no --from, --every 1000 gives one frame and --every 1001 none.
      fail(ValueProblem::everyBeyondPasses, "--every " + std::to_string(o.every) + " is more than the " +
                                               std::to_string(o.passes) + " passes: the GIF would have no frame");
    } else if (o.gif && o.from > o.passes) {
      fail(ValueProblem::fromBeyondPasses, "--from " + std::to_string(o.from) + " is after the last of the " +
                                              std::to_string(o.passes) + " passes: the GIF would have no frame");
    }
    ValueError error;
    // Runs even when one of the checks above failed: fail() keeps the earlier message, and run()
    // then resets the options, events included.
    if (!run_.finish(error, o.passes)) fail(std::move(error));
    o.events = run_.take().keys;
  }

  std::span<const char* const> args_;
  // Only a reference, so the caller's reader must outlive the parser; parseOptions() ensures it by
  // building and running the parser in one expression.
  const KeyFileReader& readKeys_;
  std::optional<std::string> keys_;  // --keys FILE
  // The next argument to look at; valueAfter() moves it too, which keeps run() from taking an
  // option's value for an event.
  std::size_t next_ = 0;
  ParsedOptions result_;
  RunBuilder run_;  // --time, --passes, the keys and a --keys file
  bool seenEvery_ = false;
  bool seenFrom_ = false;
  bool seenDelay_ = false;
};

}  // namespace

ParsedOptions parseOptions(std::span<const char* const> args, const KeyFileReader& readKeys) {
  return Parser(args, readKeys).run();
}

}  // namespace gravbox::replay
