#include "replay/progress_line.h"

#include <unistd.h>

#include "replay/interrupt_cleanup.h"

namespace gravbox::replay {

namespace {

// The clock is read once in this many passes: cheap beside a pass, and still
// several times a second on the slowest runs (a GIF frame every pass).
constexpr long passesBetweenLooks = 64;
constexpr auto showEvery = std::chrono::milliseconds(200);

std::string number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string progressText(long done, long total, double elapsedSeconds, long gifBytes) {
  std::string text = "pass " + std::to_string(done) + " of " + std::to_string(total);
  if (elapsedSeconds > 0 && done > 0) {
    const double rate = static_cast<double>(done) / elapsedSeconds;
    text += ", " + number("%.0f", rate) + " passes/s";
    text += ", " + number("%.1f", static_cast<double>(total - done) / rate) + " s left";
  }
  if (gifBytes >= 0) text += ", GIF " + number("%.1f", static_cast<double>(gifBytes) / 1e6) + " MB";
  return text;
}

ProgressLine::ProgressLine(long totalPasses, const OutputFile* gif) : total_(totalPasses), gif_(gif) {}

void ProgressLine::update(long passesDone) {
  if (passesDone % passesBetweenLooks != 0) return;
  const Clock::time_point now = Clock::now();
  if (now < nextShow_) return;
  nextShow_ = now + showEvery;
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  const long gifBytes = gif_ != nullptr ? static_cast<long>(gif_->written()) : -1;
  // Marked shown before it is written: an interrupt from here on clears it,
  // even one that comes while or just after the line goes out.
  shown_ = true;
  progressLineShown(true);
  // Carriage return, the text, and erase what a longer line before left.
  std::fprintf(stderr, "\rgravbox-replay: %s\033[K",
               progressText(passesDone, total_, elapsed, gifBytes).c_str());
  std::fflush(stderr);
}

void ProgressLine::clear() {
  if (!shown_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown_ = false;
  progressLineShown(false);
}

bool stderrIsATerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace gravbox::replay
