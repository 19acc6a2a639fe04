#pragma once
// A scripted run as its readers give it: a run file, a link to the page, the
// replay command's arguments. What it leaves out, each host fills in its own way.

#include <cstdint>
#include <optional>
#include <vector>

#include "runs/scripted_key.h"

namespace gravbox {

struct Run {
  std::optional<float> timeOfDay;         // seconds since midnight; none: the host's own
  std::optional<std::int64_t> passLimit;  // the last pass to run; none: the host's own (no limit, or a default)
  std::vector<ScriptedKey> keys;          // sorted by pass; one pass keeps the order given
};

}  // namespace gravbox
