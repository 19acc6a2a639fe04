// The replay command's arguments: what a good command line runs, and the one
// line that a bad one gets instead of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/key_names.h"
#include "replay/options.h"
#include "option_arguments.h"

namespace gravbox::replay {
namespace {

ParsedOptions parse(std::initializer_list<const char*> args) {
  const std::vector<const char*> v(args);
  return parseOptions(v);
}

std::string keyText(const Key& k) { return std::string(k.view()); }

TEST(ReplayOptions, NoArgumentsRunTheDefaults) {
  const ParsedOptions p = parse({});
  ASSERT_EQ(p.error, OptionError::none) << p.message;
  EXPECT_EQ(p.options.timeOfDay, 43200.0F);
  EXPECT_EQ(p.options.passes, 1000);
  EXPECT_FALSE(p.options.bodies);
  EXPECT_FALSE(p.options.png);
  EXPECT_FALSE(p.options.gif);
  EXPECT_TRUE(p.options.events.empty());
}

TEST(ReplayOptions, EveryOptionTakesItsValue) {
  const ParsedOptions p = parse({"--gif", "run.gif", "--time", "0.5e2", "--bodies", "--passes", "007", "--png",
                                 "dir/shot.png", "--every", "3"});
  ASSERT_EQ(p.error, OptionError::none) << p.message;
  EXPECT_EQ(p.options.timeOfDay, 50.0F);
  EXPECT_EQ(p.options.passes, 7);
  EXPECT_TRUE(p.options.bodies);
  EXPECT_EQ(p.options.png, "dir/shot.png");
  EXPECT_EQ(p.options.gif, "run.gif");
  EXPECT_EQ(p.options.every, 3);
}

TEST(ReplayOptions, TheTimeIsRoundedOnceToSinglePrecision) {
  // Halfway between two floats when read as a double first, then rounded
  // again: only a direct decimal-to-float rounding gives the upper neighbour.
  const ParsedOptions p = parse({"--time", "43200.0019531250001"});
  ASSERT_EQ(p.error, OptionError::none) << p.message;
  EXPECT_EQ(p.options.timeOfDay, 43200.00390625F);
  EXPECT_EQ(parse({"--time", "0.1"}).options.timeOfDay, 0.1F);
}

TEST(ReplayOptions, TheTimeIsATimeOfDay) {
  for (const char* t : {"0", "86399.99", "-0", "0.0001"}) {
    const ParsedOptions p = parse({"--time", t});
    EXPECT_EQ(p.error, OptionError::none) << t << ": " << p.message;
    EXPECT_FALSE(std::signbit(p.options.timeOfDay)) << t << ": -0 seeds as 0 does";
  }
  // 86399.999 rounds to 86400 in single precision: midnight of the next day.
  for (const char* t : {"86400", "86399.999", "-0.001", "-1e30", "1e30"}) {
    const ParsedOptions p = parse({"--time", t});
    EXPECT_EQ(p.error, OptionError::notATimeOfDay) << t << ": " << p.message;
    EXPECT_NE(p.message.find(std::string("'") + t + "'"), std::string::npos) << p.message;
    EXPECT_NE(p.message.find("86400"), std::string::npos) << p.message;
  }
}

TEST(ReplayOptions, AKeyAfterTheLastPassIsAnError) {
  const ParsedOptions late = parse({"3:g", "5000:t", "--passes", "10", "7:c"});
  EXPECT_EQ(late.error, OptionError::eventAfterLastPass);
  EXPECT_EQ(late.message, "key at pass 5000 comes after the last pass, 10");
  EXPECT_EQ(parse({"1001:g"}).message, "key at pass 1001 comes after the last pass, 1000") << "the default";
  const ParsedOptions last = parse({"--passes", "10", "10:g"});
  EXPECT_EQ(last.error, OptionError::none) << last.message;
}

TEST(ReplayOptions, AnUnknownKeyListsTheKeyNames) {
  const ParsedOptions p = parse({"5:nokey"});
  ASSERT_EQ(p.error, OptionError::malformedEvent);
  for (const KeyName& k : keyNames) EXPECT_NE(p.message.find(k.name), std::string::npos) << k.name;
  EXPECT_NE(p.message.find("printable character"), std::string::npos) << p.message;
}

TEST(ReplayOptions, EventsAreSortedByPassKeepingTheOrderWithinAPass) {
  const ParsedOptions p = parse({"9:x", "3:g", "1:t", "3:h", "3:g", "1:e"});
  ASSERT_EQ(p.error, OptionError::none) << p.message;
  const std::vector<std::pair<long, std::string>> expected = {{1, "t"}, {1, "e"}, {3, "g"},
                                                              {3, "h"}, {3, "g"}, {9, "x"}};
  ASSERT_EQ(p.options.events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p.options.events[i].pass, expected[i].first) << i;
    EXPECT_EQ(keyText(p.options.events[i].key), expected[i].second) << i;
  }
}

TEST(ReplayOptions, KeysAreCharactersOrTheNamesOfKeysWithoutOne) {
  const struct {
    const char* event;
    std::string key;
  } cases[] = {
      {"1:g", "g"},   {"1:G", "G"},   {"1:~", "~"},   {"1: ", " "},   {"1::", ":"},
      {"1:0", "0"},   {"1:up", {'\0', 72}}, {"1:down", {'\0', 80}}, {"1:left", {'\0', 75}},
      {"1:right", {'\0', 77}}, {"1:home", {'\0', 71}}, {"1:end", {'\0', 79}}, {"1:pgup", {'\0', 73}},
      {"1:pgdn", {'\0', 81}}, {"1:ins", {'\0', 82}}, {"1:del", {'\0', 83}}, {"1:f1", {'\0', 59}},
      {"1:f10", {'\0', 68}}, {"1:f11", {'\0', static_cast<char>(133)}},
      {"1:f12", {'\0', static_cast<char>(134)}}, {"1:esc", "\x1b"}, {"1:enter", "\r"},
      {"1:tab", "\t"}, {"1:backspace", "\b"}, {"1:space", " "},
      // Names in any case; a single character keeps its own.
      {"1:UP", {'\0', 72}}, {"1:F1", {'\0', 59}}, {"1:Esc", "\x1b"}, {"1:PgDn", {'\0', 81}},
      {"1:SPACE", " "}, {"1:X", "X"},
  };
  for (const auto& c : cases) {
    const ParsedOptions p = parse({c.event});
    ASSERT_EQ(p.error, OptionError::none) << c.event << ": " << p.message;
    ASSERT_EQ(p.options.events.size(), 1U) << c.event;
    EXPECT_EQ(keyText(p.options.events[0].key), c.key) << c.event;
  }
  for (int f = 1; f <= 10; ++f) {
    const auto key = keyNamed(std::string("f") + std::to_string(f));
    ASSERT_TRUE(key) << f;
    EXPECT_EQ(keyText(*key), std::string({'\0', static_cast<char>(58 + f)})) << f;
  }
}

TEST(ReplayOptions, BadInputGetsOneLineSayingWhatIsWrong) {
  const struct {
    std::vector<const char*> args;
    OptionError error;
    const char* mentions;  // the message names the culprit
  } cases[] = {
      {{"--frobnicate"}, OptionError::unknownOption, "--frobnicate"},
      {{"-p", "5"}, OptionError::unknownOption, "-p"},
      {{"-"}, OptionError::unknownOption, "'-'"},
      {{"--passes=5"}, OptionError::unknownOption, "--passes=5"},
      {{"--Bodies"}, OptionError::unknownOption, "--Bodies"},
      {{"--passes"}, OptionError::missingValue, "--passes"},
      {{"--time"}, OptionError::missingValue, "--time"},
      {{"--png"}, OptionError::missingValue, "--png"},
      {{"--gif", "a.gif", "--every"}, OptionError::missingValue, "--every"},
      {{"--png", "--bodies"}, OptionError::missingValue, "--png"},
      {{"--passes", "ten"}, OptionError::notANumber, "ten"},
      {{"--passes", "1e3"}, OptionError::notANumber, "1e3"},
      {{"--passes", "12x"}, OptionError::notANumber, "12x"},
      {{"--passes", ""}, OptionError::notANumber, "''"},
      {{"--passes", "+5"}, OptionError::notANumber, "+5"},
      {{"--passes", "5.0"}, OptionError::notANumber, "5.0"},
      {{"--passes", "99999999999999999999"}, OptionError::notANumber, "99999999999999999999"},
      {{"--time", "noon"}, OptionError::notANumber, "noon"},
      {{"--time", "nan"}, OptionError::notANumber, "nan"},
      {{"--time", "inf"}, OptionError::notANumber, "inf"},
      {{"--time", "1e39"}, OptionError::notANumber, "1e39"},
      {{"--time", "0x10"}, OptionError::notANumber, "0x10"},
      {{"--time", " 5"}, OptionError::notANumber, "' 5'"},
      {{"--gif", "a.gif", "--every", "two"}, OptionError::notANumber, "two"},
      {{"--passes", "0"}, OptionError::belowOne, "--passes"},
      {{"--passes", "-4"}, OptionError::belowOne, "-4"},
      {{"--gif", "a.gif", "--every", "0"}, OptionError::belowOne, "--every"},
      {{"0:g"}, OptionError::belowOne, "0:g"},
      {{"-2:g"}, OptionError::belowOne, "-2:g"},
      {{"g"}, OptionError::malformedEvent, "'g'"},
      {{"5"}, OptionError::malformedEvent, "'5'"},
      {{"5:"}, OptionError::malformedEvent, "5:"},
      {{":g"}, OptionError::malformedEvent, ":g"},
      {{"x:g"}, OptionError::malformedEvent, "x:g"},
      {{"5:gt"}, OptionError::malformedEvent, "gt"},
      {{"5:UPP"}, OptionError::malformedEvent, "UPP"},
      {{"5:f1 "}, OptionError::malformedEvent, "'f1 '"},
      {{"5:f13"}, OptionError::malformedEvent, "f13"},
      {{"5:f0"}, OptionError::malformedEvent, "f0"},
      {{"5:\x7f"}, OptionError::malformedEvent, "5:?"},
      {{"5:\xc3\xa9"}, OptionError::malformedEvent, "5:??"},
      {{"1.5:g"}, OptionError::malformedEvent, "1.5:g"},
      {{"--passes", "5", "--passes", "5"}, OptionError::repeatedOption, "--passes"},
      {{"--bodies", "--bodies"}, OptionError::repeatedOption, "--bodies"},
      {{"--png", "a.png", "--png", "b.png"}, OptionError::repeatedOption, "--png"},
      {{"--time", "1", "--time", "2"}, OptionError::repeatedOption, "--time"},
      {{"--gif", "a.gif"}, OptionError::gifWithoutEvery, "--every"},
      {{"--every", "3"}, OptionError::everyWithoutGif, "--gif"},
      {{"--png", "same", "--gif", "same", "--every", "1"}, OptionError::sameFile, "same"},
  };
  for (const auto& c : cases) {
    const ParsedOptions p = parseOptions(c.args);
    const std::string shown = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(p.error, c.error) << shown << ": " << p.message;
    EXPECT_NE(p.message.find(c.mentions), std::string::npos) << shown << ": " << p.message;
    for (const char ch : p.message) EXPECT_TRUE(ch >= 32 && ch < 127) << shown << ": one printable line";
    EXPECT_TRUE(p.options.events.empty() && !p.options.png && !p.options.gif) << shown << ": nothing to run";
  }
}

TEST(ReplayOptions, AcceptedOptionsPrintBackToTheSameRun) {
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"--time", "1e-45", "--passes", "9", "1:UP", "1::", "1:space", "1: ", "9:F12", "2:Tab"},
      {"--time", "43200.0019531250001", "--bodies", "--png", "-3:g", "--gif", "", "--every", "2"},
      {"--time", "86399.99", "--gif", "a b", "--every", "7", "3:x", "1:enter", "3:g"},
  };
  for (const auto& args : cases) {
    const ParsedOptions p = parseOptions(args);
    ASSERT_EQ(p.error, OptionError::none) << p.message;
    const std::vector<std::string> printed = optionArguments(p.options);
    std::vector<const char*> again;
    for (const std::string& a : printed) again.push_back(a.c_str());
    const ParsedOptions q = parseOptions(again);
    ASSERT_EQ(q.error, OptionError::none) << q.message;
    EXPECT_TRUE(sameOptions(p.options, q.options)) << (args.empty() ? "" : args[0]);
  }
  // The comparison itself tells runs apart.
  EXPECT_FALSE(sameOptions(parse({"1:g"}).options, parse({"1:G"}).options));
  EXPECT_FALSE(sameOptions(parse({"--time", "0"}).options, parse({"--time", "1e-45"}).options));
}

TEST(ReplayOptions, TheFirstErrorIsTheOneReported) {
  const ParsedOptions p = parse({"5:nokey", "--frobnicate"});
  EXPECT_EQ(p.error, OptionError::malformedEvent);
  EXPECT_NE(p.message.find("nokey"), std::string::npos) << p.message;
}

}  // namespace
}  // namespace gravbox::replay
