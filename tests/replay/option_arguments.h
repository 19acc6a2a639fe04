#pragma once
// Options back to a command line: the other half of the parser's round trip,
// for the parser's fuzzer and its tests.

#include <string>
#include <vector>

#include "replay/options.h"

namespace gravbox::replay {

// Arguments that parse to options equal to these.
std::vector<std::string> optionArguments(const Options& options);

// Equal as runs: the same time of day to the bit, passes, files and keys in order.
bool sameOptions(const Options& a, const Options& b);

}  // namespace gravbox::replay
