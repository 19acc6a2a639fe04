// gravbox-replay: the program's start-up and main loop on the headless host,
// with keys from the command line or a file; prints the bodies and a hash of the screen,
// and writes the screen as a PNG or the run as an animated GIF.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "pictures/gif_writer.h"
#include "pictures/png_writer.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/quoted.h"
#include "replay/interrupt_cleanup.h"
#include "replay/key_file.h"
#include "replay/options.h"
#include "replay/output_file.h"
#include "replay/progress_line.h"
#include "replay/replay_host.h"
#include "replay/screen_hash.h"
#include "runs/body_report.h"
#include "runs/run_values.h"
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
  return fail(std::string("cannot write ").append(quotedValue(path, {.inQuotes = false})).append(": ").append(why));
}

// The report; on stderr when the PNG or GIF takes the standard output.
bool printResult(std::FILE* out, const Options& options, std::int64_t passes) {
  std::fprintf(out, "passes %lld\n", static_cast<long long>(passes));
  if (options.bodies) std::fputs(formatBodies().c_str(), out);
  std::fprintf(out, "screen %016llx\n", static_cast<unsigned long long>(screenHash(screen)));
  return std::fflush(out) == 0 && !std::ferror(out);
}

// A writer that stopped: the stream's own reason when a write failed, else the writer's.
int writerFailed(OutputFile& file, const std::string& name, const std::string& why) {
  return file.finish() ? cannotWrite(name, why) : fail(file.error());
}

int runReplay(const Options& options) {
  // Every output is looked at and opened before the run, so that a name that
  // cannot be written is reported before any time is spent, and what it is (a
  // file, a link, a device, a pipe) is known before the first byte.
  std::optional<OutputFile> png, gif;
  if (options.png && !png.emplace().look(*options.png, options.force)) return fail(png->error());
  if (options.gif && !gif.emplace().look(*options.gif, options.force)) return fail(gif->error());
  if (png && gif && png->sameFileAs(*gif)) {
    std::fprintf(stderr, "gravbox-replay: --png %s and --gif %s name the same file\n%s\n", quotedValue(*options.png).c_str(),
                 quotedValue(*options.gif).c_str(), usageLine);
    return usageStatus;
  }
  if (png && !png->open()) return fail(png->error());
  if (gif && !gif->open()) return fail(gif->error());
  const bool reportOnStderr = (png && png->sharesStandardOutput()) || (gif && gif->sharesStandardOutput());

  std::optional<GifWriter> animation;
  if (gif && !animation.emplace().open(gif->stream(), static_cast<int>(options.delay)))
    return cannotWrite(*options.gif, animation->error());

  std::optional<ProgressLine> progress;
  if (stderrIsATerminal()) progress.emplace(options.passes, gif ? &*gif : nullptr);
  ReplayHost host(options.timeOfDay, options.events, options.passes, animation ? &*animation : nullptr,
                  options.every, progress ? &*progress : nullptr, options.from);
  const RunResult result = host.run();
  if (host.captureFailed()) return writerFailed(*gif, *options.gif, animation->error());
  if (result.ended && result.status != 0) {
    // The program's own report line, as the window would print it.
    std::fprintf(stderr, "%s\n", result.failure[0] != '\0' ? result.failure : "gravbox: ended with a failure");
    return failureStatus;
  }

  if (png && !writePng(png->stream(), screen)) return writerFailed(*png, *options.png, "libpng could not write it");
  if (animation && !animation->close()) return writerFailed(*gif, *options.gif, animation->error());
  // Every byte out and ready to take its name, and the report out too, before
  // any file takes its name: a run that fails at any point leaves no new file
  // and every old one as it was.
  OutputFile* files[2];
  std::size_t count = 0;
  for (std::optional<OutputFile>* file : {&png, &gif})
    if (*file) files[count++] = &**file;
  const std::span<OutputFile* const> outputs(files, count);
  if (const OutputFile* failed = OutputFile::stageAll(outputs)) return fail(failed->error());
  errno = 0;
  if (!printResult(reportOnStderr ? stderr : stdout, options, result.passes)) {
    const int e = errno != 0 ? errno : EIO;
    return fail(std::string("cannot write the standard output: ") + std::strerror(e));
  }
  if (const OutputFile* failed = OutputFile::commitAll(outputs)) return fail(failed->error());
  return 0;
}

// A standard stream closed by the caller must stay closed to every write: left
// free, the first file opened would take its number and the report would go
// into the picture. Held by a descriptor that refuses writes, it fails as a
// closed one does.
void holdClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  holdClosedStandardStreams();
  const ParsedOptions parsed = parseOptions(std::span<const char* const>(argv + 1, argc - 1), readKeyFile);
  if (parsed.help) {
    // Asked for, the help goes to stdout and is no error.
    std::printf("%s\n%s", usageLine, helpText);
    return std::fflush(stdout) == 0 ? 0 : fail(std::string("cannot write the standard output: ") + std::strerror(errno));
  }
  if (parsed.error == ValueProblem::keyFileUnreadable) return fail(parsed.message);
  if (parsed.error != ValueProblem::none) {
    std::fprintf(stderr, "gravbox-replay: %s\n%s\n", parsed.message.c_str(), usageLine);
    return usageStatus;
  }
  installInterruptCleanup();
  return runReplay(parsed.options);
}
