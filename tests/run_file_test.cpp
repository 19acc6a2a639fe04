// Run files: what the replay command's --keys reads and the page saves.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "runs/run_file.h"
#include "runs/run_values.h"

namespace gravbox {
namespace {

// "PASS:NAME" for each key, in order, by the names the command line takes.
std::vector<std::string> shown(const Run& run) {
  std::vector<std::string> out;
  for (const ScriptedKey& k : run.keys) {
    // The space key is spelled out here and skips nameOfKey, so the expected lists write it as a
    // run file does, 1:space.
    const std::string_view name = k.key.view() == " " ? std::string_view("space") : nameOfKey(k.key);
    out.push_back(std::to_string(k.pass) + ":" + std::string(name));
  }
  return out;
}

// The text mixes CR LF with plain LF, puts a tab between two items and ends without a line end,
// and none of these may leak into an item. 40:x sits on the last pass itself and is accepted, so
// the limit is inclusive. F12 comes back as f12: the key's name is read in either case and shown
// in one.
TEST(RunFile, ReadsKeysCommentsTimeAndPasses) {
  const char* text =
      "# a session saved by the page\r\n"
      "time 43200.5   # noon and a half second\r\n"
      "passes 40\n"
      "9:g 3:t\t3:#   # a '#' after the colon is the key\n"
      "\n"
      "   3:up 1:space 40:x\n"
      "#9:h is commented out\n"
      "9:F12";
  // The qualifier is needed: a test body is a member of a class derived from testing::Test, whose
  // own member Run would hide the plain name.
  gravbox::Run run;
  std::string error;
  ASSERT_TRUE(readRunFile(text, run, error)) << error;
  EXPECT_EQ(run.timeOfDay, 43200.5F);
  EXPECT_EQ(run.passLimit, 40);
  // Sorted by pass; within pass 3 and pass 9, the order of the file.
  EXPECT_EQ(shown(run), (std::vector<std::string>{"1:space", "3:t", "3:#", "3:up", "9:g", "9:f12", "40:x"}));
}

TEST(RunFile, AnEmptyFileOrOneOfCommentsIsARunWithNothingSet) {
  for (const char* text : {"", "\n\n", "# nothing\n   # at all", "  \t "}) {
    // The run starts out filled, so the test fails if a successful read merely adds to what the
    // caller passed in instead of replacing it.
    gravbox::Run run{43.0F, 5, {{1, Key::character('g')}}};
    std::string error;
    ASSERT_TRUE(readRunFile(text, run, error)) << text << ": " << error;
    // This asks whether the optionals hold a value, not what the value is: a time of 0 would count
    // as set and fail here.
    EXPECT_FALSE(run.timeOfDay || run.passLimit) << text;
    EXPECT_TRUE(run.keys.empty()) << text;
  }
}

TEST(RunFile, AByteOrderMarkAtTheStartIsSkippedAndNowhereElse) {
  gravbox::Run run;
  std::string error;
  ASSERT_TRUE(readRunFile("\xEF\xBB\xBFtime 10\n1:g", run, error)) << error;
  EXPECT_EQ(*run.timeOfDay, 10.0F);
  EXPECT_EQ(shown(run), (std::vector<std::string>{"1:g"}));
  // Columns count from the byte after it.
  EXPECT_FALSE(readRunFile("\xEF\xBB\xBF  time x", run, error));
  EXPECT_EQ(error, "line 1, column 8: time: 'x' is not a number");
  // Anywhere else it is bytes of an item, refused as ever.
  EXPECT_FALSE(readRunFile("1:g\n\xEF\xBB\xBF" "2:t", run, error));
  // The 15 characters compared end just before the column number, so the line is fixed here and
  // the column is left open.
  EXPECT_EQ(error.substr(0, 15), "line 2, column ");
  // One mark is skipped; the second then belongs to the first item and spoils it.
  EXPECT_FALSE(readRunFile("\xEF\xBB\xBF\xEF\xBB\xBF" "1:g", run, error));
}

TEST(RunFile, TheTimeReadsAsTheCommandLineReadsIt) {
  const struct {
    const char* text;
    float time;
  } cases[] = {{"time 1e-400", 0.0F}, {"time -1e-50", 0.0F}, {"time -0", 0.0F}, {"time 86399.99", 86399.99F}, {"time .5", 0.5F}};
  for (const auto& c : cases) {
    gravbox::Run run;
    std::string error;
    ASSERT_TRUE(readRunFile(c.text, run, error)) << c.text << ": " << error;
    // Bits are compared because -0 equals 0 as a float. secondsValue keeps the minus sign of a
    // zero, as its own test expects, yet a time read from a file must come out as plain 0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*run.timeOfDay), std::bit_cast<std::uint32_t>(c.time)) << c.text;
  }
}

// The pass limit is checked against the whole file, whichever comes first, and the error points at
// the first key of the highest pass: with passes 10, the keys 3:g 11:t 12:h 12:g are refused at
// 12:h, column 10, not at 11:t, column 5.
TEST(RunFile, BadFilesGetOneLineNamingTheLineAndColumn) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1:g\n  g", "line 2, column 3: event 'g' is not PASS:KEY"},
      {"1:g 0:t", "line 1, column 5: event '0:t': the pass is below 1"},
      {"5:gt", "line 1, column 1: event '5:gt': unknown key after the colon; a key is"},
      {"5:g#not-a-comment", "line 1, column 1: event '5:g#not-a-comment': unknown key after the colon"},
      {"5:\x01", "line 1, column 1: event '5:?': unknown key after the colon"},
      {"5:", "line 1, column 1: event '5:': no key after the colon; a key is"},
      // Lines that end in CR LF count as lines; the CR is no column of the next.
      {"1:g\r\n  g\r\n", "line 2, column 3: event 'g' is not PASS:KEY"},
      {"time 5\r\ntime 5\r\n", "line 2, column 1: time given twice"},
      {"passes 5\r\n# five\r\n 6:g\r\n#", "line 3, column 2: key at pass 6 comes after the last pass, 5"},
      {"time 5 #\r\n6:g 7:#\r\nx #", "line 3, column 1: event 'x' is not PASS:KEY"},
      {"time", "line 1, column 1: time needs a number of seconds"},
      {"time\n5", "line 1, column 1: time needs a number of seconds"},
      {"time # noon", "line 1, column 1: time needs a number of seconds"},
      {"passes", "line 1, column 1: passes needs a whole number"},
      {"time noon", "line 1, column 6: time: 'noon' is not a number"},
      {"time 86400", "line 1, column 6: time: '86400' is not a time of day (0 <= SECONDS < 86400)"},
      {"\n\n  passes 0", "line 3, column 10: passes: '0' is below 1"},
      {"passes 1e3", "line 1, column 8: passes: '1e3' is not a whole number"},
      {"time 5 6", "line 1, column 8: '6' follows the time; its line holds one value"},
      {"passes 5 5:g", "line 1, column 10: '5:g' follows the passes; its line holds one value"},
      {"1:g time 5", "line 1, column 5: time stands at the start of a line of its own"},
      {"time 5\ntime 5", "line 2, column 1: time given twice"},
      {"passes 5\n# more\npasses 6", "line 3, column 1: passes given twice"},
      {"passes 10\n3:g 11:t 12:h 12:g", "line 2, column 10: key at pass 12 comes after the last pass, 10"},
      {"12:h 3:g\npasses 10", "line 1, column 1: key at pass 12 comes after the last pass, 10"},
  };
  for (const auto& c : cases) {
    gravbox::Run run;
    std::string error;
    EXPECT_FALSE(readRunFile(c.text, run, error)) << c.text;
    // Just the start of the message is compared, so a table entry may stop before the list of
    // valid keys that follows some errors.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.text;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.text;
    // Several cases hold good lines before the bad one, such as the first of two time lines; what
    // those gave must not reach the caller.
    EXPECT_TRUE(!run.timeOfDay && !run.passLimit && run.keys.empty()) << c.text << ": a refused file gives no run";
  }
}

