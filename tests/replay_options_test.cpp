// The replay command's arguments: what a good command line runs, and the one
// line that a bad one gets instead of a run.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/key_names.h"
#include "replay/options.h"
#include "option_arguments.h"

namespace gravbox::replay {
namespace {

// Key files by name, in memory; any other name cannot be read.
struct KeyFiles {
  // Keyed by the exact name that follows --keys. An entry named "-" plays the standard input, as
  // the test of malformed files uses it.
  std::map<std::string, std::string> texts;
  // On a hit it fills text and returns true; on a miss it fills only why and leaves text as it
  // was.
  bool operator()(const std::string& name, std::string& text, std::string& why) const {
    const auto found = texts.find(name);
    if (found == texts.end()) {
      // These words surface in the parser's message: a case below expects "cannot read
      // missing.txt: No such file".
      why = "No such file or directory";
      return false;
    }
    text = found->second;
    return true;
  }
};

// With no names in the map, any --keys that gets as far as reading its file fails as
// keyFileUnreadable.
const KeyFileReader noFiles = KeyFiles{};

// The vector of pointers ends with this call, so the result must not be expected to refer to it.
// The strings themselves outlive it, since the callers here pass literals.
ParsedOptions parse(std::initializer_list<const char*> args, const KeyFileReader& files = noFiles) {
  const std::vector<const char*> v(args);
  return parseOptions(v, files);
}

// Gives each key as "pass:key", so that one comparison checks the keys, their passes and their
// order together. It copies the raw bytes of the key, which reads well only for keys that are
// characters; a key without one would put a zero byte into the text.
std::vector<std::string> shown(const std::vector<ScriptedKey>& keys) {
  std::vector<std::string> out;
  for (const ScriptedKey& k : keys) out.push_back(std::to_string(k.pass) + ":" + std::string(k.key.view()));
  return out;
}

// Built from the view and its length, not from a C string: a key such as up is a zero byte and
// then a code, and would end at the zero and compare as empty.
std::string keyText(const Key& k) { return std::string(k.view()); }

TEST(ReplayOptions, NoArgumentsRunTheDefaults) {
  const ParsedOptions p = parse({});
  ASSERT_EQ(p.error, ValueProblem::none) << p.message;
  // Seconds since midnight: 12 x 3600 = 43200 is noon.
  EXPECT_EQ(p.options.timeOfDay, 43200.0F);
  // Other tests lean on this default: a key at pass 1001 and --every 1001 are refused without any
  // --passes.
  EXPECT_EQ(p.options.passes, 1000);
  EXPECT_FALSE(p.options.bodies);
  // A file that was not asked for is unset, which differs from an empty name: --png "" is refused
  // as emptyFileName.
  EXPECT_FALSE(p.options.png);
  EXPECT_FALSE(p.options.gif);
  EXPECT_TRUE(p.options.events.empty());
}

TEST(ReplayOptions, EveryOptionTakesItsValue) {
  // The options may stand in any order: --gif comes first here and the --every that it needs comes
  // last, so the parser can only judge the pair once it has read everything. "0.5e2" is 0.5 x 100
  // = 50, and leading zeros are allowed in a whole number.
  const ParsedOptions p = parse({"--gif", "run.gif", "--time", "0.5e2", "--bodies", "--passes", "007", "--png",
                                 "dir/shot.png", "--every", "3"});
  ASSERT_EQ(p.error, ValueProblem::none) << p.message;
  EXPECT_EQ(p.options.timeOfDay, 50.0F);
  EXPECT_EQ(p.options.passes, 7);
  EXPECT_TRUE(p.options.bodies);
  EXPECT_EQ(p.options.png, "dir/shot.png");
  EXPECT_EQ(p.options.gif, "run.gif");
  EXPECT_EQ(p.options.every, 3);
  // 0 means that --from was not given. No typed value can be mistaken for it, because --from 0 is
  // refused as belowOne.
  EXPECT_EQ(p.options.from, 0) << "the first frame after the every-th pass";
  EXPECT_EQ(p.options.delay, gifFrameDelay);
  // The first frame may follow the very last pass: 12 of 12 is taken, while the bad-input table
  // has 11 of 10 refused. --passes stands after --from, so this limit too is checked at the end.
  const ParsedOptions q = parse({"--gif", "run.gif", "--every", "3", "--from", "12", "--delay", "40", "--passes", "12"});
  ASSERT_EQ(q.error, ValueProblem::none) << q.message;
  EXPECT_EQ(q.options.from, 12);
  EXPECT_EQ(q.options.delay, 40);
}

TEST(ReplayOptions, TheTimeIsRoundedOnceToSinglePrecision) {
  // Halfway between two floats when read as a double first, then rounded
  // again: only a direct decimal-to-float rounding gives the upper neighbour.
  const ParsedOptions p = parse({"--time", "43200.0019531250001"});
  ASSERT_EQ(p.error, ValueProblem::none) << p.message;
  // Floats near 43200 lie 1/256 = 0.00390625 apart, and the text is 1e-13 above the middle of such
  // a gap. Doubles there are about 7e-12 apart, so a double loses that 1e-13 and lands on the
  // exact tie, which then rounds to the even neighbour, 43200.
  EXPECT_EQ(p.options.timeOfDay, 43200.00390625F);
  EXPECT_EQ(parse({"--time", "0.1"}).options.timeOfDay, 0.1F);
}

TEST(ReplayOptions, TheTimeIsATimeOfDay) {
  // The accepted end of the range: 86399.99 becomes 86399.9921875, the last float below 86400, so
  // it is still the same day.
  for (const char* t : {"0", "86399.99", "-0", "0.0001"}) {
    const ParsedOptions p = parse({"--time", t});
    EXPECT_EQ(p.error, ValueProblem::none) << t << ": " << p.message;
    // The sign bit is tested because -0 == 0 holds, so comparing the values would not notice a
    // minus that was kept.
    EXPECT_FALSE(std::signbit(p.options.timeOfDay)) << t << ": -0 seeds as 0 does";
  }
  // 86399.999 rounds to 86400 in single precision: midnight of the next day.
  for (const char* t : {"86400", "86399.999", "-0.001", "-1e30", "1e30"}) {
    const ParsedOptions p = parse({"--time", t});
    // Read well but out of range, so not notANumber. 1e30 still fits a float and belongs here;
    // 1e39 does not fit and is notANumber in the bad-input table.
    EXPECT_EQ(p.error, ValueProblem::notATimeOfDay) << t << ": " << p.message;
    EXPECT_NE(p.message.find(std::string("'") + t + "'"), std::string::npos) << p.message;
    EXPECT_NE(p.message.find("86400"), std::string::npos) << p.message;
  }
}

TEST(ReplayOptions, AKeyAfterTheLastPassIsAnError) {
  // --passes comes after the key that it rules out, so keys are held against the limit only when
  // the whole line is read. 5000 is beyond the default too, but the message must name the 10 that
  // was given.
  const ParsedOptions late = parse({"3:g", "5000:t", "--passes", "10", "7:c"});
  EXPECT_EQ(late.error, ValueProblem::eventAfterLastPass);
  EXPECT_EQ(late.message, "key at pass 5000 comes after the last pass, 10");
  EXPECT_EQ(parse({"1001:g"}).message, "key at pass 1001 comes after the last pass, 1000") << "the default";
  // The limit is inclusive: a key at pass 10 of 10 is taken.
  const ParsedOptions last = parse({"--passes", "10", "10:g"});
  EXPECT_EQ(last.error, ValueProblem::none) << last.message;
}

TEST(ReplayOptions, AnUnknownKeyListsTheKeyNames) {
  const ParsedOptions p = parse({"5:nokey"});
  ASSERT_EQ(p.error, ValueProblem::malformedEvent);
  // Walks the key table itself, so a name added there is expected in the message without a change
  // here. A longer table also lengthens the message, which the bad-input test holds below 400
  // bytes.
  for (const KeyName& k : keyNames) EXPECT_NE(p.message.find(k.name), std::string::npos) << k.name;
  EXPECT_NE(p.message.find("printable character"), std::string::npos) << p.message;
}

TEST(ReplayOptions, EventsAreSortedByPassKeepingTheOrderWithinAPass) {
  // Two keys at pass 1 and three at pass 3, given out of order. At pass 3 the order g, h, g must
  // survive, and the second g must not be dropped as a duplicate.
  const ParsedOptions p = parse({"9:x", "3:g", "1:t", "3:h", "3:g", "1:e"});
  ASSERT_EQ(p.error, ValueProblem::none) << p.message;
  const std::vector<std::pair<long, std::string>> expected = {{1, "t"}, {1, "e"}, {3, "g"},
                                                              {3, "h"}, {3, "g"}, {9, "x"}};
  // Stops the test on a wrong count, since the loop below indexes both lists by the same i.
  ASSERT_EQ(p.options.events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(p.options.events[i].pass, expected[i].first) << i;
    EXPECT_EQ(keyText(p.options.events[i].key), expected[i].second) << i;
  }
}

TEST(ReplayOptions, KeysAreCharactersOrTheNamesOfKeysWithoutOne) {
  // The text is split at its first colon, so "1::" is the colon key at pass 1. "1: " and "1:space"
  // are two spellings of one key.
  const struct {
    const char* event;
    // A std::string made from a list of bytes, so that the leading zero of a key without a
    // character counts. The casts are for codes above 127, which a signed char cannot take from a
    // braced int.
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
    ASSERT_EQ(p.error, ValueProblem::none) << c.event << ": " << p.message;
    ASSERT_EQ(p.options.events.size(), 1U) << c.event;
    EXPECT_EQ(keyText(p.options.events[0].key), c.key) << c.event;
  }
  // f1 to f10 have consecutive codes, 59 to 68, hence 58 + f. f11 and f12 leave the sequence with
  // 133 and 134, so the loop must end at 10; the table above covers those two.
  for (int f = 1; f <= 10; ++f) {
    const auto key = keyNamed(std::string("f") + std::to_string(f));
    // Looks the name up directly, without a pass or the parser around it. The result is empty for
    // an unknown name, so it is asserted before it is dereferenced.
    ASSERT_TRUE(key) << f;
    EXPECT_EQ(keyText(*key), std::string({'\0', static_cast<char>(58 + f)})) << f;
  }
}

// The rows also fix which problem wins. "-p" is an unknown option but "-2:g" is an event with a
// pass below one. "--png --bodies" lacks a value, because an option is not swallowed as a file
// name. A number too large to hold, such as twenty nines, is notANumber. After "--" an option's
// name is read as an event, and so is malformed.
TEST(ReplayOptions, BadInputGetsOneLineSayingWhatIsWrong) {
  const struct {
    std::vector<const char*> args;
    ValueProblem error;
    // Looked for anywhere in the message, so a row may hold just the fragment that matters. Quotes
    // are included where the exact extent of the shown value counts, as in "' 5'". A value of 80
    // bytes is expected as its first 66 and "...", and a byte that cannot be shown as "?".
    const char* mentions;  // the message names the culprit
  } cases[] = {
      {{"--frobnicate"}, ValueProblem::unknownName, "--frobnicate"},
      {{"-p", "5"}, ValueProblem::unknownName, "-p"},
      {{"-"}, ValueProblem::unknownName, "'-'"},
      {{"--passes=5"}, ValueProblem::unknownName, "--passes=5"},
      {{"--Bodies"}, ValueProblem::unknownName, "--Bodies"},
      {{"--passes"}, ValueProblem::missingValue, "--passes"},
      {{"--time"}, ValueProblem::missingValue, "--time"},
      {{"--png"}, ValueProblem::missingValue, "--png"},
      {{"--gif", "a.gif", "--every"}, ValueProblem::missingValue, "--every"},
      {{"--png", "--bodies"}, ValueProblem::missingValue, "--png"},
      {{"--passes", "ten"}, ValueProblem::notANumber, "ten"},
      {{"--passes", "1e3"}, ValueProblem::notANumber, "1e3"},
      {{"--passes", "12x"}, ValueProblem::notANumber, "12x"},
      {{"--passes", ""}, ValueProblem::notANumber, "''"},
      {{"--passes", "+5"}, ValueProblem::notANumber, "+5"},
      {{"--passes", "5.0"}, ValueProblem::notANumber, "5.0"},
      {{"--passes", "99999999999999999999"}, ValueProblem::notANumber, "99999999999999999999"},
      {{"--time", "noon"}, ValueProblem::notANumber, "noon"},
      {{"--time", "nan"}, ValueProblem::notANumber, "nan"},
      {{"--time", "inf"}, ValueProblem::notANumber, "inf"},
      {{"--time", "1e39"}, ValueProblem::notANumber, "1e39"},
      {{"--time", "0x10"}, ValueProblem::notANumber, "0x10"},
      {{"--time", " 5"}, ValueProblem::notANumber, "' 5'"},
      {{"--gif", "a.gif", "--every", "two"}, ValueProblem::notANumber, "two"},
      {{"--passes", "0"}, ValueProblem::belowOne, "--passes"},
      {{"--passes", "-4"}, ValueProblem::belowOne, "-4"},
      {{"--gif", "a.gif", "--every", "0"}, ValueProblem::belowOne, "--every"},
      {{"0:g"}, ValueProblem::belowOne, "0:g"},
      {{"-2:g"}, ValueProblem::belowOne, "-2:g"},
      {{"g"}, ValueProblem::malformedEvent, "'g'"},
      {{"5"}, ValueProblem::malformedEvent, "'5'"},
      {{"5:"}, ValueProblem::malformedEvent, "5:"},
      {{":g"}, ValueProblem::malformedEvent, ":g"},
      {{"x:g"}, ValueProblem::malformedEvent, "x:g"},
      {{"5:gt"}, ValueProblem::malformedEvent, "gt"},
      {{"5:UPP"}, ValueProblem::malformedEvent, "UPP"},
      {{"5:f1 "}, ValueProblem::malformedEvent, "'5:f1 '"},
      {{"5:f13"}, ValueProblem::malformedEvent, "f13"},
      {{"5:f0"}, ValueProblem::malformedEvent, "f0"},
      {{"5:\x7f"}, ValueProblem::malformedEvent, "5:?"},
      {{"5:\xc3\xa9"}, ValueProblem::malformedEvent, "'5:\xc3\xa9'"},
      {{"5:\xc3"}, ValueProblem::malformedEvent, "'5:?'"},
      {{"5:\xe2\x80\xae"}, ValueProblem::malformedEvent, "'5:?'"},
      // A value too long to read is cut, and its size said.
      {{"5:abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"},
       ValueProblem::malformedEvent,
       "'5:abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijkl...' (80 bytes): unknown key"},
      {{"--time", "12345678901234567890123456789012345678901234567890123456789012345678901234567890"},
       ValueProblem::notANumber, "'123456789012345678901234567890123456789012345678901234567890123456...' (80 bytes)"},
      {{"1.5:g"}, ValueProblem::malformedEvent, "1.5:g"},
      {{"--passes", "5", "--passes", "5"}, ValueProblem::givenTwice, "--passes"},
      {{"--bodies", "--bodies"}, ValueProblem::givenTwice, "--bodies"},
      {{"--png", "a.png", "--png", "b.png"}, ValueProblem::givenTwice, "--png"},
      {{"--time", "1", "--time", "2"}, ValueProblem::givenTwice, "--time"},
      {{"--gif", "a.gif"}, ValueProblem::gifWithoutEvery, "--every"},
      {{"--every", "3"}, ValueProblem::everyWithoutGif, "--gif"},
      {{"--png", "same", "--gif", "same", "--every", "1"}, ValueProblem::sameFile, "same"},
      {{"--png", "-", "--gif", "-", "--every", "1"}, ValueProblem::sameFile, "'-'"},
      {{"--png", ""}, ValueProblem::emptyFileName, "--png"},
      {{"--gif", "", "--every", "1"}, ValueProblem::emptyFileName, "--gif"},
      {{"--keys", ""}, ValueProblem::emptyFileName, "--keys"},
      {{"--keys", "a", "--keys", "b"}, ValueProblem::givenTwice, "--keys"},
      {{"--passes", "10", "--gif", "a.gif", "--every", "11"}, ValueProblem::everyBeyondPasses, "--every 11"},
      {{"--gif", "a.gif", "--every", "1001"}, ValueProblem::everyBeyondPasses, "1000 passes"},
      {{"--from", "3"}, ValueProblem::frameWithoutGif, "--from needs --gif"},
      {{"--delay", "3", "--png", "a.png"}, ValueProblem::frameWithoutGif, "--delay needs --gif"},
      {{"--passes", "10", "--gif", "a.gif", "--every", "2", "--from", "11"}, ValueProblem::fromBeyondPasses,
       "--from 11"},
      {{"--gif", "a.gif", "--every", "2", "--from", "0"}, ValueProblem::belowOne, "--from"},
      {{"--gif", "a.gif", "--every", "2", "--from"}, ValueProblem::missingValue, "--from"},
      {{"--gif", "a.gif", "--every", "2", "--from", "1", "--from", "1"}, ValueProblem::givenTwice, "--from"},
      {{"--gif", "a.gif", "--every", "2", "--delay", "0"}, ValueProblem::belowOne, "--delay"},
      {{"--gif", "a.gif", "--every", "2", "--delay", "65536"}, ValueProblem::delayTooLong, "--delay 65536"},
      {{"--gif", "a.gif", "--every", "2", "--delay", "1.5"}, ValueProblem::notANumber, "1.5"},
      {{"--gif", "a.gif", "--every", "2", "--delay", "2", "--delay", "2"}, ValueProblem::givenTwice, "--delay"},
      {{"--", "--bodies"}, ValueProblem::malformedEvent, "--bodies"},
      {{"--", "--help"}, ValueProblem::malformedEvent, "--help"},
      {{"--", "-h"}, ValueProblem::malformedEvent, "-h"},
      {{"--passes", "--", "1:g"}, ValueProblem::missingValue, "--passes"},
      {{"--keys", "missing.txt"}, ValueProblem::keyFileUnreadable, "cannot read missing.txt: No such file"},
      {{"--keys", "-"}, ValueProblem::keyFileUnreadable, "cannot read the standard input: "},
  };
  for (const auto& c : cases) {
    // Calls the parser directly, since the arguments are already vectors; noFiles makes the two
    // rows that reach for a key file fail at reading it.
    const ParsedOptions p = parseOptions(c.args, noFiles);
    // Only a label for failures: the first argument, or nothing for an empty row.
    const std::string shown = c.args.empty() ? "" : c.args[0];
    EXPECT_EQ(p.error, c.error) << shown << ": " << p.message;
    EXPECT_NE(p.message.find(c.mentions), std::string::npos) << shown << ": " << p.message;
    // One line, UTF-8 kept: no control byte.
    for (const char ch : p.message)
      EXPECT_TRUE(static_cast<unsigned char>(ch) >= 32 && ch != 127) << shown << ": one line";
    // Long values are cut, so even an event of 80 bytes together with the list of key names has to
    // stay below this bound.
    EXPECT_LT(p.message.size(), 400U) << shown << ": " << p.message;
    // What was read before the error must be cleared as well: in "--png a.png --png b.png" the
    // first name was good, yet png must be unset in the result.
    EXPECT_TRUE(p.options.events.empty() && !p.options.png && !p.options.gif) << shown << ": nothing to run";
  }
}

// Parses, prints the options with optionArguments, parses the printed text again and compares both
// results. Whatever the printer drops or rounds shows up as a difference, so a new option needs a
// row here that sets it.
TEST(ReplayOptions, AcceptedOptionsPrintBackToTheSameRun) {
  // Each row holds something that is easily lost in print: no arguments at all, the smallest
  // positive float, keys that are a colon or a space, a file named like an event ("-3:g"), a name
  // with a space, keys out of order, and --from and --delay at their upper limits.
  const std::vector<std::vector<const char*>> cases = {
      {},
      {"--time", "1e-45", "--passes", "9", "1:UP", "1::", "1:space", "1: ", "9:F12", "2:Tab"},
      {"--time", "43200.0019531250001", "--bodies", "--png", "-3:g", "--gif", "-", "--every", "2"},
      {"--", "1:-", "2:#"},
      {"--time", "86399.99", "--gif", "a b", "--every", "7", "3:x", "1:enter", "3:g"},
      {"--passes", "50", "--gif", "a.gif", "--every", "7", "--from", "50", "--delay", "65535"},
  };
  for (const auto& args : cases) {
    const ParsedOptions p = parseOptions(args, noFiles);
    ASSERT_EQ(p.error, ValueProblem::none) << p.message;
    const std::vector<std::string> printed = optionArguments(p.options);
    std::vector<const char*> again;
    // The reference matters: c_str() of a copy would dangle after each step. For the same reason
    // printed must stay unchanged until the second parse is done.
    for (const std::string& a : printed) again.push_back(a.c_str());
    const ParsedOptions q = parseOptions(again, noFiles);
    ASSERT_EQ(q.error, ValueProblem::none) << q.message;
    EXPECT_TRUE(sameOptions(p.options, q.options)) << (args.empty() ? "" : args[0]);
  }
  // The comparison itself tells runs apart.
  EXPECT_FALSE(sameOptions(parse({"1:g"}).options, parse({"1:G"}).options));
  // 1e-45 rounds to the smallest positive float, one step above 0, so the comparison must be exact
  // and allow no tolerance.
  EXPECT_FALSE(sameOptions(parse({"--time", "0"}).options, parse({"--time", "1e-45"}).options));
}

TEST(ReplayOptions, AKeyFileGivesWayToTheCommandLine) {
  // In a key file a separate "#" starts a remark that runs to the end of the line, while "2:#" is
  // still the key #. Only run.txt sets a time and a number of passes.
  const KeyFiles files{{{"run.txt", "time 100\npasses 50\n5:g 3:t\n5:h # and halt\n"}, {"bare.txt", "2:g"}}};
  // The place of --keys among the arguments does not matter: 5:c stands before it, but must still
  // follow the file's own keys at pass 5.
  const ParsedOptions p = parse({"5:c", "--keys", "run.txt", "3:x", "--passes", "60", "1:e"}, files);
  ASSERT_EQ(p.error, ValueProblem::none) << p.message;
  EXPECT_EQ(p.options.timeOfDay, 100.0F) << "the file's time, since the command line gives none";
  EXPECT_EQ(p.options.passes, 60) << "--passes over the file's";
  // By pass; at one pass the file's keys first, then the command line's in their order.
  EXPECT_EQ(shown(p.options.events), (std::vector<std::string>{"1:e", "3:t", "3:x", "5:g", "5:h", "5:c"}));

  // bare.txt holds only a key, so the passes fall through to the default of 1000, and the time
  // comes from the command line.
  const ParsedOptions q = parse({"--time", "7", "--keys", "bare.txt"}, files);
  ASSERT_EQ(q.error, ValueProblem::none) << q.message;
  EXPECT_EQ(q.options.timeOfDay, 7.0F);
  EXPECT_EQ(q.options.passes, 1000);
  EXPECT_EQ(shown(q.options.events), (std::vector<std::string>{"2:g"}));
}

// Reads the same million keys twice, once from a single file and once with the first ten thousand
// as arguments and the others from a second file, and expects equal runs. It exercises both ways
// in at full size, including the sort by pass.
TEST(ReplayOptions, AMillionKeysFromAFileAreTheSameKeysAsGivenPartlyInline) {
  // Passes 1 to 1000 with a thousand keys each, keys and names of every kind.
  const char* names[] = {"g", "T", "#", ":", "up", "F12", "space", "esc", "z", "-"};
  // Owns the text of every key. splitArgs below points into these strings, so the vector must not
  // change once those pointers are taken.
  std::vector<std::string> keys;
  std::string whole = "passes 1000\n";
  for (int pass = 1; pass <= 1000; ++pass) {
    for (int j = 0; j < 1000; ++j) {
      // As j grows, 7j modulo 10 goes through all ten remainders, so ten keys in a row use each
      // name once; 31 x pass moves the start on by one at each pass.
      keys.push_back(std::to_string(pass) + ":" + names[(pass * 31 + j * 7) % 10]);
      // Ten keys to a line here, against one to a line in rest, so the layout of the file must not
      // matter either.
      whole.append(keys.back()).append(j % 10 == 9 ? "\n" : " ");
    }
  }
  // With 1000 keys to a pass, index 10000 is the first key of pass 11.
  std::string rest;  // passes 11 on
  for (std::size_t i = 10000; i < keys.size(); ++i) rest.append(keys[i]).append("\n");
  const KeyFiles files{{{"whole.txt", whole}, {"rest.txt", rest}}};

  const char* wholeArgs[] = {"--keys", "whole.txt"};
  const ParsedOptions fromFile = parseOptions(wholeArgs, files);
  ASSERT_EQ(fromFile.error, ValueProblem::none) << fromFile.message;
  // Must hold before event 123456 is indexed below.
  ASSERT_EQ(fromFile.options.events.size(), 1000000U);
  // rest.txt sets no passes, so they are given here to match the "passes 1000" line of whole.txt.
  std::vector<const char*> splitArgs = {"--passes", "1000", "--keys", "rest.txt"};
  // Passes 1 to 10 go inline. The two sources share no pass, so the rule that a file's keys come
  // first at one pass cannot change the result.
  for (std::size_t i = 0; i < 10000; ++i) splitArgs.push_back(keys[i].c_str());
  const ParsedOptions split = parseOptions(splitArgs, files);
  ASSERT_EQ(split.error, ValueProblem::none) << split.message;
  EXPECT_TRUE(sameOptions(fromFile.options, split.options));
  // Key 123456 is pass 124's key 456.
  EXPECT_EQ(fromFile.options.events[123456].pass, 124);
  // 124 x 31 + 456 x 7 = 7036, whose last digit picks names[6], "space".
  EXPECT_EQ(fromFile.options.events[123456].key.view(), keyNamed(names[(124 * 31 + 456 * 7) % 10])->view());
}

TEST(ReplayOptions, AKeyFileThatIsNoRunFileIsRefusedByItsLineAndColumn) {
  const KeyFiles files{{{"bad.txt", "1:g\n  2:nokey\n"},
                        {"crlf.txt", "1:g\r\n2:t\r\n 3:nokey\r\n"},
                        {"late.txt", "9:g"},
                        {"own.txt", "passes 40\n1:g 40:x\n2:t 30:c 30:f 9:h\n"},
                        {"beyond.txt", "1000:g\n  1001:t 1001:c\n"},
                        {"-", "passes 3\n4:g"}}};
  const struct {
    std::vector<const char*> args;
    ValueProblem error;
    // The start of the message, which is enough to fix the file, the place and the problem without
    // repeating the list of key names.
    const char* message;
  } cases[] = {
      {{"--keys", "bad.txt"}, ValueProblem::keyFileMalformed,
       "--keys bad.txt, line 2, column 3: event '2:nokey': unknown key after the colon; "},
      {{"--keys", "crlf.txt"}, ValueProblem::keyFileMalformed, "--keys crlf.txt, line 3, column 2: event '3:nokey'"},
      {{"--keys", "-"}, ValueProblem::keyFileMalformed,
       "--keys the standard input, line 2, column 1: key at pass 4 comes after the last pass, 3"},
      // Within the file's own passes, but not within those of the command line
      // (which stand in for the file's), or of the default: still where it stands.
      {{"--passes", "5", "--keys", "late.txt"}, ValueProblem::keyFileMalformed,
       "--keys late.txt, line 1, column 1: key at pass 9 comes after the last pass, 5"},
      {{"--passes", "10", "--keys", "own.txt"}, ValueProblem::keyFileMalformed,
       "--keys own.txt, line 2, column 5: key at pass 40 comes after the last pass, 10"},
      {{"--keys", "beyond.txt"}, ValueProblem::keyFileMalformed,
       "--keys beyond.txt, line 2, column 3: key at pass 1001 comes after the last pass, 1000"},
      // The command line's own key beyond the last pass is not the file's.
      {{"--passes", "9", "--keys", "late.txt", "10:g"}, ValueProblem::eventAfterLastPass,
       "key at pass 10 comes after the last pass, 9"},
  };
  for (const auto& c : cases) {
    const ParsedOptions p = parseOptions(c.args, files);
    EXPECT_EQ(p.error, c.error) << c.args[1];
    // Compares just as many characters as the row gives; a shorter message fails too, because
    // substr then returns all of it.
    EXPECT_EQ(p.message.substr(0, std::string(c.message).size()), c.message) << c.args[1];
    EXPECT_TRUE(p.options.events.empty()) << "nothing to run";
  }
}

TEST(ReplayOptions, HelpWinsOverEverythingBeforeTheEndOfTheOptions) {
  // Help wins even over errors that stand before it, such as "--passes ten", so the parser cannot
  // simply stop at the first error: it must still find a --help further on.
  for (const auto& args : std::vector<std::vector<const char*>>{
           {"--help"}, {"-h"}, {"--passes", "ten", "--help"}, {"--frobnicate", "-h", "--"}, {"1:g", "--help"}}) {
    const ParsedOptions p = parseOptions(args, noFiles);
    EXPECT_TRUE(p.help) << args[0];
    EXPECT_EQ(p.error, ValueProblem::none) << args[0];
  }
  // After "--" the same word is an event, and a malformed one, so it no longer asks for help.
  EXPECT_FALSE(parse({"--", "--help"}).help);
  // The help names every option that the parser takes.
  for (const char* option : {"--time", "--passes", "--bodies", "--png", "--gif", "--every", "--from", "--delay",
                             "--keys", "--help", "-h",
                             "  --  ", "PASS:KEY"})
    EXPECT_NE(std::string_view(helpText).find(option), std::string_view::npos) << option;
}

TEST(ReplayOptions, TheFirstErrorIsTheOneReported) {
  // Both arguments are wrong, and the left one is reported. That holds for errors in single
  // arguments; a key beyond the last pass can be judged only after all of them.
  const ParsedOptions p = parse({"5:nokey", "--frobnicate"});
  EXPECT_EQ(p.error, ValueProblem::malformedEvent);
  EXPECT_NE(p.message.find("nokey"), std::string::npos) << p.message;
}

}  // namespace
}  // namespace gravbox::replay
