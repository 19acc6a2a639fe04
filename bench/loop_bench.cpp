// A pass of the main loop on the headless host: the host's own cost per pass.
#include <benchmark/benchmark.h>

#include "platform/headless_host.h"

namespace gravbox {
namespace {

void BM_HeadlessPass(benchmark::State& state) {
  constexpr long passes = 10000;
  for (auto _ : state) {
    HeadlessHost h(43200.0F, {}, passes);
    benchmark::DoNotOptimize(h.run());
  }
  state.SetItemsProcessed(state.iterations() * passes);
}
BENCHMARK(BM_HeadlessPass);

}  // namespace
}  // namespace gravbox
