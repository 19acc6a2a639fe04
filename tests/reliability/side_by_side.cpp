#include "side_by_side.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/platform_state.h"
#include "simulation/step.h"
#include "state/program_state.h"

namespace gravbox::reliability {

namespace {

// Copies and compares of the state, many of them each pass. This file is
// built without the sanitizers in the fuzzer, but a memcpy or memcmp call
// still reaches their interceptors, which check the shadow of every byte:
// that cost more than the copies themselves. Clang copies inline, in blocks
// of 64 bytes (one inline copy of a whole row or table becomes rep movs, slow
// to start); the compares are ORs of XORs, vectorized, with no library call.
template <class T>
void copyOver(T& to, const T& from) {
  static_assert(std::is_trivially_copyable_v<T>);
  auto* d = reinterpret_cast<unsigned char*>(&to);
  const auto* s = reinterpret_cast<const unsigned char*>(&from);
#if defined(__clang__)
  constexpr std::size_t block = 64, whole = sizeof(T) / block * block;
  for (std::size_t k = 0; k < whole; k += block) __builtin_memcpy_inline(d + k, s + k, block);
  if constexpr (sizeof(T) % block != 0) __builtin_memcpy_inline(d + whole, s + whole, sizeof(T) % block);
#else
  std::memcpy(d, s, sizeof(T));
#endif
}

template <class T>
bool sameObject(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T>);
  const auto* u = reinterpret_cast<const unsigned char*>(&a);
  const auto* v = reinterpret_cast<const unsigned char*>(&b);
  std::uint64_t differs = 0;
  constexpr std::size_t whole = sizeof(T) / 8 * 8;
  for (std::size_t k = 0; k < whole; k += 8) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, u + k, sizeof x);
    std::memcpy(&y, v + k, sizeof y);
    differs |= x ^ y;
  }
  for (std::size_t k = whole; k < sizeof(T); ++k) differs |= static_cast<unsigned>(u[k] ^ v[k]);
  return differs == 0;
}

bool sameRow(const std::uint8_t* a, const std::uint8_t* b) {
  std::uint64_t differs = 0;
  for (int x = 0; x < screenWidth; x += 8) {
    std::uint64_t u = 0, v = 0;
    std::memcpy(&u, a + x, sizeof u);
    std::memcpy(&v, b + x, sizeof v);
    differs |= u ^ v;
  }
  return differs == 0;
}

// The row marks, eight rows to a word: most words are 0, and a loop over
// the rows one by one, a few of them each pass, cost more than the rows it
// found.
static_assert(screenHeight % 8 == 0);
constexpr int markWords = screenHeight / 8;

std::uint64_t markWord(const bool* marks, int w) {
  std::uint64_t word = 0;
  std::memcpy(&word, marks + 8 * w, sizeof word);
  return word;
}

template <class F>
void forEachMarkedRow(const bool* marks, F f) {
  for (int w = 0; w < markWords; ++w)
    if (markWord(marks, w) != 0)
      for (int y = 8 * w; y < 8 * w + 8; ++y)
        if (marks[y]) f(y);
}

// The state before the step, and what the plain one left of what is
// compared. The screen is copied only by the rows that change: a step
// changes a few of its 480 rows, and a whole copy three times a step would
// cost most of the fuzzer's time.
ProgramState programBefore;
struct PlatformBefore {
  KeyBuffer keyboard;
  RandomState random;
  FaultRegister faults;
  ScreenWatch watch;
  bool rowChanged[screenHeight];
  bool changed;
};
PlatformBefore platformBefore;
struct Plain {
  BodyTable bodies;
  Switches switches;
  World world;
  RandomState random;
  FaultRegister faults;
  bool rowChanged[screenHeight];
  bool changed;
};
Plain plain;
// The pixels as they stood when the step began, and the rows the plain step left.
std::uint8_t pixelsBefore[screenHeight][screenWidth];
std::uint8_t plainPixels[screenHeight][screenWidth];

