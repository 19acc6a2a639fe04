#include "replay/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/key_names.h"
#include "replay/printable.h"

namespace gravbox::replay {

namespace {

constexpr float secondsPerDay = 86400.0F;

// An argument as it appears in a message: quoted, and kept on one line.
std::string quoted(std::string_view arg) { return std::string("'").append(printable(arg)).append("'"); }

bool isOption(std::string_view arg) {
  // "-3:g" is an event with a pass below 1, not an option.
  return arg.starts_with('-') && !(arg.size() >= 2 && arg[1] >= '0' && arg[1] <= '9');
}

// The valid key names, for the message that rejects an unknown one.
std::string keyNameList() {
  std::string list;
  for (const KeyName& k : keyNames) list.append(list.empty() ? "" : ", ").append(k.name);
  return list;
}

bool sameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

std::optional<long> wholeNumber(std::string_view text) {
  long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

class Parser {
 public:
  explicit Parser(std::span<const char* const> args) : args_(args) {}

  ParsedOptions run() {
    for (next_ = 0; next_ < args_.size() && result_.error == OptionError::none;) {
      const std::string_view arg = args_[next_++];
      if (isOption(arg)) {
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

  std::optional<long> count(std::string_view option) {
    const auto text = value(option, "a whole number");
    if (!text) return std::nullopt;
    const auto n = wholeNumber(*text);
    if (!n) {
      fail(OptionError::notANumber, std::string(option) + ": " + quoted(*text) + " is not a whole number");
    } else if (*n < 1) {
      fail(OptionError::belowOne, std::string(option) + ": " + quoted(*text) + " is below 1");
    }
    return result_.error == OptionError::none ? n : std::nullopt;
  }

  void option(std::string_view arg) {
    Options& o = result_.options;
    if (arg == "--time") {
      if (!firstTime(arg, seenTime_)) return;
      const auto text = value(arg, "a number of seconds");
      if (!text) return;
      float seconds = 0;
      const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), seconds);
      if (ec == std::errc::result_out_of_range) {
        fail(OptionError::notANumber, "--time: " + quoted(*text) + " is out of range");
      } else if (ec != std::errc{} || end != text->data() + text->size() || !std::isfinite(seconds)) {
        fail(OptionError::notANumber, "--time: " + quoted(*text) + " is not a number");
      } else if (!(seconds >= 0.0F && seconds < secondsPerDay)) {
        // Checked after the rounding to single precision: 86399.999 is 86400 then.
        fail(OptionError::notATimeOfDay,
             "--time: " + quoted(*text) + " is not a time of day (0 <= SECONDS < 86400)");
      } else {
        o.timeOfDay = seconds + 0.0F;  // -0 and 0 are one time of day
      }
    } else if (arg == "--passes") {
      if (!firstTime(arg, seenPasses_)) return;
      if (const auto n = count(arg)) o.passes = *n;
    } else if (arg == "--every") {
      if (!firstTime(arg, seenEvery_)) return;
      if (const auto n = count(arg)) o.every = *n;
    } else if (arg == "--bodies") {
      firstTime(arg, o.bodies);
    } else if (arg == "--png" || arg == "--gif") {
      std::optional<std::string>& path = arg == "--png" ? o.png : o.gif;
      bool seen = path.has_value();
      if (!firstTime(arg, seen)) return;
      if (const auto text = value(arg, "a file name")) path = std::string(*text);
    } else {
      fail(OptionError::unknownOption, "unknown option " + quoted(arg));
    }
  }

  void event(std::string_view arg) {
    const auto colon = arg.find(':');
    if (colon == std::string_view::npos) {
      fail(OptionError::malformedEvent, "event " + quoted(arg) + " is not PASS:KEY");
      return;
    }
    const auto pass = wholeNumber(arg.substr(0, colon));
    if (!pass) {
      fail(OptionError::malformedEvent, "event " + quoted(arg) + ": the pass is not a whole number");
      return;
    }
    if (*pass < 1) {
      fail(OptionError::belowOne, "event " + quoted(arg) + ": the pass is below 1");
      return;
    }
    const std::string_view name = arg.substr(colon + 1);
    const auto key = keyNamed(name);
    if (!key) {
      fail(OptionError::malformedEvent, "event " + quoted(arg) + ": unknown key " + quoted(name) +
                                            "; a key is a printable character or one of " + keyNameList());
      return;
    }
    result_.options.events.push_back({*pass, *key});
  }

  void finalChecks() {
    Options& o = result_.options;
    if (o.gif && !seenEvery_) {
      fail(OptionError::gifWithoutEvery, "--gif needs --every K");
    } else if (seenEvery_ && !o.gif) {
      fail(OptionError::everyWithoutGif, "--every needs --gif FILE");
    } else if (o.png && o.gif && *o.png == *o.gif) {
      fail(OptionError::sameFile, "--png and --gif name the same file " + quoted(*o.png));
    }
    std::stable_sort(o.events.begin(), o.events.end(),
                     [](const ScriptedKey& a, const ScriptedKey& b) { return a.pass < b.pass; });
    // A key that no pass would take is a mistake in the script, not a key to drop.
    if (!o.events.empty() && o.events.back().pass > o.passes)
      fail(OptionError::eventAfterLastPass, "key at pass " + std::to_string(o.events.back().pass) +
                                                " comes after the last pass, " + std::to_string(o.passes));
  }

  std::span<const char* const> args_;
  std::size_t next_ = 0;
  ParsedOptions result_;
  bool seenTime_ = false, seenPasses_ = false, seenEvery_ = false;
};

}  // namespace

std::optional<Key> keyNamed(std::string_view name) {
  if (name.size() == 1 && name[0] >= 32 && name[0] < 127) return Key::character(static_cast<unsigned char>(name[0]));
  for (const KeyName& k : keyNames)
    if (sameLetters(k.name, name)) return k.key;
  return std::nullopt;
}

ParsedOptions parseOptions(std::span<const char* const> args) { return Parser(args).run(); }

}  // namespace gravbox::replay
