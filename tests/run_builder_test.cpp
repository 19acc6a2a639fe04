// The rules every reader of a run shares: each value once, keys by pass in
// the order given, none after the last pass, a run beneath giving way.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runs/run_builder.h"

namespace gravbox {
namespace {

// Feeds runs to a RunBuilder as a reader would: values and keys go in one call at a time, each
// call returning false and filling a ValueError when it refuses, then finish checks the whole and
// run gives the result. Keys may come in any order, and the limit on passes is applied only by
// finish. A run beneath is handed over with under before finish. The finished keys are turned into
// "pass:name" text, so that one comparison covers keys, passes and order.
std::vector<std::string> shown(const Run& run) {
  std::vector<std::string> out;
  for (const ScriptedKey& k : run.keys) out.push_back(std::to_string(k.pass) + ":" + std::string(nameOfKey(k.key)));
  return out;
}

TEST(RunBuilder, KeysAtOnePassKeepTheirOrderHoweverManyThereAre) {
  // Enough keys, and enough of them at each pass, for a sort that is not
  // stable to swap two of one pass; given out of order, so that a sort runs.
  const char* letters = "abcdefghijklmnopqrstuvwxyz";
  RunBuilder builder;
  std::vector<std::string> expected[3];
  for (int i = 0; i < 60; ++i) {
    const int pass = 3 - i % 3;  // 3, 2, 1, 3, 2, 1, ...
    // Within one pass i goes up by 3, so its 20 letters all differ, and any two keys that change
    // places show up in the comparison.
    const std::string event = std::to_string(pass) + ":" + letters[i % 26];
    ValueError error;
    ASSERT_TRUE(builder.key(event, error)) << event << ": " << error.message;
    // Collected per pass in the order given; joined from pass 1 to 3 below, that is what a stable
    // sort must produce.
    expected[pass - 1].push_back(event);
  }
  ValueError error;
  ASSERT_TRUE(builder.finish(error)) << error.message;
  std::vector<std::string> all;
  for (const auto& pass : expected) all.insert(all.end(), pass.begin(), pass.end());
  EXPECT_EQ(shown(builder.run()), all);
}

TEST(RunBuilder, EachValueOnceAndAMissingOneNamed) {
  const struct {
    // A pointer to the member function, so that time and passes, which have the same signature,
    // share one table and one loop.
    bool (RunBuilder::*set)(std::string_view, std::optional<std::string_view>, ValueError&);
    // nullopt stands for a name given without its value; even that counts as given, whether it
    // comes first or second.
    std::optional<std::string_view> first, second;
    ValueProblem problem;
    const char* message;
  } cases[] = {
      {&RunBuilder::time, "5", "6", ValueProblem::givenTwice, "time given twice"},
      {&RunBuilder::passes, "5", "5", ValueProblem::givenTwice, "passes given twice"},
      // A value refused still counts as given: the run is refused anyway.
      {&RunBuilder::passes, "0", "5", ValueProblem::givenTwice, "passes given twice"},
      {&RunBuilder::time, std::nullopt, "6", ValueProblem::givenTwice, "time given twice"},
      {&RunBuilder::time, "1", std::nullopt, ValueProblem::givenTwice, "time given twice"},
  };
  for (const auto& c : cases) {
    RunBuilder builder;
    // The builder puts the caller's own name for the value into its messages, so a command line
    // can say "--time" where this says "time".
    const std::string name = c.set == &RunBuilder::time ? "time" : "passes";
    // The first call's result is ignored on purpose: some rows have it refused, and only the
    // second call is under test.
    ValueError first, second;
    (builder.*c.set)(name, c.first, first);
    EXPECT_FALSE((builder.*c.set)(name, c.second, second)) << c.message;
    EXPECT_EQ(second.problem, c.problem) << c.message;
    EXPECT_EQ(second.message, c.message);
  }
  RunBuilder builder;
  ValueError time, passes;
  EXPECT_FALSE(builder.time("--time", std::nullopt, time));
  EXPECT_EQ(time.problem, ValueProblem::missingValue);
  EXPECT_EQ(time.message, "--time needs a number of seconds");
  EXPECT_FALSE(builder.passes("--passes", std::nullopt, passes));
  EXPECT_EQ(passes.message, "--passes needs a whole number");
  // The same wording for options that are not part of a run, such as --bodies, so that all repeats
  // read alike.
  EXPECT_EQ(givenTwice("--bodies").message, "--bodies given twice");
}

TEST(RunBuilder, NoKeyAfterTheLastPassOfTheRunOrElseOfTheHost) {
  const struct {
    std::optional<const char*> passes;
    // The limit to fall back on when the run sets none: with passes 10 and a host's 5, a key at
    // pass 8 is taken.
    std::optional<std::int64_t> hostsPasses;
    std::vector<const char*> keys;
    const char* refusal;  // nullptr: taken
  } cases[] = {
      {"10", std::nullopt, {"12:g", "3:t", "12:h"}, "key at pass 12 comes after the last pass, 10"},
      {"10", std::nullopt, {"10:g", "3:t"}, nullptr},
      {"10", 5, {"8:g"}, nullptr},  // the run's own limit first
      {std::nullopt, 5, {"6:g"}, "key at pass 6 comes after the last pass, 5"},
      {std::nullopt, std::nullopt, {"4294967297:g"}, nullptr},  // no limit at all
  };
  for (const auto& c : cases) {
    RunBuilder builder;
    ValueError error;
    if (c.passes) {
      ASSERT_TRUE(builder.passes("passes", *c.passes, error)) << error.message;
    }
    // A key beyond the limit is still accepted here, even with the passes already set; only finish
    // refuses it. 4294967297 is 2^32 + 1, so a pass must not be held in 32 bits.
    for (const char* k : c.keys) ASSERT_TRUE(builder.key(k, error)) << k << ": " << error.message;
    const bool taken = builder.finish(error, c.hostsPasses);
    EXPECT_EQ(taken, c.refusal == nullptr) << c.keys[0];
    if (c.refusal != nullptr) {
      EXPECT_EQ(error.problem, ValueProblem::eventAfterLastPass);
      EXPECT_EQ(error.message, c.refusal);
    }
  }
}

TEST(RunBuilder, TheLeadingKeyIsTheFirstGivenAtTheHighestPass) {
  RunBuilder builder;
  std::string leaders;
  for (const char* k : {"3:a", "1:b", "3:c", "7:d", "7:e", "2:f", "8:g"}) {
    ValueError error;
    ASSERT_TRUE(builder.key(k, error)) << error.message;
    // Asked after every key. 3:a leads as the first, 3:c only ties with it, 7:d and 8:g each go
    // higher, and the others stay below or tie. k[2] is the letter because every pass here has one
    // digit.
    if (builder.lastKeyLeads()) leaders += k[2];
  }
  EXPECT_EQ(leaders, "adg");
}

TEST(RunBuilder, ARunBeneathGivesWayAndItsKeysComeFirstAtEachPass) {
  // Qualified because the test's body is a member of a class derived from testing::Test, where
  // plain Run would find that class's own function.
  gravbox::Run beneath{100.0F, 50, {{3, Key::character('a')}, {5, Key::character('b')}, {5, Key::character('c')}}};
  RunBuilder builder;
  ValueError error;
  ASSERT_TRUE(builder.passes("--passes", "60", error));
  for (const char* k : {"5:x", "1:y", "3:z", "5:w"}) ASSERT_TRUE(builder.key(k, error)) << error.message;
  // Handed over after the builder's own keys, yet its keys must come first at each pass. It is
  // moved from, so it must not be read afterwards.
  builder.under(std::move(beneath));
  ASSERT_TRUE(builder.finish(error)) << error.message;
  EXPECT_EQ(builder.run().timeOfDay, 100.0F) << "its time, since the run above gives none";
  EXPECT_EQ(builder.run().passLimit, 60) << "the run above's passes";
  // At pass 5 the keys b and c from beneath precede x and w, each pair in its own order.
  EXPECT_EQ(shown(builder.run()), (std::vector<std::string>{"1:y", "3:a", "3:z", "5:b", "5:c", "5:x", "5:w"}));
}

}  // namespace
}  // namespace gravbox
