#pragma once
// An output file of the replay command, written by what its name is, decided
// by look() before the run:
// - absent, or a regular file: the data goes to a temporary file in the
//   target's folder, and the outputs of a run take their names together, at
//   the end, once every one of them is complete (commitAll), so that a run
//   that fails leaves no half-written file, no temporary and every old file
//   as it was. Where the system has it the temporary has no name until then
//   (O_TMPFILE); elsewhere it is a hidden ".NAME.XXXXXX" beside the target,
//   removed on failure and on interrupt.
//   A replaced file keeps its permission bits (set-id bits dropped: it is no
//   program), its extended attributes (its access control list among them)
//   and its owner and group. One whose owner or group the new file cannot
//   have, or that has other hard links, is written over in place instead,
//   from the finished temporary, so that none of that is lost. A file the
//   user may not write is refused, unless forced: it is then replaced.
// - a symbolic link: followed, by reading it, to the file it names, which is
//   written as above in that file's folder; the link stays. A dangling link
//   is refused.
// - a character device, a FIFO or a socket: written straight into, never
//   renamed or replaced. A block device is refused.
// - "-": the standard output, written straight into.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <span>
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

  // Looks at what `name` is, opening nothing: false, with error(), when it
  // cannot be written. `force` replaces a file that the user may not write.
  bool look(const std::string& name, bool force = false);

  // After look(): makes ready to write. False, with error(), when it cannot;
  // nothing is then left.
  bool open(Temporary temporary = Temporary::unnamedWherePossible);

  // Both at once.
  bool open(const std::string& name, Temporary temporary = Temporary::unnamedWherePossible, bool force = false) {
    return look(name, force) && open(temporary);
  }

  // After look(): whether the two names are one file (two spellings, a link,
  // a hard link, the standard output and the file it is), or one new name.
  bool sameFileAs(const OutputFile& other) const { return identity_ == other.identity_; }

  // Where to write, between open and commit.
  std::FILE* stream() const { return stream_; }

  // The bytes written so far, for the progress line.
  long long written() const { return sink_.bytes; }

  // The data goes where the standard output goes: into it (-, or a file or
  // pipe it already is, named by a path such as /dev/stdout), or into the
  // very device it is (a terminal named /dev/stdout, any node of it), which the
  // data's own stream writes. The report then goes to stderr, so that the
  // data's stream carries the data alone.
  bool sharesStandardOutput() const { return kind_ == Kind::standardOutput || onOutputDevice_; }

  // Writes out every byte, and for a file to be put in place makes it durable.
  // False, with error() giving the write's own reason, when a write failed.
  bool finish();

  // Finishes each file and readies it to take its name: checks that nothing
  // took the name meanwhile, names an unnamed temporary, makes room for a file
  // written over in place. Nothing visible changes. nullptr, or the first
  // file that failed, with its error(); every file is then discarded.
  static OutputFile* stageAll(std::span<OutputFile* const> files);

  // Stages what is not staged yet, then puts every file in place under its
  // name (a stream is just closed). nullptr, or the file that failed, with its
  // error(); every file is then discarded, and a new one already in place
  // taken away again. Only what cannot fail part-way before then is left:
  // the renames, and the writes over old files in place, which come first.
  static OutputFile* commitAll(std::span<OutputFile* const> files);

  // commitAll of this file alone.
  bool commit();

  // Drops what was written, unless committed.
  void discard();

  // One line: which file, and why it cannot be written.
  const std::string& error() const { return error_; }

  // The hidden name of the file while there is one (the named temporary, or
  // an unnamed one once staged); empty otherwise.
  const std::string& temporaryPath() const { return temporary_; }

  // Where the data is written through to: the target, or the file a link names.
  const std::string& targetPath() const { return target_; }

 private:
  enum class Kind { none, replace, overwrite, stream, standardOutput };

  // What a name is: the file's device and inode, or for a new name its
  // folder's and the name itself.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    std::string newName;
    bool operator==(const Identity&) const = default;
  };

  // The cookie stream's end: keeps the write's own errno and counts the bytes.
  struct Sink {
    int fd = -1;
    int error = 0;
    long long bytes = 0;
  };
  static ssize_t writeToSink(void* cookie, const char* data, size_t size);

  bool failed(int errorNumber);
  bool failed(const std::string& why);
  bool lookThroughLink(struct ::stat& info);
  bool openTemporary(Temporary temporary);
  bool openStream();
  bool attachStream(int fd, bool closeAtEnd);
  bool stage();
  bool putInPlace();
  bool overwriteInPlace();
  bool unchangedSinceLook();
  int linkUnnamed(const std::string& at) const;
  void closeStream();

  Kind kind_ = Kind::none;
  std::string name_;       // as given, for messages
  std::string target_;     // the path that is written or replaced
  std::string temporary_;  // the hidden name, until commit or discard
  struct ::stat old_ {};   // the target as look() found it, when there was one
  Identity identity_;
  bool existed_ = false;   // the target was a file at look
  bool writable_ = false;  // ... that the user may write
  bool onOutputDevice_ = false;  // a device that the standard output is too
  bool unnamed_ = false;   // the data is in an O_TMPFILE file without a name yet
  bool staged_ = false;
  bool committed_ = false;
  bool finished_ = false;
  bool closeFd_ = true;    // false for the standard output, which is not ours to close
  int overwriteFd_ = -1;   // the old file, for a file written over in place
  Sink sink_;
  std::FILE* stream_ = nullptr;
  std::string error_;
};

}  // namespace gravbox::replay
