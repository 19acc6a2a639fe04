// The suite's share of the checks against MPFR: the real functions at the
// inputs where they are hardest to round, and the start-up trigonometry
// tables entry by entry. The full run over every float is make check-functions.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdio>
#include <string>

#include "platform/real_functions.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

using MpfrFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// MPFR's float nearest f(x): f at 24 bits, rounded once.
float correctlyRounded(MpfrFunction f, float x) {
  mpfr_t in, out;
  mpfr_init2(in, 24);
  mpfr_init2(out, 24);
  mpfr_set_flt(in, x, MPFR_RNDN);
  f(out, in, MPFR_RNDN);
  const float v = mpfr_get_flt(out, MPFR_RNDN);
  mpfr_clears(in, out, static_cast<mpfr_ptr>(nullptr));
  return v;
}

std::string hex(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
  return text;
}

struct HardCase {
  const char* name;
  float (*ours)(float);
  MpfrFunction reference;
  float x;
};

// Found by sweeping every float: the four magnitudes whose results the double
// path alone rounds the wrong way (it is wrong on no other), then the results
// nearest a rounding boundary, within 5e-9 of an ulp, and results that a short
// reduction taken beyond 2^10 would get wrong.
const HardCase hardCases[] = {
    // Only the double-double path rounds these right.
    {"arctangent", arctangent, mpfr_atan, 0x1.1ad646p-4F},  // 0x1.1a6386p-4
    {"sine", sine, mpfr_sin, 0x1.33333p+13F},               // -0x1.63f4bap-2
    {"cosine", cosine, mpfr_cos, 0x1.3170fp+63F},
    {"cosine", cosine, mpfr_cos, 0x1.2b9622p+67F},
    {"sine", sine, mpfr_sin, -0x1.33333p+13F},
    {"cosine", cosine, mpfr_cos, -0x1.3170fp+63F},
    {"arctangent", arctangent, mpfr_atan, -0x1.1ad646p-4F},
    // Nearest a boundary, over the ranges and paths of each function.
    {"cosine", cosine, mpfr_cos, 0x1.887814p+51F},
    {"cosine", cosine, mpfr_cos, 0x1.96344ep+117F},
    {"cosine", cosine, mpfr_cos, 0x1.20ffccp-7F},  // no reduction at all
    {"sine", sine, mpfr_sin, 0x1.487e0cp+103F},
    {"sine", sine, mpfr_sin, 0x1.95f654p+44F},
    {"sine", sine, mpfr_sin, 0x1.e35bc6p+7F},  // the short reduction
    {"arctangent", arctangent, mpfr_atan, 0x1.ac6ff4p-10F},
    {"arctangent", arctangent, mpfr_atan, 0x1.f83792p-9F},
    {"arctangent", arctangent, mpfr_atan, 0x1.6afe3ap+1F},  // above 1: pi/2 less atan(1/x)
    {"arctangent", arctangent, mpfr_atan, 0x1.e00a3p+25F},  // just below where it is flat
    // Beyond 2^18 the steps of pi/64 no longer come off exactly in double.
    {"sine", sine, mpfr_sin, 0x1.283baep+18F},  // 0x1.60fcdcp-5
    {"cosine", cosine, mpfr_cos, 0x1.0000a2p+18F},
    {"cosine", cosine, mpfr_cos, 0x1.fffe94p+19F},
};

TEST(HardCases, EachRoundsAsMpfrDoes) {
  for (const HardCase& c : hardCases) {
    EXPECT_EQ(hex(c.ours(c.x)), hex(correctlyRounded(c.reference, c.x))) << c.name << "(" << hex(c.x) << ")";
  }
}

// The tables hold cos and sin of k/100 exactly, each rounded once to a float.
TEST(TrigTables, EveryEntryIsTheFloatNearestItsAngle) {
  resetProgramState();
  fillTrigTables();
  mpfr_t angle, out;
  mpfr_init2(angle, 256);
  mpfr_init2(out, 24);
  for (int k = 0; k < trigTableSize; ++k) {
    mpfr_set_si(angle, k, MPFR_RNDN);
    mpfr_div_ui(angle, angle, 100, MPFR_RNDN);
    mpfr_cos(out, angle, MPFR_RNDN);
    EXPECT_EQ(hex(cosTable[k]), hex(mpfr_get_flt(out, MPFR_RNDN))) << "cos " << k << "/100";
    mpfr_sin(out, angle, MPFR_RNDN);
    EXPECT_EQ(hex(sinTable[k]), hex(mpfr_get_flt(out, MPFR_RNDN))) << "sin " << k << "/100";
  }
  mpfr_clears(angle, out, static_cast<mpfr_ptr>(nullptr));
  mpfr_free_cache();
}

}  // namespace
}  // namespace gravbox
