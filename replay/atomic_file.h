#pragma once
// A file that appears under its name only when it is complete: it is written
// under a temporary name beside the target and renamed at the end, so a run
// that fails half-way leaves neither a half-written file nor the temporary.

#include <cstdio>
#include <string>

namespace gravbox::replay {

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile() { discard(); }

  // Creates the temporary file beside target. False, with error(), when it cannot.
  bool open(const std::string& target);

  // Where to write, between open and close.
  std::FILE* stream() const { return stream_; }

  // Flushes the data to the disk and closes the temporary file; it keeps its
  // temporary name. False, with error(), when a write failed.
  bool close();

  // Closes if still open, then renames the temporary file to the target,
  // replacing any file of that name in one step. False, with error(), when it
  // cannot, and then the temporary file is gone.
  bool commit();

  // Removes the temporary file, unless committed.
  void discard();

  // One line: which file, and why it cannot be written.
  const std::string& error() const { return error_; }

  const std::string& temporaryPath() const { return temporary_; }

 private:
  bool failed(int errorNumber);

  std::string target_;
  std::string temporary_;  // empty once committed or discarded
  std::FILE* stream_ = nullptr;
  std::string error_;
};

}  // namespace gravbox::replay
