#pragma once
// The host in a real window, through SDL2. Of the program, only hosts/window
// knows SDL: this host, its keys (sdl_keys), its pixels (window_surface) and
// the watch on the display's connection (display_connection). This header
// includes none of it; the ticks of Timings are SDL's performance counter's.

#include <memory>

#include "platform/host.h"

namespace gravbox {

// The window, its surface and what it shows now; only sdl_host.cpp knows it.
struct WindowState;

class SdlHost : public Host {
 public:
  SdlHost();
  ~SdlHost() override;

  void openScreen() override;
  // While the simulation is halted and no key waits, this waits for the next
  // event instead of returning at once: a halted program leaves the core idle.
  void service() override;
  float secondsSinceMidnight() override;

  // What the host did, for the measurements of the benchmarks; counting costs
  // nothing next to a present.
  struct Timings {
    unsigned long long presents = 0;
    unsigned long long firstPresentTick = 0;  // SDL performance counter
    // From a key's arrival to the start of the present that shows its drawing.
    unsigned long long keyLatencySamples = 0;
    unsigned long long keyLatencyTicksTotal = 0;
    unsigned long long keyLatencyTicksWorst = 0;
    unsigned long long lastKeyShownTick = 0;  // the start of the present that counted the last sample
    // How long the presents themselves take.
    unsigned long long presentTicksTotal = 0;
    unsigned long long presentTicksWorst = 0;
  };
  const Timings& timings() const;

  // Shows the whole framebuffer at once, refresh or not: for the benchmarks.
  void presentAll();

 protected:
  void endHere(int status) override;
  void failHere(const char* line) override;

 private:
  std::unique_ptr<WindowState> state_;
};

}  // namespace gravbox
