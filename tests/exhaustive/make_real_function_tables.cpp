// Prints platform/real_function_tables.h, its constants computed with MPFR at
// 400 bits and rounded to nearest. With a file name, checks that file instead
// and exits non-zero when it differs.
#include <mpfr.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// mpfr_get_ui returns an unsigned long, so a narrower one could not hold a 64-bit word of 2/pi.
static_assert(sizeof(unsigned long) == 8, "a 2/pi word is read as one unsigned long");

namespace {

constexpr mpfr_prec_t workingBits = 400;

// The whole header is gathered here before anything is written, so the same text can be either
// printed or compared with a file.
std::string text;

// One call adds at most 255 characters; vsnprintf silently drops the rest, so longer passages must
// be split over several calls.
void print(const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  text += line;
}

void printDouble(const mpfr_t v) { print("%a", mpfr_get_d(v, MPFR_RNDN)); }

// v as an unevaluated sum of two doubles, hi + lo.
void printDoubleDouble(const mpfr_t v) {
  // At 400 bits v - hi is exact, so lo is rounded only once, from the true remainder. It may be
  // negative, since hi is the nearest double and can lie above v.
  mpfr_t rest;
  mpfr_init2(rest, workingBits);
  const double hi = mpfr_get_d(v, MPFR_RNDN);
  mpfr_sub_d(rest, v, hi, MPFR_RNDN);
  print("{%a, %a}", hi, mpfr_get_d(rest, MPFR_RNDN));
  mpfr_clear(rest);
}

}  // namespace

int main(int argc, char** argv) {
  print("#pragma once\n// Constants of the real functions, printed by\n"
        "// tests/exhaustive/make_real_function_tables.cpp from MPFR at 400 bits.\n"
        "#include <cstdint>\n\n#include \"platform/double_double.h\"\n\nnamespace gravbox::tables {\n\n");
  mpfr_t pi;
  mpfr_t v;
  mpfr_init2(pi, workingBits);
  mpfr_init2(v, workingBits);
  mpfr_const_pi(pi, MPFR_RNDN);

  print("// 2/pi's first 256 fractional bits, 64 to a word, after a word of the zero\n"
        "// bits above the point, so that a window may start left of the point.\n");
  print("constexpr std::uint64_t twoOverPiBits[] = {\n    0x0000000000000000,");
  mpfr_ui_div(v, 2, pi, MPFR_RNDN);
  for (int w = 0; w < 4; ++w) {
    // Moves the next 64 fractional bits above the point, where floor takes them; subtracting them
    // leaves a fraction below 1 for the next turn. 2/pi is 0.6366..., and 0.6366 * 16 is 10.19, so
    // the first word begins with the hex digit a.
    mpfr_mul_2ui(v, v, 64, MPFR_RNDN);
    mpfr_t whole;
    mpfr_init2(whole, workingBits);
    mpfr_floor(whole, v);
    const std::uint64_t word = mpfr_get_ui(whole, MPFR_RNDN);
    mpfr_sub(v, v, whole, MPFR_RNDN);
    mpfr_clear(whole);
    print(" 0x%016" PRIx64 ",", word);
  }
  print("\n};\n\n");

  print("constexpr DoubleDouble halfPi = ");
  mpfr_div_ui(v, pi, 2, MPFR_RNDN);
  printDoubleDouble(v);
  print(";\nconstexpr double piOver64 = ");
  mpfr_div_ui(v, pi, 64, MPFR_RNDN);
  printDouble(v);
  print(";\n");
  print("// pi/64 in parts of 32, 32 and 53 bits: j times either of the first two\n"
        "// is exact for j below 2^21.\n");
  print("constexpr double piOver64Parts[3] = {");
  mpfr_t part;
  mpfr_t left;
  mpfr_init2(left, workingBits);
  mpfr_div_ui(left, pi, 64, MPFR_RNDN);
  // Each part is rounded from what the earlier ones left over, so the order matters and the three
  // sum to pi/64. A 32-bit part times a j of at most 21 bits needs at most 53 bits, which a double
  // holds.
  for (const mpfr_prec_t bits : {32, 32, 53}) {
    mpfr_init2(part, bits);
    mpfr_set(part, left, MPFR_RNDN);
    mpfr_sub(left, left, part, MPFR_RNDN);
    // The width 53 also marks the last part, which takes no comma after it.
    print(bits == 53 ? "%a" : "%a, ", mpfr_get_d(part, MPFR_RNDN));
    mpfr_clear(part);
  }
  mpfr_clear(left);
  print("};\n\n");

  // A cosine is the sine a quarter turn, or 32 steps, further on: cos(100 pi / 64) is entry 132 -
  // 128 = 4.
  print("// sin(j pi / 64); cos(j pi / 64) is entry j + 32, modulo 128.\n");
  print("constexpr double sineOfStep[128] = {\n");
  for (int j = 0; j < 128; ++j) {
    // Each angle is worked out afresh from pi, so no error builds up from entry to entry.
    mpfr_mul_ui(v, pi, static_cast<unsigned>(j), MPFR_RNDN);
    mpfr_div_ui(v, v, 64, MPFR_RNDN);
    mpfr_sin(v, v, MPFR_RNDN);
    // sin(j pi / 64) is exactly 0 or +-1 at the quarter turns.
    if (j % 32 == 0) mpfr_set_si(v, j == 32 ? 1 : (j == 96 ? -1 : 0), MPFR_RNDN);
    print("    ");
    printDouble(v);
    print(",\n");
  }
  print("};\n\n");

  print("// atan(k / 64).\n");
  print("constexpr DoubleDouble arctangentOfStep[65] = {\n");
  // The end is included, hence 65 entries, from atan(0) = 0 to atan(1) = pi/4.
  for (int k = 0; k <= 64; ++k) {
    mpfr_set_ui(v, static_cast<unsigned>(k), MPFR_RNDN);
    mpfr_div_ui(v, v, 64, MPFR_RNDN);
    mpfr_atan(v, v, MPFR_RNDN);
    print("    ");
    printDoubleDouble(v);
    print(",\n");
  }
  print("};\n");
  print("\n}  // namespace gravbox::tables\n");
  mpfr_clear(v);
  mpfr_clear(pi);
  mpfr_free_cache();

  if (argc < 2) {
    std::fputs(text.c_str(), stdout);
    return 0;
  }
  std::ifstream file(argv[1]);
  std::stringstream contents;
  contents << file.rdbuf();
  // The comparison is character for character, so a changed space counts too. A file that cannot
  // be opened reads as empty and is reported as different.
  if (contents.str() == text) return 0;
  std::fprintf(stderr, "%s differs from the tables MPFR gives: print them again with make_real_function_tables\n",
               argv[1]);
  return 1;
}