// Each part of platformBefore with its part of the platform's state, in one
// list for keeping and restoring both.
template <class F>
void withPlatformParts(F f) {
  f(platformBefore.keyboard, platformState.keyboard);
  f(platformBefore.random, platformState.random);
  f(platformBefore.faults, platformState.faults);
  f(platformBefore.watch, screen.watch);
  f(platformBefore.rowChanged, screen.rowChanged);
  f(platformBefore.changed, screen.changed);
}

void keepPlatformBefore() {
  withPlatformParts([](auto& kept, const auto& now) { copyOver(kept, now); });
}

void restorePlatformBefore() {
  withPlatformParts([](const auto& kept, auto& now) { copyOver(now, kept); });
}

void keepPlain() {
  copyOver(plain.bodies, bodies);
  copyOver(plain.switches, switches);
  copyOver(plain.world, programState.world);
  copyOver(plain.random, platformState.random);
  copyOver(plain.faults, platformState.faults);
  copyOver(plain.rowChanged, screen.rowChanged);
  plain.changed = screen.changed;
}

// Rows drawn since the last step (a command, a setup, a reset) catch up first.
void rememberPixels() {
  for (int y = 0; y < screenHeight; ++y)
    if (!sameRow(pixelsBefore[y], screen.pixels[y])) copyOver(pixelsBefore[y], screen.pixels[y]);
}

// The first catch-up after forgetSideBySide looks at every row: the screen
// may have been reset unmarked since.
bool wholeScreenNext = true;

void catchUpMarkedRows() {
  if (wholeScreenNext) {
    rememberPixels();
    wholeScreenNext = false;
    return;
  }
  forEachMarkedRow(screen.rowChanged, [](int y) { copyOver(pixelsBefore[y], screen.pixels[y]); });
}

// No row marked; not const, or the compiler makes the copy a call to memset again.
bool noRows[screenHeight] = {};

// The step's own row marks, from none: the rows it changed.
void clearRowMarks() {
  copyOver(screen.rowChanged, noRows);
  screen.changed = false;
}

char difference[320];
char firstDifference[320];
long steps = 0;

const char* const fieldNames[] = {"x", "y", "vx", "vy", "mass", "prevX", "prevY"};

