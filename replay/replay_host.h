#pragma once
// The headless host of the replay command: the run's keys (from the command
// line, a key file or both), a GIF frame of the screen after every K-th pass,
// and the progress line.

#include <cstdint>
#include <span>

#include "hosts/headless/headless_host.h"
#include "pictures/gif_writer.h"
#include "replay/progress_line.h"

namespace gravbox::replay {

class ReplayHost : public HeadlessHost {
 public:
  // gif may be null: no frames (and every unused); else every >= 1, with the
  // first frame after pass firstFrame (0: after the every-th). progress may be null: no line.
  ReplayHost(float timeOfDay, std::span<const ScriptedKey> script, long passLimit, GifWriter* gif, long every,
             ProgressLine* progress = nullptr, long firstFrame = 0);

  // Runs start-up and the passes; with a GIF, the frame of the last pass too,
  // and always at least one frame.
  // A failed frame ends the run at once: false from captureFailed().
  RunResult run();

  bool captureFailed() const { return captureFailed_; }

 protected:
  void afterPass(std::int64_t pass, bool last) override;

 private:
  GifWriter* gif_;
  long every_;
  long firstFrame_;
  ProgressLine* progress_;
  bool captureFailed_ = false;
};

}  // namespace gravbox::replay
