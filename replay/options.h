#pragma once
// The command line of gravbox-replay: what to run and what to write.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "pictures/gif_writer.h"
#include "runs/run_values.h"

namespace gravbox::replay {

inline constexpr const char usageLine[] =
    "usage: gravbox-replay [--time SECONDS] [--passes N] [--bodies] [--png FILE] "
    "[--gif FILE --every K [--from P] [--delay CS]] [--force] [--keys FILE] [--] [PASS:KEY ...]";

// What --help prints: the usage, then every option with one line of meaning,
// as the manual page has them.
inline constexpr const char helpText[] =
    "Runs gravbox without a window, with a fixed time of day and scripted keys, and prints\n"
    "the passes run, the bodies with --bodies, and a hash of the final screen.\n"
    "  --time SECONDS  the time of day the run starts at, 0 <= SECONDS < 86400 (default 43200)\n"
    "  --passes N      how many passes of the main loop to run, at least 1 (default 1000)\n"
    "  --bodies        also print bodies 0 to 14 after the run\n"
    "  --png FILE      write the final screen to FILE as a PNG; - for standard output\n"
    "  --gif FILE      write the run to FILE as an animated GIF; - for standard output\n"
    "  --every K       with --gif: a frame after every K-th pass, K at most N\n"
    "  --from P        with --gif: the first frame after pass P (at most N), then every K passes (default K)\n"
    "  --delay CS      with --gif: each frame shows CS hundredths of a second, 1 to 65535 (default 2)\n"
    "  --force         replace a --png or --gif file that you may not write\n"
    "  --keys FILE     read PASS:KEY items and time and passes lines from FILE; - for standard input\n"
    "  --help, -h      print this help and run nothing, whatever else is given\n"
    "  --              end the options: every argument after it is a PASS:KEY\n"
    "  PASS:KEY        make KEY pending when pass PASS (from 1) polls the keyboard\n";

struct Options {
  float timeOfDay = 43200.0F;         // seconds since midnight, 0 <= t < 86400
  long passes = 1000;                 // passes of the main loop to run, at least 1
  bool bodies = false;                // print bodies 0..14 after the run
  std::optional<std::string> png;     // the final screen
  std::optional<std::string> gif;     // the screen after every `every`-th pass
  long every = 0;                     // with gif, at least 1
  long from = 0;                      // with gif: the pass of the first frame; 0 for the every-th
  long delay = gifFrameDelay;         // with gif: hundredths of a second a frame, 1 to 65535
  bool force = false;                 // replace a file the user may not write
  std::vector<ScriptedKey> events;    // sorted by pass, none after the last; one pass keeps the order given
};

struct ParsedOptions {
  bool help = false;  // --help or -h before any "--": print the help, run nothing
  Options options;
  ValueProblem error = ValueProblem::none;
  std::string message;  // one line saying what is wrong, when error is not none
};

// The text of a --keys file, whole; false with the reason when it cannot be read.
using KeyFileReader = std::function<bool(const std::string& name, std::string& text, std::string& why)>;

// args are the arguments after the program's name; --keys files are read by readKeys.
// The time and passes of a --keys file give way to --time and --passes, and its
// keys come before the command line's at the same pass.
ParsedOptions parseOptions(std::span<const char* const> args, const KeyFileReader& readKeys);

// keyNamed, the key names of PASS:KEY, comes from runs/run_values.h.

}  // namespace gravbox::replay
