// Every one of the 2^32 floats through sine, cosine and arctangent, against
// MPFR's correctly rounded values: prints per function the inputs checked and
// the mismatches, and exits non-zero on any. `real_functions_exhaustive N`
// checks one input in N instead (a quick look; the full run takes minutes).
// Also counts, for information, where the C library's float functions differ.
#include <mpfr.h>

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/real_functions.h"

namespace {

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

struct Checked {
  const char* name;
  float (*ours)(float);
  float (*library)(float);
  MpfrFunction reference;
  std::atomic<std::uint64_t> inputs{0};
  std::atomic<std::uint64_t> mismatches{0};
  std::atomic<std::uint64_t> libraryDiffers{0};
};

float librarySine(float v) { return std::sin(v); }
float libraryCosine(float v) { return std::cos(v); }
float libraryArctangent(float v) { return std::atan(v); }

Checked checked[] = {
    {"sine", gravbox::sine, librarySine, mpfr_sin},
    {"cosine", gravbox::cosine, libraryCosine, mpfr_cos},
    {"arctangent", gravbox::arctangent, libraryArctangent, mpfr_atan},
};

std::mutex printing;
constexpr int mismatchesShown = 20;

std::uint32_t bitsOf(float v) {
  std::uint32_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Equal as floats go here: the same bits, or both not a number.
bool same(float a, float b) { return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b)); }

// The input of index i when checking one in `stride`: spread within each block.
std::uint32_t inputOf(std::uint64_t i, std::uint64_t stride) {
  return static_cast<std::uint32_t>(i * stride + (i * 2654435761U) % stride);
}

void work(std::atomic<std::uint64_t>& nextBlock, std::uint64_t count, std::uint64_t stride) {
  // A float's range and precision: subnormals down to 2^-149, below 2^128.
  mpfr_set_emin(-148);
  mpfr_set_emax(128);
  mpfr_t in;
  mpfr_t out;
  mpfr_init2(in, 24);
  mpfr_init2(out, 24);
  constexpr std::uint64_t blockSize = 1U << 16U;
  for (;;) {
    const std::uint64_t first = nextBlock.fetch_add(blockSize);
    if (first >= count) break;
    const std::uint64_t last = first + blockSize < count ? first + blockSize : count;
    for (Checked& c : checked) {
      std::uint64_t wrong = 0;
      std::uint64_t differs = 0;
      for (std::uint64_t i = first; i < last; ++i) {
        const std::uint32_t bits = inputOf(i, stride);
        float x = 0.0F;
        std::memcpy(&x, &bits, sizeof x);
        const float ours = c.ours(x);
        float expected = 0.0F;
        if (std::isnan(x)) {
          expected = x;
        } else {
          mpfr_set_flt(in, x, MPFR_RNDN);
          const int t = c.reference(out, in, MPFR_RNDN);
          mpfr_subnormalize(out, t, MPFR_RNDN);
          expected = mpfr_get_flt(out, MPFR_RNDN);
        }
        differs += !same(c.library(x), expected);
        if (same(ours, expected)) continue;
        if (++wrong + c.mismatches.load() <= mismatchesShown) {
          const std::lock_guard<std::mutex> lock(printing);
          std::printf("%s(%a) [0x%08" PRIx32 "]: %a [0x%08" PRIx32 "], MPFR %a [0x%08" PRIx32 "]\n", c.name,
                      static_cast<double>(x), bits, static_cast<double>(ours), bitsOf(ours),
                      static_cast<double>(expected), bitsOf(expected));
        }
      }
      c.inputs += last - first;
      c.mismatches += wrong;
      c.libraryDiffers += differs;
    }
  }
  mpfr_clear(in);
  mpfr_clear(out);
  mpfr_free_cache();
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t stride = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1;
  if (stride == 0 || stride > (1U << 30U)) {
    std::fprintf(stderr, "real_functions_exhaustive: the stride must be a whole number from 1 to 2^30\n");
    return 2;
  }
  const std::uint64_t count = (std::uint64_t{1} << 32U) / stride;
  const unsigned threads = std::thread::hardware_concurrency() != 0 ? std::thread::hardware_concurrency() : 1;
  const auto start = std::chrono::steady_clock::now();

  std::atomic<std::uint64_t> nextBlock{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, std::ref(nextBlock), count, stride);
  for (std::thread& t : pool) t.join();

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bool allRight = true;
  for (const Checked& c : checked) {
    std::printf("%-10s %10" PRIu64 " inputs, %" PRIu64 " mismatches (the C library's float function differs on %" PRIu64
                ")\n",
                c.name, c.inputs.load(), c.mismatches.load(), c.libraryDiffers.load());
    allRight = allRight && c.mismatches.load() == 0;
  }
  std::printf("%.1f s on %u threads\n", seconds, threads);
  return allRight ? 0 : 1;
}
