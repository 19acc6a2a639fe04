#include "replay/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/quoted.h"
#include "replay/interrupt_cleanup.h"

namespace gravbox::replay {

namespace {

// The target's folder as a prefix of its path: "" for a bare name, so that
// a temporary beside it is named the way the target is.
std::string folderPrefix(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string randomSuffix() {
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device device;
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += letters[device() % (sizeof letters - 1)];
  return suffix;
}

}  // namespace

ssize_t OutputFile::writeToSink(void* cookie, const char* data, size_t size) {
  Sink& sink = *static_cast<Sink*>(cookie);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(sink.fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink.error = n < 0 ? errno : EIO;
      return 0;  // the stream's error: its own errno is kept in the sink
    }
    done += static_cast<size_t>(n);
    sink.bytes += n;
  }
  return static_cast<ssize_t>(done);
}

bool OutputFile::failed(int errorNumber) { return failed(std::strerror(errorNumber)); }

bool OutputFile::failed(const std::string& why) {
  error_ = std::string("cannot write ").append(quotedValue(name_, {.inQuotes = false})).append(": ").append(why);
  discard();
  return false;
}

bool OutputFile::attachStream(int fd, bool closeAtEnd) {
  sink_ = Sink{fd, 0, 0};
  closeFd_ = closeAtEnd;
  const cookie_io_functions_t io{nullptr, writeToSink, nullptr, nullptr};
  stream_ = ::fopencookie(&sink_, "w", io);
  if (stream_ == nullptr) {
    const int e = errno;
    if (closeAtEnd) ::close(fd);
    sink_.fd = -1;
    return failed(e);
  }
  std::setvbuf(stream_, nullptr, _IOFBF, std::size_t{1} << 16U);
  return true;
}

bool OutputFile::open(const std::string& name, Temporary temporary) {
  discard();
  kind_ = Kind::none;
  target_.clear();
  unnamed_ = existed_ = committed_ = finished_ = false;
  error_.clear();
  name_ = name;
  if (name.empty()) return failed(ENOENT);
  if (name == "-") {
    kind_ = Kind::standardOutput;
    return attachStream(STDOUT_FILENO, false);
  }
  if (baseName(name).empty()) return failed(EISDIR);

  target_ = name;
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) {
    if (errno != ENOENT) return failed(errno);
    return openReplacement(nullptr, temporary);
  }
  if (S_ISLNK(info.st_mode)) {
    // Through to the file the link names, in that file's folder: the link stays.
    if (::stat(name.c_str(), &info) != 0) {
      if (errno != ENOENT) return failed(errno);
      char to[PATH_MAX] = {};
      const ssize_t length = ::readlink(name.c_str(), to, sizeof to - 1);
      if (length > 0) to[length] = '\0';
      return failed("a symbolic link to " + quotedValue(to) + ", which does not exist");
    }
    // A link of /proc to a pipe or a socket (/dev/stdout) has no path to resolve
    // to: it is opened by its own name.
    char resolved[PATH_MAX];
    if (::realpath(name.c_str(), resolved) != nullptr) target_ = resolved;
  }
  // The file that standard output already writes to (a redirection, or
  // /dev/stdout on a pipe) is written straight through it, and the report goes
  // to stderr; a device such as /dev/null shared with stdout is just a device.
  struct stat out {};
  if (!S_ISCHR(info.st_mode) && ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == info.st_dev &&
      out.st_ino == info.st_ino) {
    kind_ = Kind::standardOutput;
    return attachStream(STDOUT_FILENO, false);
  }
  if (S_ISDIR(info.st_mode)) return failed(EISDIR);
  if (S_ISREG(info.st_mode)) return openReplacement(&info, temporary);
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return openStream(info);
  return failed("a block device, which is never written over");
}

