// Passes per second of the headless host's unpaced loop, from the orbits at
// noon, with the lanes given: what the web bench holds the page against,
// natively with SSE2's four lanes (the width of WebAssembly's SIMD128) and
// with the best lanes this processor has.
//   gravbox_native_passes sse2|best PASSES
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hosts/headless/headless_host.h"
#include "simulation/gravity_simd.h"

int main(int argc, char** argv) {
  using gravbox::LaneSet;
  if (argc != 3 || (std::strcmp(argv[1], "sse2") != 0 && std::strcmp(argv[1], "best") != 0)) {
    std::fprintf(stderr, "usage: gravbox_native_passes sse2|best PASSES\n");
    return 2;
  }
  const bool sse2 = std::strcmp(argv[1], "sse2") == 0;
  if (sse2 && gravbox::bestLaneSet() == LaneSet::none) {
    std::fprintf(stderr, "gravbox_native_passes: no SSE2 lanes on this processor\n");
    return 1;
  }
  gravbox::useLaneSet(sse2 ? LaneSet::sse2 : gravbox::bestLaneSet());
  const long passes = std::atol(argv[2]);
  gravbox::HeadlessHost host(43200.0F, {}, passes);
  const auto started = std::chrono::steady_clock::now();
  const gravbox::RunResult result = host.run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (result.ended || result.passes != passes) {
    std::fprintf(stderr, "gravbox_native_passes: the run ended after %ld passes: %s\n", result.passes,
                 result.failure);
    return 1;
  }
  std::printf("%.0f\n", static_cast<double>(passes) / seconds);
  return 0;
}
