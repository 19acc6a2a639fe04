// Nothing is allocated after start-up: every allocation in this binary is
// counted, and the count must not move across 10^5 passes of the main loop
// that use every command but "x".
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "hosts/headless/headless_host.h"

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace {
bool counting = false;
long allocations = 0;
}  // namespace

extern "C" void* malloc(std::size_t n) {
  if (counting) ++allocations;
  return __libc_malloc(n);
}
extern "C" void* calloc(std::size_t n, std::size_t size) {
  if (counting) ++allocations;
  return __libc_calloc(n, size);
}
extern "C" void* realloc(void* p, std::size_t n) {
  if (counting) ++allocations;
  return __libc_realloc(p, n);
}
extern "C" void free(void* p) { __libc_free(p); }

void* operator new(std::size_t n) {
  if (counting) ++allocations;
  if (void* p = __libc_malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, std::size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::size_t) noexcept { __libc_free(p); }

namespace gravbox {
namespace {

constexpr long passLimit = 100000;

// Counts from the first pass to the last one, start-up and the run's end left out.
class CountingHost : public HeadlessHost {
 public:
  using HeadlessHost::HeadlessHost;

 protected:
  void beforePass(std::int64_t pass) override {
    if (pass == 1) counting = true;
    if (pass == passLimit) counting = false;
  }
};

TEST(NoAllocation, AfterStartUpAcrossEveryCommandButExit) {
  // Every switch on and off again, erase, scatter and orbits, halts that are lifted.
  const char cycle[] = "gtcfesphhgtcfpsheh";
  std::vector<ScriptedKey> script;
  for (long pass = 10; pass < passLimit - 10; pass += 97)
    script.push_back({pass, Key::character(static_cast<unsigned char>(cycle[script.size() % (sizeof cycle - 1)]))});
  script.push_back({500, Key::extended(72)});
  script.push_back({501, Key::character('G')});

  CountingHost h(43200.0F, script, passLimit);
  const RunResult r = h.run();
  ASSERT_FALSE(r.ended) << r.failure;
  EXPECT_EQ(r.passes, passLimit);
  EXPECT_EQ(allocations, 0);
}

TEST(NoAllocation, TheCounterSeesAnAllocation) {
  counting = true;
  auto* p = new int(3);
  counting = false;
  delete p;
  EXPECT_EQ(allocations, 1);
  allocations = 0;
}

}  // namespace
}  // namespace gravbox
