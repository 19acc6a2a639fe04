#pragma once

#include <cstdint>

#include "platform/keyboard.h"

namespace gravbox {

// Key `key` is put in the keyboard buffer just before pass `pass` (from 1) polls.
// 64 bits on every build: a page left open runs past 2^31 passes.
struct ScriptedKey {
  std::int64_t pass;
  Key key;
};

}  // namespace gravbox
