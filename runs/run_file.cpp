#include "runs/run_file.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "platform/quoted.h"
#include "runs/run_values.h"

namespace gravbox {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Where an item stands, for the message that refuses it.
struct Place {
  std::int64_t line = 1;
  std::int64_t column = 1;
};

std::string at(Place place, std::string_view what) {
  return "line " + std::to_string(place.line) + ", column " + std::to_string(place.column) + ": " + std::string(what);
}

// The items of the text one by one, with where each starts and whether it is
// the first of its line.
class Items {
 public:
  explicit Items(std::string_view text) : text_(text) {}

  // The next item, skipping white space and comments; false at the end.
  bool next(std::string_view& item, Place& place, bool& startsLine) {
    for (;;) {
      while (i_ < text_.size() && isSpace(text_[i_])) advance();
      if (i_ == text_.size()) return false;
      if (text_[i_] != '#') break;
      while (i_ < text_.size() && text_[i_] != '\n') advance();
    }
    place = place_;
    startsLine = lineOfLastItem_ != place_.line;
    lineOfLastItem_ = place_.line;
    const std::size_t start = i_;
    while (i_ < text_.size() && !isSpace(text_[i_])) advance();
    item = text_.substr(start, i_ - start);
    return true;
  }

  // Whether another item stands on the current line (a comment does not count).
  bool moreOnThisLine() {
    std::size_t j = i_;
    while (j < text_.size() && text_[j] != '\n' && isSpace(text_[j])) ++j;
    return j < text_.size() && text_[j] != '\n' && text_[j] != '#';
  }

 private:
  void advance() {
    if (text_[i_++] == '\n') {
      ++place_.line;
      place_.column = 1;
    } else {
      ++place_.column;
    }
  }

  std::string_view text_;
  std::size_t i_ = 0;
  Place place_;
  std::int64_t lineOfLastItem_ = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : items_(text) {}

  bool read(RunFile& run, std::string& error) {
    run = RunFile{};
    std::string_view item;
    Place place;
    bool startsLine = false;
    while (error_.empty() && items_.next(item, place, startsLine)) {
      if (item == "time" || item == "passes") {
        setting(run, item, place, startsLine);
      } else {
        key(run, item, place);
      }
    }
    if (error_.empty()) lastChecks(run);
    if (!error_.empty()) {
      run = RunFile{};
      error = error_;
      return false;
    }
    return true;
  }

 private:
  void fail(Place place, std::string_view what) {
    if (error_.empty()) error_ = at(place, what);
  }

  void setting(RunFile& run, std::string_view word, Place place, bool startsLine) {
    const bool isTime = word == "time";
    bool& seen = isTime ? seenTime_ : seenPasses_;
    const std::string name(word);
    if (!startsLine) return fail(place, name + " stands at the start of a line of its own");
    if (seen) return fail(place, name + " given twice");
    seen = true;
    std::string_view value;
    Place valuePlace;
    bool valueStartsLine = false;
    if (!items_.moreOnThisLine() || !items_.next(value, valuePlace, valueStartsLine))
      return fail(place, name + (isTime ? " needs a number of seconds" : " needs a whole number"));
    ValueError error;
    if (isTime) {
      run.timeOfDay = timeOfDayValue(name, value, error);
    } else {
      run.passLimit = countValue(name, value, error);
    }
    if (error.problem != ValueProblem::none) return fail(valuePlace, error.message);
    if (items_.moreOnThisLine()) {
      std::string_view extra;
      Place extraPlace;
      items_.next(extra, extraPlace, valueStartsLine);
      fail(extraPlace, quoted(extra) + " follows the " + name + "; its line holds one value");
    }
  }

  void key(RunFile& run, std::string_view item, Place place) {
    ValueError error;
    const auto event = eventValue(item, error);
    if (!event) return fail(place, error.message);
    if (run.keys.empty() || event->pass > latest_.pass) {
      latest_ = *event;
      latestPlace_ = place;
    }
    sorted_ = sorted_ && (run.keys.empty() || run.keys.back().pass <= event->pass);
    run.keys.push_back(*event);
  }

  void lastChecks(RunFile& run) {
    // A file saved by the page is in order already: no sort then.
    if (!sorted_)
      std::stable_sort(run.keys.begin(), run.keys.end(),
                       [](const ScriptedKey& a, const ScriptedKey& b) { return a.pass < b.pass; });
    ValueError error;
    if (run.passLimit && !keysWithinPasses(std::span(&latest_, 1), *run.passLimit, error))
      fail(latestPlace_, error.message);
  }

  Items items_;
  std::string error_;
  bool seenTime_ = false, seenPasses_ = false;
  bool sorted_ = true;
  ScriptedKey latest_{};  // the first key of the highest pass, and where it stands
  Place latestPlace_;
};

}  // namespace

bool readRunFile(std::string_view text, RunFile& run, std::string& error) { return Reader(text).read(run, error); }

std::string formatRunFile(const RunFile& run) {
  std::string text;
  if (run.timeOfDay) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.9g", static_cast<double>(*run.timeOfDay));  // enough for every float
    text.append("time ").append(seconds).append("\n");
  }
  if (run.passLimit) text.append("passes ").append(std::to_string(*run.passLimit)).append("\n");
  std::int64_t linePass = 0;
  for (const ScriptedKey& k : run.keys) {
    // A space would end the item: it goes by its name.
    const std::string_view name = k.key.view() == " " ? std::string_view("space") : nameOfKey(k.key);
    if (name.empty()) continue;
    if (k.pass != linePass && linePass != 0) text += '\n';
    if (k.pass == linePass) text += ' ';
    linePass = k.pass;
    text.append(std::to_string(k.pass)).append(":").append(name);
  }
  if (linePass != 0) text += '\n';
  return text;
}

}  // namespace gravbox
