#include "replay/replay_host.h"

#include "platform/framebuffer.h"
#include "platform/platform_state.h"

namespace gravbox::replay {

namespace {
// Thrown through the main loop to stop a run whose animation can no longer be written.
struct CaptureFailed {};
}  // namespace

ReplayHost::ReplayHost(float timeOfDay, std::span<const ScriptedKey> script, long passLimit, GifWriter* gif,
                       long every, ProgressLine* progress, long firstFrame)
    : HeadlessHost(timeOfDay, script, passLimit),
      gif_(gif),
      every_(every),
      firstFrame_(firstFrame != 0 ? firstFrame : every),
      progress_(progress) {}

void ReplayHost::afterPass(std::int64_t pass, bool last) {
  // A GIF without a frame is no picture at all, and viewers refuse it: a run
  // that ends before the first K-th pass shows its last screen instead.
  const bool frame = gif_ != nullptr && pass >= firstFrame_ && (pass - firstFrame_) % every_ == 0;
  if ((frame || (gif_ != nullptr && last && gif_->frames() == 0)) && !gif_->addFrame(screen)) {
    captureFailed_ = true;
    throw CaptureFailed{};
  }
  if (progress_ != nullptr && !last) progress_->update(pass);  // after the last, run() clears the line
}

RunResult ReplayHost::run() {
  captureFailed_ = false;
  try {
    const RunResult result = HeadlessHost::run();
    if (progress_ != nullptr) progress_->clear();
    return result;
  } catch (const CaptureFailed&) {
    if (progress_ != nullptr) progress_->clear();
    return RunResult{passesStarted(), true, 1, ""};
  }
}

}  // namespace gravbox::replay