// By memcpy, not std::bit_cast: the web build's C++ library has no bit_cast.
bool sameBits(float a, float b) {
  std::uint32_t x = 0, y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

bool compareBodies() {
  if (sameObject(plain.bodies, bodies)) return true;
  const BodyTable& fast = bodies;
  const float* plainFields[] = {plain.bodies.x,    plain.bodies.y,     plain.bodies.vx,   plain.bodies.vy,
                                plain.bodies.mass, plain.bodies.prevX, plain.bodies.prevY};
  const float* fastFields[] = {fast.x, fast.y, fast.vx, fast.vy, fast.mass, fast.prevX, fast.prevY};
  for (int i = 0; i < bodySlots; ++i)
    for (int f = 0; f < 7; ++f)
      if (!sameBits(plainFields[f][i], fastFields[f][i])) {
        std::snprintf(difference, sizeof difference, "body %d %s: plain %a, fast %a", i, fieldNames[f],
                      static_cast<double>(plainFields[f][i]), static_cast<double>(fastFields[f][i]));
        return false;
      }
  return true;
}

// The first difference, row by row: what compareScreens reports.
bool findScreenDifference(bool byMarkedRows) {
  for (int y = 0; y < screenHeight; ++y) {
    if (plain.rowChanged[y] != screen.rowChanged[y]) {
      std::snprintf(difference, sizeof difference, "row %d changed: plain %d, fast %d", y, plain.rowChanged[y],
                    screen.rowChanged[y]);
      return false;
    }
    if (byMarkedRows && !plain.rowChanged[y]) continue;
    // A row that the plain step did not change must still show what it did
    // before, even if the fast step changed it without marking it.
    const std::uint8_t* plainRow = plain.rowChanged[y] ? plainPixels[y] : pixelsBefore[y];
    if (sameRow(plainRow, screen.pixels[y])) continue;
    int x = 0;
    while (plainRow[x] == screen.pixels[y][x]) ++x;
    std::snprintf(difference, sizeof difference, "pixel (%d, %d): plain %d, fast %d", x, y, plainRow[x],
                  screen.pixels[y][x]);
    return false;
  }
  if (plain.changed != screen.changed) {
    std::snprintf(difference, sizeof difference, "screen changed: plain %d, fast %d", plain.changed,
                  screen.changed);
    return false;
  }
  return true;
}

// The same marks, and the same pixels on the rows that the plain step marked
// (every row, unless byMarkedRows): the usual case, found without a look at
// the rows that neither step marked.
bool compareScreens(bool byMarkedRows) {
  if (!byMarkedRows) return findScreenDifference(false);
  bool same = sameObject(plain.rowChanged, screen.rowChanged) && plain.changed == screen.changed;
  if (same)
    forEachMarkedRow(plain.rowChanged, [&](int y) { same = same && sameRow(plainPixels[y], screen.pixels[y]); });
  return same || findScreenDifference(true);
}

bool compareTheRest() {
  const RandomState& fast = platformState.random;
  if (plain.random.state != fast.state || plain.random.scriptUsed != fast.scriptUsed) {
    std::snprintf(difference, sizeof difference, "random numbers drawn differ (scripted: plain %zu, fast %zu)",
                  plain.random.scriptUsed, fast.scriptUsed);
    return false;
  }
  if (plain.faults.first != platformState.faults.first) {
    std::snprintf(difference, sizeof difference, "fault: plain %s, fast %s", faultName(plain.faults.first),
                  faultName(platformState.faults.first));
    return false;
  }
  // Switches and world constants: the step only reads them.
  if (!sameObject(plain.switches, switches) || !sameObject(plain.world, programState.world)) {
    std::snprintf(difference, sizeof difference, "switches or world constants differ");
    return false;
  }
  return true;
}

const char* stepBothWays(bool byMarkedRows) {
  if (byMarkedRows)
    catchUpMarkedRows();
  else
    rememberPixels();
  copyOver(programBefore, programState);
  keepPlatformBefore();

  clearRowMarks();
  plainSimulationStep();
  keepPlain();
  forEachMarkedRow(plain.rowChanged, [](int y) {
    copyOver(plainPixels[y], screen.pixels[y]);
    copyOver(screen.pixels[y], pixelsBefore[y]);
  });

  copyOver(programState, programBefore);
  restorePlatformBefore();
  clearRowMarks();
  simulationStep();
  ++steps;
  difference[0] = '\0';
  const bool same = compareBodies() && compareScreens(byMarkedRows) && compareTheRest();
  // The row marks as the step alone would leave them: those from before, and
  // its own (bools, so a byte-wise OR of the words).
  for (int w = 0; w < markWords; ++w) {
    const std::uint64_t word = markWord(screen.rowChanged, w) | markWord(platformBefore.rowChanged, w);
    std::memcpy(screen.rowChanged + 8 * w, &word, sizeof word);
  }
  screen.changed = screen.changed || platformBefore.changed;
  return same ? "" : difference;
}

void keepFirst(const char* d) {
  if (d[0] != '\0' && firstDifference[0] == '\0')
    std::snprintf(firstDifference, sizeof firstDifference, "step %ld: %s", steps, d);
}

}  // namespace

const char* stepSideBySide() { return stepBothWays(false); }

void sideBySideStep() { keepFirst(stepSideBySide()); }

void sideBySideStepByMarkedRows() { keepFirst(stepBothWays(true)); }

void rememberMarkedRows() { catchUpMarkedRows(); }

const char* unmarkedChange() {
  catchUpMarkedRows();
  for (int y = 0; y < screenHeight; ++y) {
    if (sameRow(pixelsBefore[y], screen.pixels[y])) continue;
    int x = 0;
    while (pixelsBefore[y][x] == screen.pixels[y][x]) ++x;
    std::snprintf(difference, sizeof difference, "pixel (%d, %d) changed from %d to %d, its row unmarked", x, y,
                  pixelsBefore[y][x], screen.pixels[y][x]);
    return difference;
  }
  return "";
}

const char* firstSideBySideDifference() { return firstDifference; }
long sideBySideSteps() { return steps; }

void forgetSideBySide() {
  firstDifference[0] = '\0';
  steps = 0;
  wholeScreenNext = true;
}

}  // namespace gravbox::reliability
