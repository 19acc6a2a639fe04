/*
 * Writes a temporary file that takes the target's name by a rename. open creates it, the caller
 * writes through the stream, and commit closes, syncs and renames it. Errors go through failed,
 * which composes the message and discards the temporary. A non-empty temporary_ means there is
 * still a file to rename or remove.
 */
#include "replay/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "replay/interrupt_cleanup.h"
#include "replay/printable.h"

namespace gravbox::replay {

bool AtomicFile::failed(int errorNumber) {
  error_ = std::string("cannot write ").append(printable(target_)).append(": ").append(std::strerror(errorNumber));
  discard();
  return false;
}

bool AtomicFile::open(const std::string& target) {
  discard();
  target_ = target;
  error_.clear();
  const auto slash = target.rfind('/');
  // For "out/a.bin" the folder is "out/" and the name "a.bin", giving the template
  // "out/.a.bin.XXXXXX".
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  if (target.empty()) return failed(ENOENT);
  if (name.empty()) return failed(EISDIR);
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) return failed(EISDIR);

  // Hidden, in the target's own folder, so that the rename never crosses file systems.
  std::string temporary = folder + "." + name + ".XXXXXX";
  int fd = -1;
  {
    // Covers both creation and registration, so that no interrupt falls between them and leaves
    // the file behind. On failure discard takes a second hold inside this one.
    const InterruptsHeld held;
    fd = ::mkstemp(temporary.data());
    if (fd < 0) return failed(errno);
    temporary_ = temporary;
    if (!removeOnInterrupt(temporary_)) {
      ::close(fd);
      return failed(EMFILE);
    }
  }

  // mkstemp makes the file private; give it the mode a newly created file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) {
    // Saved first, because close may overwrite errno.
    const int e = errno;
    ::close(fd);
    return failed(e);
  }
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int e = errno;
    ::close(fd);
    return failed(e);
  }
  return true;
}

bool AtomicFile::close() {
  // Closed but not yet renamed counts as success, so commit may follow an explicit close.
  if (stream_ == nullptr) return !temporary_.empty() || failed(EBADF);
  std::FILE* stream = stream_;
  stream_ = nullptr;
  bool ok = true;
  int e = 0;
  if (std::fflush(stream) != 0) {
    ok = false;
    e = errno;
  } else if (std::ferror(stream)) {
    ok = false;  // an earlier write failed; its errno is long gone
    e = EIO;
  }
  // Needs the descriptor, so it precedes fclose; commit renames only after it succeeds.
  if (ok && ::fsync(::fileno(stream)) != 0) {
    ok = false;
    e = errno;
  }
  // Runs even after an error, to release the stream; the first error is the one reported.
  if (std::fclose(stream) != 0 && ok) {
    ok = false;
    e = errno;
  }
  return ok || failed(e);
}

bool AtomicFile::commit() {
  if (!close()) return false;
  const InterruptsHeld held;
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return failed(errno);
  keepOnInterrupt(temporary_);
  // With the name empty, a later discard, such as the destructor's, removes nothing.
  temporary_.clear();
  return true;
}

void AtomicFile::discard() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) {
    const InterruptsHeld held;
    std::remove(temporary_.c_str());
    keepOnInterrupt(temporary_);
    temporary_.clear();
  }
}

}  // namespace gravbox::replay
