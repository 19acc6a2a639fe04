#include "replay/replay_host.h"

#include "platform/framebuffer.h"
#include "platform/platform_state.h"

namespace gravbox::replay {

namespace {
// Thrown through the main loop to stop a run whose animation can no longer be written.
struct CaptureFailed {};
}  // namespace

ReplayHost::ReplayHost(float timeOfDay, std::span<const ScriptedKey> script, long passLimit, GifWriter* gif,
                       long every)
    : HeadlessHost(timeOfDay, script, passLimit), gif_(gif), every_(every) {}

void ReplayHost::captureAfter(long pass) {
  if (gif_ == nullptr || pass < 1 || pass % every_ != 0) return;
  if (!gif_->addFrame(screen)) {
    captureFailed_ = true;
    throw CaptureFailed{};
  }
}

// The screen at the start of a pass is the screen after the one before.
void ReplayHost::beforePass(long pass) { captureAfter(pass - 1); }

RunResult ReplayHost::run() {
  captureFailed_ = false;
  try {
    const RunResult result = HeadlessHost::run();
    // The last pass, whether the limit or "x" ended it, has no next pass to see it.
    if (result.status == 0) captureAfter(result.passes);
    return result;
  } catch (const CaptureFailed&) {
    return RunResult{passesStarted(), true, 1, ""};
  }
}

}  // namespace gravbox::replay
