// The replay command's progress line: what it says of a run half-way.
#include <gtest/gtest.h>

#include "replay/progress_line.h"

namespace gravbox::replay {
namespace {

TEST(ReplayProgress, SaysThePassesTheRateTheTimeLeftAndTheGifSize) {
  const struct {
    long done, total;
    double seconds;
    long gifBytes;
    const char* text;
  } cases[] = {
      {500, 2000, 1.0, -1, "pass 500 of 2000, 500 passes/s, 3.0 s left"},
      {3000, 4000, 1.5, 2'460'000, "pass 3000 of 4000, 2000 passes/s, 0.5 s left, GIF 2.5 MB"},
      {0, 10, 0.0, 0, "pass 0 of 10, GIF 0.0 MB"},  // no rate before the first pass
      {10, 10, 4.0, -1, "pass 10 of 10, 2 passes/s, 0.0 s left"},
  };
  for (const auto& c : cases) EXPECT_EQ(progressText(c.done, c.total, c.seconds, c.gifBytes), c.text) << c.text;
}

}  // namespace
}  // namespace gravbox::replay
