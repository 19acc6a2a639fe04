#pragma once
// The progress of a long run, for a person at a terminal: one line on stderr
// that rewrites itself, shown once the run has taken a second and cleared at
// the end, so that a finished run leaves the terminal as a short one does.

#include <chrono>
#include <cstdio>
#include <string>

#include "replay/output_file.h"

namespace gravbox::replay {

// "pass 1200 of 5000, 3000 passes/s, 1.3 s left, GIF 2.4 MB": gifBytes < 0 when no GIF is written.
std::string progressText(long done, long total, double elapsedSeconds, long gifBytes);

class ProgressLine {
 public:
  // gif is the animation's file, for its size so far, or null.
  ProgressLine(long totalPasses, const OutputFile* gif);
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // After each pass; looks at the clock only now and then.
  void update(long passesDone);

  // Removes the line, if one is shown.
  void clear();

 private:
  using Clock = std::chrono::steady_clock;

  long total_;
  const OutputFile* gif_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point nextShow_ = start_ + std::chrono::seconds(1);
  bool shown_ = false;
};

// Whether stderr is a terminal: only then is a progress line worth writing.
bool stderrIsATerminal();

}  // namespace gravbox::replay
