// libFuzzer over gravbox-replay's command line, parsing only: nothing is run
// or written. The input is the argument vector, its arguments separated by
// zero bytes, then optionally a 0xFF byte and the text that every --keys name
// reads. A rejected vector must get one printable line (UTF-8 kept, nothing a
// terminal acts on, short); an accepted one must print back to arguments that
// parse to the same run. The key file's text on its own: refused with one
// printable line, or written back in its file form and read again to the same run.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "option_arguments.h"
#include "replay/options.h"
#include "runs/run_file.h"

namespace {

using namespace gravbox::replay;

constexpr std::size_t maxArguments = 64;

[[noreturn]] void fault(const char* what, const std::vector<std::string>& args) {
  std::fprintf(stderr, "gravbox_fuzz_options: %s:", what);
  for (const std::string& a : args) std::fprintf(stderr, " '%s'", a.c_str());
  std::fprintf(stderr, "\n");
  std::abort();
}

// The code point of the UTF-8 sequence at message[i], its length in `length`;
// -1 when no valid sequence starts there.
long utf8At(const std::string& message, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t j) { return static_cast<unsigned char>(message[j]); };
  const unsigned first = byte(i);
  length = 0;
  if (first < 0x80) length = 1;
  else if (first >= 0xC2 && first < 0xE0) length = 2;
  else if (first >= 0xE0 && first < 0xF0) length = 3;
  else if (first >= 0xF0 && first < 0xF5) length = 4;
  if (length == 0 || i + length > message.size()) return -1;
  long point = length == 1 ? first : first & (0x7F >> length);
  for (std::size_t j = 1; j < length; ++j) {
    if ((byte(i + j) & 0xC0) != 0x80) return -1;
    point = (point << 6) | (byte(i + j) & 0x3F);
  }
  static constexpr long least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < least[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return -1;
  return point;
}

// One line that a terminal shows as it is: valid UTF-8 without a control
// character (C0, DEL, C1) or a mark that turns the text's direction, and short,
// however long the values it repeats.
void checkOneLine(const std::string& message, const std::vector<std::string>& args) {
  if (message.empty()) fault("rejected without a message", args);
  if (message.size() > 600) fault("a message longer than a few lines of a terminal", args);
  for (std::size_t i = 0, length = 0; i < message.size(); i += length) {
    const long c = utf8At(message, i, length);
    if (c < 0) fault("a message that is not UTF-8", args);
    const bool control = c < 32 || (c >= 127 && c <= 0x9F);
    const bool direction = c == 0x061C || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
                           (c >= 0x2066 && c <= 0x2069);
    if (control || direction) fault("a message that is not one printable line", args);
  }
}

ParsedOptions parse(const std::vector<std::string>& args, const std::string& keyText) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parseOptions(argv, [&keyText](const std::string&, std::string& text, std::string&) {
    text = keyText;
    return true;
  });
}

bool sameRunFile(const gravbox::Run& a, const gravbox::Run& b) {
  if (a.passLimit != b.passLimit || a.timeOfDay.has_value() != b.timeOfDay.has_value()) return false;
  if (a.timeOfDay && std::bit_cast<std::uint32_t>(*a.timeOfDay) != std::bit_cast<std::uint32_t>(*b.timeOfDay))
    return false;
  if (a.keys.size() != b.keys.size()) return false;
  for (std::size_t i = 0; i < a.keys.size(); ++i)
    if (a.keys[i].pass != b.keys[i].pass || a.keys[i].key.view() != b.keys[i].key.view()) return false;
  return true;
}

void checkKeyFile(const std::string& text) {
  gravbox::Run run, again;
  std::string error;
  if (!readRunFile(text, run, error)) {
    if (!error.starts_with("line ")) fault(("a key file refused without its line: " + error).c_str(), {text});
    return checkOneLine(error, {text});
  }
  const std::string written = formatRunFile(run);
  if (!readRunFile(written, again, error)) fault(("a key file written back, refused: " + error).c_str(), {written});
  if (!sameRunFile(run, again)) fault("a key file written back to another run", {text, written});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string keyText;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0xFF) continue;
    keyText.assign(reinterpret_cast<const char*>(data) + i + 1, size - i - 1);
    size = i;
    checkKeyFile(keyText);
    break;
  }
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) {
      args.back() += static_cast<char>(data[i]);
    } else if (args.size() == maxArguments) {
      break;
    } else {
      args.emplace_back();
    }
  }
  if (size == 0) args.clear();

  const ParsedOptions first = parse(args, keyText);
  if (first.help) return 0;
  if (first.error != gravbox::ValueProblem::none) {
    checkOneLine(first.message, args);
    return 0;
  }
  // The file's keys are the options' own now: printed inline, they need no file.
  const std::vector<std::string> printed = optionArguments(first.options);
  const ParsedOptions again = parse(printed, "");
  if (again.error != gravbox::ValueProblem::none) fault(("printed back, rejected: " + again.message).c_str(), printed);
  if (!sameOptions(first.options, again.options)) fault("printed back to another run", printed);
  return 0;
}
