/*
 * Holds the one current host, not owned, that host() hands out, and wraps each host's own ending
 * so that control never comes back.
 */
#include "platform/host.h"

#include <cstdio>
#include <cstdlib>

namespace gravbox {

namespace {
Host* currentHost = nullptr;
}

void useHost(Host& h) { currentHost = &h; }

Host::~Host() {
  // Destroying a host that useHost has already replaced must leave its successor in place.
  if (currentHost == this) currentHost = nullptr;
}

Host& host() {
  if (currentHost == nullptr) {
    std::fputs("gravbox: internal error: no host was set up before the program started\n", stderr);
    std::exit(1);
  }
  return *currentHost;
}

void Host::end(int status) {
  endHere(status);
  std::abort();  // no host returns from endHere
}

void Host::fail(const char* line) {
  failHere(line);
  std::abort();  // no host returns from failHere
}

void endProgram() { host().end(0); }

}  // namespace gravbox
