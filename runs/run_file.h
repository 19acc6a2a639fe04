#pragma once
// A run as a text file: the replay command reads its keys from one (--keys),
// and the page saves a session in this form and opens it again.
//
// The file is a sequence of items separated by white space (spaces, tabs,
// new lines, carriage returns):
//   PASS:KEY        a key, read as eventValue reads it ("5:g", "12:space", "7:#")
//   # ...           an item that starts with '#' is a comment to the end of its
//                   line; a '#' right after a colon is the key '#'
//   time SECONDS    on a line of its own, at most once: the time of day
//                   (timeOfDayValue)
//   passes N        on a line of its own, at most once: the pass count
//                   (countValue)
// A time or passes line holds its word and one value, then at most a comment.
// With a passes line, no key may come after the last pass. Lines and columns
// count from 1, columns in bytes. A UTF-8 byte-order mark at the very start is
// skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runs/run.h"
#include "runs/run_values.h"

namespace gravbox {

// The last pass as the reader of a file knows it from elsewhere (the replay
// command's --passes, its default), so that a key the file holds beyond it
// is refused where it stands in the file.
struct OuterPasses {
  std::optional<std::int64_t> over;      // in place of the file's passes line
  std::optional<std::int64_t> whenNone;  // when neither it nor the file gives one
};

// Reads a whole run file by the rules of runs/run_builder.h; false with one
// line in `error` that names the line and column ("line 3, column 5: ...");
// `run` is then left empty.
bool readRunFile(std::string_view text, Run& run, std::string& error, OuterPasses outer = {});

// Where a refused file went wrong and the error's wording (runs/run_values.h),
// for a reader that words it in its own language: "line L, column C: " and
// the message.
struct RunFileRefusal {
  std::int64_t line = 0;
  std::int64_t column = 0;
  Wording wording;
};
bool readRunFile(std::string_view text, Run& run, std::string& error, RunFileRefusal& refusal,
                 OuterPasses outer = {});

// The file form of a run, as the page saves it and readRunFile reads it back:
// the time and passes lines, then the keys of each pass on a line of their
// own. A key without a name (none that readRunFile gives) is left out.
std::string formatRunFile(const Run& run);

}  // namespace gravbox
