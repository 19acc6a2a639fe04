#pragma once

#include "platform/keyboard.h"

namespace gravbox {

// The position of the whole key within commandKeys, counted from 1; 0 when it
// does not occur. A two-character extended key never matches.
int commandPosition(const Key& key);

// Stores the key's position in commandIndex (0 included) and runs its command.
void dispatchCommand(const Key& key);

}  // namespace gravbox
