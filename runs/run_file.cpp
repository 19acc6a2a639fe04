#include "runs/run_file.h"

#include <cstdio>
#include <optional>

#include "platform/quoted.h"
#include "runs/run_builder.h"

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

// The file's own syntax: which item is a setting, where its value stands,
// where a refusal points. The rules of the run are the builder's.
class Reader {
 public:
  Reader(std::string_view text, OuterPasses outer) : items_(text), outer_(outer) {}

  bool read(Run& run, std::string& error, RunFileRefusal& refusal) {
    std::string_view item;
    Place place;
    bool startsLine = false;
    while (error_.empty() && items_.next(item, place, startsLine)) {
      if (item == "time" || item == "passes") {
        setting(item, place, startsLine);
      } else {
        key(item, place);
      }
    }
    ValueError late;
    if (error_.empty() && !builder_.finish(late)) fail(leaderPlace_, late.message, late.wording);
    const auto lastPass = outer_.over ? outer_.over : builder_.run().passLimit ? std::nullopt : outer_.whenNone;
    if (error_.empty() && lastPass && !builder_.endsBy(*lastPass, late)) fail(leaderPlace_, late.message, late.wording);
    if (!error_.empty()) {
      run = Run{};
      error = error_;
      refusal = refusal_;
      return false;
    }
    run = builder_.take();
    return true;
  }

 private:
  void fail(Place place, std::string_view what, Wording wording) {
    if (!error_.empty()) return;
    error_ = at(place, what);
    refusal_ = {place.line, place.column, std::move(wording)};
  }

  void setting(std::string_view word, Place place, bool startsLine) {
    const std::string name(word);
    if (!startsLine) return fail(place, name + " stands at the start of a line of its own", {"standsAlone", {name}});
    std::optional<std::string_view> value;
    std::string_view valueText;
    Place valuePlace;
    bool valueStartsLine = false;
    if (items_.moreOnThisLine() && items_.next(valueText, valuePlace, valueStartsLine)) value = valueText;
    ValueError error;
    const bool taken = word == "time" ? builder_.time(name, value, error) : builder_.passes(name, value, error);
    // A second line or a missing value is the word's fault; a bad value, the value's.
    const bool wordsFault = error.problem == ValueProblem::givenTwice || !value;
    if (!taken) return fail(wordsFault ? place : valuePlace, error.message, error.wording);
    if (items_.moreOnThisLine()) {
      std::string_view extra;
      Place extraPlace;
      items_.next(extra, extraPlace, valueStartsLine);
      fail(extraPlace, quotedValue(extra) + " follows the " + name + "; its line holds one value",
           {"followsValue", {quotedValue(extra), name}});
    }
  }

  void key(std::string_view item, Place place) {
    ValueError error;
    if (!builder_.key(item, error)) return fail(place, error.message, error.wording);
    if (builder_.lastKeyLeads()) leaderPlace_ = place;
  }

  Items items_;
  OuterPasses outer_;
  RunBuilder builder_;
  std::string error_;
  RunFileRefusal refusal_;
  Place leaderPlace_;  // where the first key of the highest pass stands
};

}  // namespace

bool readRunFile(std::string_view text, Run& run, std::string& error, OuterPasses outer) {
  RunFileRefusal refusal;
  return readRunFile(text, run, error, refusal, outer);
}

bool readRunFile(std::string_view text, Run& run, std::string& error, RunFileRefusal& refusal, OuterPasses outer) {
  // Editors on some systems start a UTF-8 file with a byte-order mark: it is
  // no item, and columns count from the byte after it.
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  return Reader(text, outer).read(run, error, refusal);
}

std::string formatRunFile(const Run& run) {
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
