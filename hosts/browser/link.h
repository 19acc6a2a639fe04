#pragma once
// A link to the page carries a run: `time` (seconds since midnight), `keys`
// (PASS:KEY,PASS:KEY,...) and `passes` (stop after that pass), with the
// replay command's meanings and read by its rules. A link comes from
// strangers: the first bad parameter refuses the whole link.

#include <string>
#include <string_view>
#include <vector>

#include "runs/run_builder.h"

namespace gravbox {

class LinkReader {
 public:
  // One parameter, already URL-decoded. False, with the one line of error(),
  // for the first bad one; every later call is then refused too.
  bool add(std::string_view name, std::string_view value);

  // Once all were added: the checks across parameters (no key after the last
  // pass). False, with error(), when the link is refused.
  bool finish();

  // The run the parameters describe, once finish() took them: without a time,
  // the page's time of day; without passes, no limit.
  const Run& link() const { return builder_.run(); }

  const std::string& error() const { return error_; }
  // The same refusal as its wording (runs/run_values.h), and the parameter
  // that starts its line ("keys: ...") where the wording does not name it.
  const Wording& wording() const { return wording_; }
  std::string_view within() const { return within_; }

 private:
  bool fail(std::string line, Wording wording, std::string_view within = {});
  bool addKeys(std::string_view value);

  RunBuilder builder_;
  std::string error_;
  Wording wording_;
  std::string_view within_;
  bool seenKeys_ = false;
};

// The query of a link to `run`, as the page's Copy link gives it and
// LinkReader reads it back: time (as JavaScript writes the number), keys
// (those with a name, in order) and passes, the values form-encoded as
// URLSearchParams encodes them, each parameter left out when the run has none.
std::string formatLink(const Run& run);

// The events of a `keys` value, separated by commas; a key that is itself a
// comma stands right after its colon ("5:,,9:g" is "5:," and "9:g").
std::vector<std::string_view> splitEvents(std::string_view keys);

}  // namespace gravbox
