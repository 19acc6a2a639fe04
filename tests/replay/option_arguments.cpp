/*
 * Turns parsed options back into an argument vector and compares two sets of options, so that a
 * caller can print a run, parse it again and check that nothing was lost. Both halves identify a
 * key by its view().
 */
#include "option_arguments.h"

#include <bit>
#include <cstdio>

#include "platform/key_names.h"

namespace gravbox::replay {

namespace {

bool sameKey(const Key& a, const Key& b) { return a.view() == b.view(); }

// The names are searched first, so a key listed in keyNames is printed by name even if it is
// printable too.
std::string keyArgument(const Key& key) {
  for (const KeyName& k : keyNames)
    if (sameKey(k.key, key)) return std::string(k.name);
  return std::string(key.view());  // a printable character stands for itself
}

}  // namespace

std::vector<std::string> optionArguments(const Options& options) {
  char time[32];
  std::snprintf(time, sizeof time, "%.9g", static_cast<double>(options.timeOfDay));  // enough for every float
  std::vector<std::string> args = {"--time", time, "--passes", std::to_string(options.passes)};
  if (options.bodies) args.emplace_back("--bodies");
  if (options.force) args.emplace_back("--force");
  if (options.png) args.insert(args.end(), {"--png", *options.png});
  if (options.gif) args.insert(args.end(), {"--gif", *options.gif, "--every", std::to_string(options.every),
                                            "--delay", std::to_string(options.delay)});
  if (options.gif && options.from != 0) args.insert(args.end(), {"--from", std::to_string(options.from)});
  // A key g at pass 12 becomes 12:g, unless keyNames has a name for it.
  for (const ScriptedKey& e : options.events) args.push_back(std::to_string(e.pass) + ":" + keyArgument(e.key));
  return args;
}

bool sameOptions(const Options& a, const Options& b) {
  // As bits, 0.0 and -0.0 differ, while a NaN matches its own copy; == would do the opposite.
  if (std::bit_cast<std::uint32_t>(a.timeOfDay) != std::bit_cast<std::uint32_t>(b.timeOfDay)) return false;
  if (a.passes != b.passes || a.bodies != b.bodies || a.force != b.force || a.png != b.png || a.gif != b.gif || a.every != b.every ||
      a.from != b.from || a.delay != b.delay)
    return false;
  if (a.events.size() != b.events.size()) return false;
  // Order counts, even between keys of the same pass.
  for (std::size_t i = 0; i < a.events.size(); ++i)
    if (a.events[i].pass != b.events[i].pass || !sameKey(a.events[i].key, b.events[i].key)) return false;
  return true;
}

}  // namespace gravbox::replay
