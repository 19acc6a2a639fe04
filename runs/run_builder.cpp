#include "runs/run_builder.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace gravbox {

namespace {

bool byPass(const ScriptedKey& a, const ScriptedKey& b) { return a.pass < b.pass; }

// A value given once, and given with its value; else false with why.
// `kind` words the missing value's message.
bool firstWithValue(bool& given, std::string_view name, std::optional<std::string_view> value, std::string_view what,
                    std::string_view kind, ValueError& error) {
  const bool twice = given;
  given = true;
  if (twice || !value) error = twice ? givenTwice(name) : needsValue(name, what);
  if (!twice && !value) error.wording = {kind, {std::string(name)}};
  return !twice && value;
}

}  // namespace

ValueError givenTwice(std::string_view name) {
  return {ValueProblem::givenTwice, std::string(name) + " given twice", {"givenTwice", {std::string(name)}}};
}

ValueError needsValue(std::string_view name, std::string_view what) {
  return {ValueProblem::missingValue, std::string(name) + " needs " + std::string(what),
          {"needsValue", {std::string(name), std::string(what)}}};
}

bool RunBuilder::time(std::string_view name, std::optional<std::string_view> value, ValueError& error) {
  if (!firstWithValue(timeGiven_, name, value, "a number of seconds", "needsSeconds", error)) return false;
  run_.timeOfDay = timeOfDayValue(name, *value, error);
  return run_.timeOfDay.has_value();
}

bool RunBuilder::passes(std::string_view name, std::optional<std::string_view> value, ValueError& error) {
  if (!firstWithValue(passesGiven_, name, value, "a whole number", "needsWholeNumber", error)) return false;
  run_.passLimit = countValue(name, *value, error);
  return run_.passLimit.has_value();
}

bool RunBuilder::key(std::string_view event, ValueError& error) {
  const auto k = eventValue(event, error);
  if (!k) return false;
  if (k->pass > highest_) {  // every pass is at least 1
    highest_ = k->pass;
    leader_ = given_;
  }
  sorted_ = sorted_ && (run_.keys.empty() || run_.keys.back().pass <= k->pass);
  run_.keys.push_back(*k);
  ++given_;
  return true;
}

// Stable: two keys at one pass keep the order they were given in, whatever
// the count (std::sort leaves that order to chance beyond a handful).
void RunBuilder::sort() {
  if (!sorted_) std::stable_sort(run_.keys.begin(), run_.keys.end(), byPass);
  sorted_ = true;
}

void RunBuilder::under(Run&& beneath) {
  if (!run_.timeOfDay) run_.timeOfDay = beneath.timeOfDay;
  if (!run_.passLimit) run_.passLimit = beneath.passLimit;
  sort();
  std::vector<ScriptedKey> merged;
  merged.reserve(beneath.keys.size() + run_.keys.size());
  // std::merge takes the first range's first among equals: those beneath.
  std::merge(beneath.keys.begin(), beneath.keys.end(), run_.keys.begin(), run_.keys.end(), std::back_inserter(merged),
             byPass);
  run_.keys = std::move(merged);
}

bool RunBuilder::finish(ValueError& error, std::optional<std::int64_t> passesWhenNone) {
  sort();
  const std::optional<std::int64_t> lastPass = run_.passLimit ? run_.passLimit : passesWhenNone;
  return !lastPass || endsBy(*lastPass, error);
}

bool RunBuilder::endsBy(std::int64_t lastPass, ValueError& error) const {
  // A key after the last pass is a mistake in the script, not a key to drop: no pass would take it.
  if (run_.keys.empty() || run_.keys.back().pass <= lastPass) return true;
  const std::string pass = std::to_string(run_.keys.back().pass), last = std::to_string(lastPass);
  error = {ValueProblem::eventAfterLastPass, "key at pass " + pass + " comes after the last pass, " + last,
           {"keyAfterLastPass", {pass, last}}};
  return false;
}

}  // namespace gravbox
