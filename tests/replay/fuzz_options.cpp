// libFuzzer over gravbox-replay's command line, parsing only: nothing is run
// or written. The input is the argument vector, its arguments separated by
// zero bytes, then optionally a 0xFF byte and the text that every --keys name
// reads. A rejected vector must get one printable line; an accepted one must
// print back to arguments that parse to the same run. The key file's text on
// its own: refused with one printable line, or written back in its file form
// and read again to the same run.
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

void checkOneLine(const std::string& message, const std::vector<std::string>& args) {
  if (message.empty()) fault("rejected without a message", args);
  for (const char c : message)
    if (c < 32 || c >= 127) fault("a message that is not one printable line", args);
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
  if (first.error != OptionError::none) {
    checkOneLine(first.message, args);
    return 0;
  }
  // The file's keys are the options' own now: printed inline, they need no file.
  const std::vector<std::string> printed = optionArguments(first.options);
  const ParsedOptions again = parse(printed, "");
  if (again.error != OptionError::none) fault(("printed back, rejected: " + again.message).c_str(), printed);
  if (!sameOptions(first.options, again.options)) fault("printed back to another run", printed);
  return 0;
}
