/*
 * Passes keys from pushKey to pollKey through a ring in platformState, where count tells full from
 * empty.
 */
#include "platform/keyboard.h"

#include "platform/host.h"
#include "platform/platform_state.h"

namespace gravbox {

bool pushKey(Key key) {
  KeyBuffer& ring = platformState.keyboard;
  // An empty key is refused because pollKey returns one to say that nothing waits.
  if (key.empty() || ring.count == keyBufferCapacity) return false;
  // With oldest 250 and count 10, the key lands in slot 260 % 256 = 4.
  ring.keys[(ring.oldest + ring.count) % keyBufferCapacity] = key;
  ++ring.count;
  return true;
}

Key pollKey() {
  // Service comes first, so a key pushed during it can be returned by this same call.
  host().service();
  KeyBuffer& ring = platformState.keyboard;
  if (ring.count == 0) return Key{};
  const Key key = ring.keys[ring.oldest];
  ring.oldest = (ring.oldest + 1) % keyBufferCapacity;
  --ring.count;
  return key;
}

int keysWaiting() { return platformState.keyboard.count; }

void clearKeyboard() { platformState.keyboard = KeyBuffer{}; }

}  // namespace gravbox
