#pragma once
// The host in a real window, through SDL2. The only code that knows SDL.

#include <memory>

#include "platform/host.h"

namespace gravbox {

class SdlHost : public Host {
 public:
  SdlHost();
  ~SdlHost() override;

  void openScreen() override;
  void service() override;
  float secondsSinceMidnight() override;

  struct State;

 protected:
  void endHere(int status) override;
  void failHere(const char* line) override;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace gravbox
