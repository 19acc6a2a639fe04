// The real functions, one call per iteration, beside the C library's float
// versions on the same inputs: angles across the gauges' heading range
// (-3pi/2, pi/2], and quotients vy / vx of every size for the arctangent.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "platform/real_functions.h"

namespace gravbox {
namespace {

constexpr std::size_t inputCount = 1024;

// A fixed linear congruential sequence in [0, 1): the same inputs on every run.
std::array<float, inputCount> uniformInputs() {
  std::array<float, inputCount> v{};
  std::uint32_t s = 12345;
  for (float& x : v) {
    s = s * 1664525U + 1013904223U;
    x = static_cast<float>(s >> 8U) * 0x1p-24F;
  }
  return v;
}

std::array<float, inputCount> headings() {
  std::array<float, inputCount> v = uniformInputs();
  for (float& x : v) x = 2.0F * 3.14159265F * x - 4.71238898F;
  return v;
}

// tan of uniform angles: mostly of order 1, with a tail to the thousands.
std::array<float, inputCount> quotients() {
  std::array<float, inputCount> v = uniformInputs();
  for (float& x : v) x = static_cast<float>(std::tan(3.14159265 * (static_cast<double>(x) - 0.5)));
  return v;
}

template <float (*function)(float), std::array<float, inputCount> (*inputs)()>
void BM_Function(benchmark::State& state) {
  const std::array<float, inputCount> in = inputs();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(function(in[i]));
    i = (i + 1) & (inputCount - 1);
  }
}

float librarySine(float v) { return std::sin(v); }
float libraryCosine(float v) { return std::cos(v); }
float libraryArctangent(float v) { return std::atan(v); }

BENCHMARK(BM_Function<sine, headings>)->Name("BM_Sine");
BENCHMARK(BM_Function<librarySine, headings>)->Name("BM_LibrarySinf");
BENCHMARK(BM_Function<cosine, headings>)->Name("BM_Cosine");
BENCHMARK(BM_Function<libraryCosine, headings>)->Name("BM_LibraryCosf");
BENCHMARK(BM_Function<arctangent, quotients>)->Name("BM_Arctangent");
BENCHMARK(BM_Function<libraryArctangent, quotients>)->Name("BM_LibraryAtanf");

}  // namespace
}  // namespace gravbox
