#pragma once
// An output file of the replay command, written by what its name is, decided
// when it is opened:
// - absent, or a regular file: the data goes to a temporary file in the
//   target's folder that takes the name only at commit(), in one step, so a
//   run that fails half-way leaves neither a half-written file nor the
//   temporary. Where the system has it the temporary has no name at all
//   (O_TMPFILE) and nothing is left even after SIGKILL; elsewhere it is a
//   hidden ".NAME.XXXXXX" beside the target, removed on failure and on
//   interrupt. A file replaced keeps its permission bits, and its owner where
//   the process may give it.
// - a symbolic link: written through, as above, to the file it names, in that
//   file's folder; the link stays. A dangling link is refused.
// - a character device, a FIFO or a socket: written straight into, never
//   renamed or replaced. A block device is refused.
// - "-": the standard output, written straight into.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

namespace gravbox::replay {

class OutputFile {
 public:
  // How a file for a regular target is made: unnamed where the system has
  // it, or always named (for the tests of the systems without).
  enum class Temporary { unnamedWherePossible, named };

  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  // Looks at what `name` is and makes ready to write it. False, with error(),
  // when it cannot be written; nothing is then left.
  bool open(const std::string& name, Temporary temporary = Temporary::unnamedWherePossible);

  // Where to write, between open and commit.
  std::FILE* stream() const { return stream_; }

  // The bytes written so far, for the progress line.
  long long written() const { return sink_.bytes; }

  // Written straight into, as a device or a pipe is: nothing to put in place.
  bool isStream() const { return kind_ == Kind::stream || kind_ == Kind::standardOutput; }

  // The data goes to the process's standard output, also when named by a
  // path (/dev/stdout): the report then goes to stderr.
  bool isStandardOutput() const { return kind_ == Kind::standardOutput; }

  // Writes out every byte, and for a file to be put in place makes it durable.
  // False, with error() giving the write's own reason, when a write failed.
  bool finish();

  // Finishes if still needed, then puts the file in place under its name,
  // replacing any file there in one step; a stream is just closed. False,
  // with error(), when it cannot, and then nothing new is left.
  bool commit();

  // Takes a committed new file away again (when another output failed after
  // it): true when its name is free again. A replaced file cannot come back.
  bool withdraw();

  // Drops what was written, unless committed.
  void discard();

  // One line: which file, and why it cannot be written.
  const std::string& error() const { return error_; }

  // The hidden temporary's path while there is one; empty for an unnamed one.
  const std::string& temporaryPath() const { return temporary_; }

  // Where the data is written through to: the target, or the file a link names.
  const std::string& targetPath() const { return target_; }

 private:
  enum class Kind { none, replace, stream, standardOutput };

  // The cookie stream's end: keeps the write's own errno and counts the bytes.
  struct Sink {
    int fd = -1;
    int error = 0;
    long long bytes = 0;
  };
  static ssize_t writeToSink(void* cookie, const char* data, size_t size);

  bool failed(int errorNumber);
  bool failed(const std::string& why);
  bool openReplacement(const struct ::stat* existing, Temporary temporary);
  bool openStream(const struct ::stat& info);
  bool attachStream(int fd, bool closeAtEnd);
  int linkUnnamed(const std::string& at) const;
  int replaceWithUnnamed() const;
  void closeStream();

  Kind kind_ = Kind::none;
  std::string name_;       // as given, for messages
  std::string target_;     // the path that is written or replaced
  std::string temporary_;  // the hidden temporary of the named way, until commit or discard
  bool unnamed_ = false;   // the data is in an O_TMPFILE file
  bool existed_ = false;   // the target was a file at open
  bool committed_ = false;
  bool finished_ = false;
  bool closeFd_ = true;    // false for the standard output, which is not ours to close
  Sink sink_;
  std::FILE* stream_ = nullptr;
  std::string error_;
};

}  // namespace gravbox::replay
