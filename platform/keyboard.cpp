#include "platform/keyboard.h"

#include "platform/host.h"

namespace gravbox {

namespace {
struct KeyRing {
  Key keys[keyBufferCapacity];
  int oldest = 0;
  int count = 0;
};
KeyRing ring;
}  // namespace

bool pushKey(Key key) {
  if (key.empty() || ring.count == keyBufferCapacity) return false;
  ring.keys[(ring.oldest + ring.count) % keyBufferCapacity] = key;
  ++ring.count;
  return true;
}

Key pollKey() {
  host().service();
  if (ring.count == 0) return Key{};
  const Key key = ring.keys[ring.oldest];
  ring.oldest = (ring.oldest + 1) % keyBufferCapacity;
  --ring.count;
  return key;
}

int keysWaiting() { return ring.count; }

void clearKeyboard() { ring = KeyRing{}; }

}  // namespace gravbox