TEST(RunFile, CrLfEndsAndABareHashAtTheVeryEndReadAsAnyOtherLines) {
  const struct {
    const char* text;
    std::vector<std::string> keys;
  } cases[] = {
      {"passes 5\r\n1:g 2:t\r\n#", {"1:g", "2:t"}},
      {"passes 5\r\n1:g 2:t\r\n#\r\n", {"1:g", "2:t"}},
      {"passes 5 #\r\n3:#\r\n#", {"3:#"}},
      {"passes 5\r\n4:# #", {"4:#"}},
      {"passes 5\r\n5:#", {"5:#"}},  // the key '#', the file's last byte
      {"passes 5\n1:g\n#", {"1:g"}},
      {"passes 5\r\n#", {}},
      {"passes 5 #", {}},
  };
  for (const auto& c : cases) {
    gravbox::Run run;
    std::string error;
    ASSERT_TRUE(readRunFile(c.text, run, error)) << c.text << ": " << error;
    // An optional without a value is unequal to 5, so this also fails if the passes line was lost.
    EXPECT_EQ(run.passLimit, 5) << c.text;
    EXPECT_EQ(shown(run), c.keys) << c.text;
  }
  // Here the CR directly follows the number and must not be taken as part of it.
  gravbox::Run run;
  std::string error;
  ASSERT_TRUE(readRunFile("time 12.5\r\n", run, error)) << error;
  EXPECT_EQ(run.timeOfDay, 12.5F);
}

