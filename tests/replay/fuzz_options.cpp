// libFuzzer over gravbox-replay's command line, parsing only: nothing is run
// or written. The input is the argument vector, its arguments separated by
// zero bytes. A rejected vector must get one printable line; an accepted one
// must print back to arguments that parse to the same run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "replay/options.h"
#include "option_arguments.h"

namespace {

using namespace gravbox::replay;

constexpr std::size_t maxArguments = 64;

[[noreturn]] void fault(const char* what, const std::vector<std::string>& args) {
  std::fprintf(stderr, "gravbox_fuzz_options: %s:", what);
  for (const std::string& a : args) std::fprintf(stderr, " '%s'", a.c_str());
  std::fprintf(stderr, "\n");
  std::abort();
}

ParsedOptions parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return parseOptions(argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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

  const ParsedOptions first = parse(args);
  if (first.error != OptionError::none) {
    if (first.message.empty()) fault("rejected without a message", args);
    for (const char c : first.message)
      if (c < 32 || c >= 127) fault("a message that is not one printable line", args);
    return 0;
  }
  const std::vector<std::string> printed = optionArguments(first.options);
  const ParsedOptions again = parse(printed);
  if (again.error != OptionError::none) fault(("printed back, rejected: " + again.message).c_str(), printed);
  if (!sameOptions(first.options, again.options)) fault("printed back to another run", printed);
  return 0;
}