bool OutputFile::openReplacement(const struct stat* existing, Temporary temporary) {
  existed_ = existing != nullptr;
  // A picture replaced stays as private or as shared as it was; a new one
  // gets what any new file gets. No set-id or sticky bit: it is no program.
  const mode_t mode = existing != nullptr ? (existing->st_mode & 0777) : newFileMode();
  const std::string prefix = folderPrefix(target_);
  int fd = -1;
#ifdef O_TMPFILE
  if (temporary == Temporary::unnamedWherePossible) {
    fd = ::open(prefix.empty() ? "." : prefix.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // A file system or kernel without it says so in one of these ways; any
    // other error is the folder's own and would stop a named temporary too.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return failed(errno);
    unnamed_ = fd >= 0;
  }
#endif
  if (fd < 0) {
    // Hidden, in the target's own folder, so that the rename never crosses file systems.
    std::string path = prefix + "." + baseName(target_) + ".XXXXXX";
    const InterruptsHeld held;
    fd = ::mkstemp(path.data());
    if (fd < 0) return failed(errno);
    temporary_ = path;
    if (!removeOnInterrupt(temporary_)) {
      ::close(fd);
      return failed(EMFILE);
    }
  }
  // The owner first: a change of owner would clear bits set before it. Only
  // root may give a file away, so for others this keeps what it can.
  if (existing != nullptr && ::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
    [[maybe_unused]] const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
  }
  if (::fchmod(fd, mode) != 0) {
    const int e = errno;
    ::close(fd);
    return failed(e);
  }
  kind_ = Kind::replace;
  return attachStream(fd, true);
}

bool OutputFile::openStream(const struct stat& info) {
  int fd = -1;
  if (S_ISSOCK(info.st_mode)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (target_.size() >= sizeof address.sun_path) return failed(ENAMETOOLONG);
    std::memcpy(address.sun_path, target_.c_str(), target_.size() + 1);
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return failed(errno);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      const int e = errno;
      ::close(fd);
      return failed(e);
    }
  } else {
    // A FIFO waits here for its reader, as a shell's redirection does.
    fd = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(errno);
  }
  kind_ = Kind::stream;
  return attachStream(fd, true);
}

bool OutputFile::finish() {
  if (stream_ == nullptr) {
    if (error_.empty() && !committed_) error_ = "cannot write " + quotedValue(name_, {.inQuotes = false}) + ": " + std::strerror(EBADF);
    return committed_;
  }
  if (finished_) return true;
  if (std::fflush(stream_) != 0 || std::ferror(stream_)) return failed(sink_.error != 0 ? sink_.error : EIO);
  if (kind_ == Kind::replace && ::fsync(sink_.fd) != 0) return failed(errno);
  finished_ = true;
  return true;
}

// 0, or the errno of the link that failed.
int OutputFile::linkUnnamed(const std::string& at) const {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", sink_.fd);
  if (::linkat(AT_FDCWD, self, AT_FDCWD, at.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  int e = errno;
  // Without /proc, the same by the descriptor itself (which needs privilege).
  if (e == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
    if (::linkat(sink_.fd, "", AT_FDCWD, at.c_str(), AT_EMPTY_PATH) == 0) return 0;
    e = errno;
  }
  return e;
}

// A link cannot replace a name, so the unnamed file gets a hidden name first
// and that name is renamed over the target. The interrupting signals wait meanwhile;
// only a SIGKILL between the two calls can leave the hidden name behind.
int OutputFile::replaceWithUnnamed() const {
  const InterruptsHeld held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string hidden = folderPrefix(target_) + "." + baseName(target_) + "." + randomSuffix();
    const int e = linkUnnamed(hidden);
    if (e == EEXIST) continue;
    if (e != 0) return e;
    if (std::rename(hidden.c_str(), target_.c_str()) == 0) return 0;
    const int renameError = errno;
    ::unlink(hidden.c_str());
    return renameError;
  }
  return EEXIST;
}

bool OutputFile::commit() {
  if (!finish()) return false;
  if (kind_ == Kind::replace) {
    int e = 0;
    if (unnamed_) {
      e = existed_ ? replaceWithUnnamed() : linkUnnamed(target_);
      if (e == EEXIST && !existed_) e = replaceWithUnnamed();  // the name was taken meanwhile: replace, as rename does
    } else {
      const InterruptsHeld held;
      if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        e = errno;
      } else {
        keepOnInterrupt(temporary_);
        temporary_.clear();
      }
    }
    if (e != 0) return failed(e);
  }
  committed_ = true;
  closeStream();
  return true;
}

bool OutputFile::withdraw() {
  if (!committed_ || kind_ != Kind::replace || existed_) return false;
  committed_ = false;
  return ::unlink(target_.c_str()) == 0;
}

void OutputFile::closeStream() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (closeFd_ && sink_.fd >= 0) ::close(sink_.fd);
  sink_.fd = -1;
}

void OutputFile::discard() {
  closeStream();  // an unnamed temporary goes with its descriptor
  if (!temporary_.empty()) {
    const InterruptsHeld held;
    std::remove(temporary_.c_str());
    keepOnInterrupt(temporary_);
    temporary_.clear();
  }
}

}  // namespace gravbox::replay
