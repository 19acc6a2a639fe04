#include "replay/replay_host.h"

#include "platform/framebuffer.h"
#include "platform/platform_state.h"

namespace gravbox::replay {

namespace {
// Thrown through the main loop to stop a run whose animation can no longer be written.
struct CaptureFailed {};
}  // namespace

ReplayHost::ReplayHost(float timeOfDay, std::span<const ScriptedKey> script, long passLimit, GifWriter* gif,
                       long every, ProgressLine* progress)
    : HeadlessHost(timeOfDay, script, passLimit), gif_(gif), every_(every), progress_(progress) {}

void ReplayHost::captureAfter(std::int64_t pass) {
  if (gif_ == nullptr || pass < 1 || pass % every_ != 0) return;
  if (!gif_->addFrame(screen)) {
    captureFailed_ = true;
    throw CaptureFailed{};
  }
}

// The screen at the start of a pass is the screen after the one before.
void ReplayHost::beforePass(std::int64_t pass) {
  captureAfter(pass - 1);
  if (progress_ != nullptr) progress_->update(pass - 1);
}

RunResult ReplayHost::run() {
  captureFailed_ = false;
  try {
    const RunResult result = HeadlessHost::run();
    // The last pass, whether the limit or "x" ended it, has no next pass to see it.
    if (result.status == 0) captureAfter(result.passes);
    if (progress_ != nullptr) progress_->clear();
    return result;
  } catch (const CaptureFailed&) {
    if (progress_ != nullptr) progress_->clear();
    return RunResult{passesStarted(), true, 1, ""};
  }
}

}  // namespace gravbox::replay
