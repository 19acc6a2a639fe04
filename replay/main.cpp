// gravbox-replay: the program's start-up and main loop on the headless host,
// with keys from the command line or a file; prints the bodies and a hash of the screen,
// and writes the screen as a PNG or the run as an animated GIF.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "replay/atomic_file.h"
#include "replay/gif_writer.h"
#include "replay/interrupt_cleanup.h"
#include "replay/key_file.h"
#include "replay/options.h"
#include "replay/png_writer.h"
#include "replay/printable.h"
#include "replay/progress_line.h"
#include "replay/replay_host.h"
#include "replay/screen_hash.h"
#include "state/program_state.h"

namespace {

using namespace gravbox;
using namespace gravbox::replay;

constexpr int usageStatus = 2;
constexpr int failureStatus = 1;

int fail(const std::string& line) {
  std::fprintf(stderr, "gravbox-replay: %s\n", line.c_str());
  return failureStatus;
}

int cannotWrite(const std::string& path, const std::string& why) {
  return fail(std::string("cannot write ").append(printable(path)).append(": ").append(why));
}

void printResult(const Options& options, long passes) {
  std::printf("passes %ld\n", passes);
  if (options.bodies) {
    for (int i = 0; i <= lastBodyIndex(); ++i) {
      const Body b = bodyAt(i);
      std::printf("body %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", i, b.x, b.y, b.vx, b.vy, b.mass, b.prevX,
                  b.prevY);
    }
  }
  std::printf("screen %016llx\n", static_cast<unsigned long long>(screenHash(screen)));
}

int runReplay(const Options& options) {
  // Every output file is created before the run, so that a name that cannot
  // be written is reported before any time is spent.
  std::optional<AtomicFile> png, gif;
  if (options.png && !png.emplace().open(*options.png)) return fail(png->error());
  if (options.gif && !gif.emplace().open(*options.gif)) return fail(gif->error());

  std::optional<GifWriter> animation;
  if (gif && !animation.emplace().open(gif->stream()))
    return cannotWrite(*options.gif, animation->error());

  std::optional<ProgressLine> progress;
  if (stderrIsATerminal()) progress.emplace(options.passes, gif ? gif->stream() : nullptr);
  ReplayHost host(options.timeOfDay, options.events, options.passes, animation ? &*animation : nullptr,
                  options.every, progress ? &*progress : nullptr);
  const RunResult result = host.run();
  if (host.captureFailed()) return cannotWrite(*options.gif, animation->error());
  if (result.ended && result.status != 0) {
    // The program's own report line, as the window would print it.
    std::fprintf(stderr, "%s\n", result.failure[0] != '\0' ? result.failure : "gravbox: ended with a failure");
    return failureStatus;
  }

  if (png && !writePng(png->stream(), screen)) return cannotWrite(*options.png, "libpng could not write it");
  if (animation && !animation->close()) return cannotWrite(*options.gif, animation->error());
  // Both complete before either takes its name.
  if (png && !png->close()) return fail(png->error());
  if (gif && !gif->close()) return fail(gif->error());
  if (png && !png->commit()) return fail(png->error());
  if (gif && !gif->commit()) return fail(gif->error());

  printResult(options, result.passes);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail("cannot write the standard output");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedOptions parsed = parseOptions(std::span<const char* const>(argv + 1, argc - 1), readKeyFile);
  if (parsed.help) {
    // Asked for, the help goes to stdout and is no error.
    std::printf("%s\n%s", usageLine, helpText);
    return std::fflush(stdout) == 0 ? 0 : fail(std::string("cannot write the standard output: ") + std::strerror(errno));
  }
  if (parsed.error == OptionError::keyFileUnreadable) return fail(parsed.message);
  if (parsed.error != OptionError::none) {
    std::fprintf(stderr, "gravbox-replay: %s\n%s\n", parsed.message.c_str(), usageLine);
    return usageStatus;
  }
  installInterruptCleanup();
  return runReplay(parsed.options);
}