TEST(RunFile, AHugeItemIsQuotedShortWithItsSize) {
  // One item of 50 MB: the message names it in a line's worth, once.
  const std::string text = "1:" + std::string(std::size_t{50} << 20U, 'g') + "\n";
  gravbox::Run run;
  std::string error;
  ASSERT_FALSE(readRunFile(text, run, error));
  // The failure output is cut to 200 characters, so a message that did quote the whole item would
  // not flood the log.
  EXPECT_TRUE(error.starts_with("line 1, column 1: event '1:gggg")) << error.substr(0, 200);
  EXPECT_NE(error.find("...' (52,428,802 bytes): unknown key after the colon; "), std::string::npos)
      << error.substr(0, 200);
  EXPECT_LT(error.size(), 400U);
}

TEST(RunFile, TheFileFormReadsBackToTheSameRun) {
  // 1e-45F is the smallest float above 0, written with nine significant digits, enough to bring
  // any float back exactly. The keys # and : are the ones that could be mistaken for a comment or
  // a separator.
  const gravbox::Run run{1e-45F, 9,
                    {{1, Key::character('g')},
                     {1, Key::character(' ')},
                     {1, Key::character('#')},
                     {2, Key::character(':')},
                     {2, Key::extended(72)},
                     {9, Key::character(27)}}};
  const std::string text = formatRunFile(run);
  // Keys of one pass share a line, in their order in the run.
  EXPECT_EQ(text, "time 1.40129846e-45\npasses 9\n1:g 1:space 1:#\n2:: 2:up\n9:esc\n");
  gravbox::Run back;
  std::string error;
  ASSERT_TRUE(readRunFile(text, back, error)) << error;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*back.timeOfDay), std::bit_cast<std::uint32_t>(*run.timeOfDay));
  EXPECT_EQ(back.passLimit, run.passLimit);
  EXPECT_EQ(shown(back), shown(run));

  // Without a time or passes the file has neither line.
  EXPECT_EQ(formatRunFile(gravbox::Run{std::nullopt, std::nullopt, {{4, Key::character('h')}}}), "4:h\n");
  // An empty run gives an empty text, which reads back as a run with nothing set.
  EXPECT_EQ(formatRunFile(gravbox::Run{}), "");
}

}  // namespace
}  // namespace gravbox
