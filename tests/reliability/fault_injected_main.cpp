// gravbox with one arithmetic fault, a division by zero, made at the first
// pass of the main loop: a build for the end-to-end test of the fault report
// only, never the program that is shipped, which has no way to inject one.
#include "platform/faults.h"
#include "platform/host.h"
#include "hosts/window/sdl_host.h"
#include "shell/startup.h"

namespace {

class FaultingWindow : public gravbox::SdlHost {
 public:
  void service() override {
    if (!faulted_) {
      faulted_ = true;
      gravbox::recordFault(gravbox::Fault::divisionByZero, "an injected test fault");
    }
    SdlHost::service();
  }

 private:
  bool faulted_ = false;
};

}  // namespace

int main() {
  static FaultingWindow window;
  gravbox::useHost(window);
  gravbox::runProgram();
}
