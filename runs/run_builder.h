#pragma once
// The rules that every reader of a run shares, whatever its syntax: the time
// and the passes each given once and read by run_values.h, keys sorted by pass
// with one pass keeping the order given, and no key after the last pass.
// A reader finds the names and values in its own text and hands them here.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "runs/run.h"
#include "runs/run_values.h"

namespace gravbox {

// The refusal of a second value for `name`: it would leave the run ambiguous.
ValueError givenTwice(std::string_view name);
// The refusal of `name` without its value, `what` ("a whole number").
ValueError needsValue(std::string_view name, std::string_view what);

class RunBuilder {
 public:
  // The time of day and the pass count, as the reader names them ("--time",
  // "time"); no value when the reader found none where it belongs. False,
  // with the one line in error, when refused.
  bool time(std::string_view name, std::optional<std::string_view> value, ValueError& error);
  bool passes(std::string_view name, std::optional<std::string_view> value, ValueError& error);

  // A PASS:KEY event, in the order given.
  bool key(std::string_view event, ValueError& error);

  // Whether the key just added is the first given at the highest pass so far:
  // the one that a pass limit refuses first, for a reader that tells where it stands.
  bool lastKeyLeads() const { return leader_ + 1 == given_; }

  // A run given beneath this one, once this one's own values are in: its time
  // and passes where this one has none, its keys (sorted by pass) before this
  // one's at each pass, since they were typed before.
  void under(Run&& beneath);

  // Sorts the keys and checks them against the pass limit, or against
  // passesWhenNone (the host's default) when the run has none.
  bool finish(ValueError& error, std::optional<std::int64_t> passesWhenNone = std::nullopt);
  // Once finish has run: whether no key comes after lastPass, a limit from
  // beyond this run (a command line's over its file's).
  bool endsBy(std::int64_t lastPass, ValueError& error) const;

  // The run so far; sorted once finish has run.
  const Run& run() const { return run_; }
  // The run itself, handed over, once finish has run.
  Run take() { return std::exchange(run_, Run{}); }

 private:
  void sort();

  Run run_;
  bool timeGiven_ = false, passesGiven_ = false;
  bool sorted_ = true;
  std::size_t given_ = 0;   // keys added by key()
  std::size_t leader_ = 0;  // the first of them at the highest pass
  std::int64_t highest_ = 0;
};

}  // namespace gravbox
