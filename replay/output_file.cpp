#include "replay/output_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/quoted.h"
#include "replay/interrupt_cleanup.h"

namespace gravbox::replay {

namespace {

constexpr int maxLinks = 40;  // as many as the kernel follows
constexpr char accessList[] = "system.posix_acl_access";

// The target's folder as a prefix of its path: "" for a bare name, so that
// a temporary beside it is named the way the target is.
std::string folderPrefix(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string folderOf(const std::string& path) {
  const std::string prefix = folderPrefix(path);
  return prefix.empty() ? "." : prefix;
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

// The text of a symbolic link; false with errno.
bool readLink(const std::string& path, std::string& to) {
  for (std::size_t size = 256;; size *= 2) {
    to.resize(size);
    const ssize_t n = ::readlink(path.c_str(), to.data(), size);
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) < size) {
      to.resize(static_cast<std::size_t>(n));
      return true;
    }
  }
}

// Follows a chain of symbolic links by reading each, relative to its own
// folder: no absolute path is made, so the working folder's length does not
// matter. 0, or the errno that stopped it.
int followLinks(std::string& path) {
  for (int depth = 0; depth <= maxLinks; ++depth) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno;
    if (!S_ISLNK(info.st_mode)) return 0;
    std::string to;
    if (!readLink(path, to)) return errno;
    path = to.starts_with('/') ? to : folderPrefix(path) + to;
  }
  return ELOOP;
}

// The names of a file's extended attributes, each ended by '\0'; false with errno.
bool attributeNames(const std::string& path, std::string& names) {
  for (;;) {
    const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size < 0) {
      names.clear();
      return errno == ENOTSUP;  // a file system without them: nothing to keep
    }
    names.resize(static_cast<std::size_t>(size));
    const ssize_t n = ::listxattr(path.c_str(), names.data(), names.size());
    if (n >= 0) {
      names.resize(static_cast<std::size_t>(n));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: the list grew meanwhile
  }
}

bool readAttribute(const std::string& path, const char* name, std::string& value) {
  for (;;) {
    const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (n >= 0) {
      value.resize(static_cast<std::size_t>(n));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// Gives the file `fd` every extended attribute of `from`, its access control
// list among them, and no access list it lacked (one inherited from the
// folder's default would widen it). "", or what could not be copied.
std::string copyAttributes(const std::string& from, int fd) {
  std::string names, value;
  if (!attributeNames(from, names))
    return std::string("its extended attributes cannot be read (") + std::strerror(errno) + ")";
  bool hasAccessList = false;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
    const char* name = names.c_str() + at;
    hasAccessList = hasAccessList || std::strcmp(name, accessList) == 0;
    if (!readAttribute(from, name, value))
      return "its extended attribute " + quotedValue(name) + " cannot be read (" + std::strerror(errno) + ")";
    if (::fsetxattr(fd, name, value.data(), value.size(), 0) != 0)
      return "its extended attribute " + quotedValue(name) + " cannot be given to a new file (" +
             std::strerror(errno) + ")";
  }
  if (!hasAccessList && ::fremovexattr(fd, accessList) != 0 && errno != ENODATA && errno != ENOTSUP)
    return std::string("the new file's access control list cannot be removed (") + std::strerror(errno) + ")";
  return "";
}

// Renames without replacing: a file that took the name in the last instant stays.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;  // the same, where the file system lacks it
  ::unlink(from.c_str());
  return true;
}

constexpr char nameTaken[] = "a file appeared under this name during the run, and is left as it is";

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

bool OutputFile::look(const std::string& name, bool force) {
  discard();
  kind_ = Kind::none;
  target_.clear();
  identity_ = Identity{};
  old_ = {};
  existed_ = writable_ = onOutputDevice_ = unnamed_ = staged_ = committed_ = finished_ = false;
  error_.clear();
  name_ = name;
  if (name.empty()) return failed(ENOENT);
  struct stat out {};
  const bool outKnown = ::fstat(STDOUT_FILENO, &out) == 0;
  if (name == "-") {
    if (outKnown) identity_ = Identity{out.st_dev, out.st_ino, ""};
    kind_ = Kind::standardOutput;
    return true;
  }
  if (baseName(name).empty()) return failed(EISDIR);

  target_ = name;
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) {
    if (errno != ENOENT) return failed(errno);
    struct stat folder {};
    if (::stat(folderOf(target_).c_str(), &folder) != 0) return failed(errno);
    identity_ = Identity{folder.st_dev, folder.st_ino, baseName(target_)};
    kind_ = Kind::replace;
    return true;
  }
  if (S_ISLNK(info.st_mode) && !lookThroughLink(info)) return false;
  identity_ = Identity{info.st_dev, info.st_ino, ""};
  old_ = info;
  // The file that standard output already writes to (a redirection, or
  // /dev/stdout on a pipe) is written straight through it, and the report goes
  // to stderr; a device, even the one standard output is, is opened by its own name.
  if (!S_ISCHR(info.st_mode) && outKnown && out.st_dev == info.st_dev && out.st_ino == info.st_ino) {
    kind_ = Kind::standardOutput;
    return true;
  }
  if (S_ISDIR(info.st_mode)) return failed(EISDIR);
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    // Any node of that device, by its number (a terminal as /dev/pts/N or /dev/stdout): the report goes to
    // stderr. The null device keeps nothing, so the two may share it: `--png /dev/null >/dev/null` stays quiet.
    const bool nullDevice = major(info.st_rdev) == 1 && minor(info.st_rdev) == 3;
    onOutputDevice_ = S_ISCHR(info.st_mode) && outKnown && S_ISCHR(out.st_mode) && out.st_rdev == info.st_rdev &&
                      !nullDevice;
    kind_ = Kind::stream;
    return true;
  }
  if (!S_ISREG(info.st_mode)) return failed("a block device, which is never written over");

  existed_ = true;
  // As the shell's ">" decides: root may write any file.
  writable_ = ::access(target_.c_str(), W_OK) == 0;
  if (!writable_ && (errno != EACCES || !force))
    return failed(errno == EACCES ? std::string(std::strerror(EACCES)) + " (--force replaces it)"
                                  : std::string(std::strerror(errno)));
  // Forced over another's file: a sticky folder (/tmp) would refuse the rename only at the very end.
  struct stat folder {};
  if (!writable_ && old_.st_uid != ::geteuid() && ::geteuid() != 0 && ::stat(folderOf(target_).c_str(), &folder) == 0 &&
      (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != ::geteuid())
    return failed(std::string(std::strerror(EPERM)) + " (a sticky folder keeps another's file)");
  // Other names of the file would keep the old picture if this one got a new file.
  kind_ = writable_ && old_.st_nlink > 1 ? Kind::overwrite : Kind::replace;
  return true;
}

bool OutputFile::lookThroughLink(struct stat& info) {
  if (::stat(name_.c_str(), &info) != 0) {
    const int e = errno;
    std::string to;
    if (e != ENOENT || !readLink(name_, to)) return failed(e);
    return failed("a symbolic link to " + quotedValue(to) + ", which does not exist");
  }
  // A file is replaced in its own folder. A device, a pipe or a socket is
  // opened by the link's own name, which /proc's links to pipes need.
  if (!S_ISREG(info.st_mode)) return true;
  std::string path = name_;
  const int e = followLinks(path);
  if (e != 0) return failed(e);
  struct stat found {};
  if (::lstat(path.c_str(), &found) != 0 || found.st_dev != info.st_dev || found.st_ino != info.st_ino)
    return failed("a symbolic link to a file that has no name to replace it by");
  target_ = path;
  return true;
}

bool OutputFile::open(Temporary temporary) {
  switch (kind_) {
    case Kind::standardOutput: return attachStream(STDOUT_FILENO, false);
    case Kind::stream: return openStream();
    case Kind::replace:
    case Kind::overwrite: return openTemporary(temporary);
    case Kind::none: break;
  }
  if (error_.empty()) error_ = "cannot write " + quotedValue(name_, {.inQuotes = false}) + ": " + std::strerror(EBADF);
  return false;
}

bool OutputFile::openTemporary(Temporary temporary) {
  int fd = -1;
#ifdef O_TMPFILE
  if (temporary == Temporary::unnamedWherePossible) {
    fd = ::open(folderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A file system or kernel without it says so in one of these ways; any
    // other error is the folder's own and would stop a named temporary too.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return failed(errno);
    unnamed_ = fd >= 0;
  }
#endif
  if (fd < 0) {
    // Hidden, in the target's own folder, so that the rename never crosses file systems.
    std::string path = folderPrefix(target_) + "." + baseName(target_) + ".XXXXXX";
    const InterruptsHeld held;
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return failed(errno);
    temporary_ = path;
    if (!removeOnInterrupt(temporary_)) {
      ::close(fd);
      return failed(EMFILE);
    }
  }
  if (!attachStream(fd, true)) return false;
  if (!existed_) return ::fchmod(fd, newFileMode()) == 0 || failed(errno);
  // The owner first: a change of owner would clear bits set before it. Only
  // root may give a file away, and others only to a group of their own: the
  // old file is then written over in place, where the user may write it.
  if (kind_ == Kind::replace && ::fchown(fd, old_.st_uid, old_.st_gid) != 0) {
    if (writable_) kind_ = Kind::overwrite;
    [[maybe_unused]] const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), old_.st_gid);
  }
  if (kind_ == Kind::overwrite) {
    overwriteFd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return overwriteFd_ >= 0 || failed(errno);
  }
  const std::string notCopied = copyAttributes(target_, fd);
  if (!notCopied.empty()) return failed(notCopied + ", so it is left as it was");
  // Last, after the access list, which sets the group's bits from its mask:
  // the old bits exactly, without set-id bits (a picture is no program).
  return ::fchmod(fd, old_.st_mode & 0777) == 0 || failed(errno);
}

bool OutputFile::openStream() {
  int fd = -1;
  if (S_ISSOCK(old_.st_mode)) {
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

// The name still holds what look() found: a file that took it during the run
// is not this run's to replace.
bool OutputFile::unchangedSinceLook() {
  struct stat now {};
  if (::lstat(target_.c_str(), &now) != 0) {
    if (errno != ENOENT) return failed(errno);
    if (kind_ == Kind::overwrite) return failed("it was removed during the run");
    existed_ = false;  // removed meanwhile: a new file it is
    return true;
  }
  if (!existed_) return failed(nameTaken);
  if (now.st_dev != old_.st_dev || now.st_ino != old_.st_ino)
    return failed("another file took this name during the run, and is left as it is");
  return true;
}

bool OutputFile::stage() {
  if (kind_ != Kind::replace && kind_ != Kind::overwrite) return true;
  if (!unchangedSinceLook()) return false;
  if (kind_ == Kind::overwrite) {
    // Room for the new bytes, so that a full disk stops the run before a byte of the old file changes.
    if (::fallocate(overwriteFd_, FALLOC_FL_KEEP_SIZE, 0, sink_.bytes) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
      return failed(errno);
  } else if (!unnamed_) {
    // The named temporary must still be where the rename will look for it.
    struct stat hidden {}, written {};
    if (::lstat(temporary_.c_str(), &hidden) != 0) return failed(errno);
    if (::fstat(sink_.fd, &written) != 0 || hidden.st_dev != written.st_dev || hidden.st_ino != written.st_ino)
      return failed(ENOENT);
  } else {
    // A link cannot replace a name: the unnamed file gets a hidden name now, renamed over the target at the end.
    const InterruptsHeld held;
    int e = EEXIST;
    for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
      temporary_ = folderPrefix(target_) + "." + baseName(target_) + "." + randomSuffix();
      e = linkUnnamed(temporary_);
    }
    if (e != 0) {
      temporary_.clear();
      return failed(e);
    }
    unnamed_ = false;
    if (!removeOnInterrupt(temporary_)) return failed(EMFILE);
  }
  staged_ = true;
  return true;
}

OutputFile* OutputFile::stageAll(std::span<OutputFile* const> files) {
  for (OutputFile* file : files) {
    if (file->staged_ || (file->finish() && file->stage())) continue;
    for (OutputFile* other : files) other->discard();
    return file;
  }
  return nullptr;
}

// The finished temporary copied over the old file, which keeps its inode and
// with it its owner, its other names and its attributes. Not one step: a
// failure here leaves the file part-written, and says so.
bool OutputFile::overwriteInPlace() {
  static char block[1 << 16];
  for (off_t at = 0; at < sink_.bytes;) {
    const ssize_t n = ::pread(sink_.fd, block, sizeof block, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failed(n < 0 ? errno : EIO);
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::pwrite(overwriteFd_, block + done, static_cast<size_t>(n - done), at + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return failed(std::string(std::strerror(w < 0 ? errno : EIO)) + ", part-way through writing over it");
      done += w;
    }
    at += n;
  }
  if (::ftruncate(overwriteFd_, sink_.bytes) != 0 || ::fsync(overwriteFd_) != 0)
    return failed(std::string(std::strerror(errno)) + ", part-way through writing over it");
  return true;
}

bool OutputFile::putInPlace() {
  if (kind_ == Kind::overwrite && !overwriteInPlace()) return false;
  if (kind_ == Kind::replace) {
    if (existed_ ? std::rename(temporary_.c_str(), target_.c_str()) != 0 : !renameNoReplace(temporary_, target_))
      return failed(errno == EEXIST && !existed_ ? std::string(nameTaken) : std::strerror(errno));
    keepOnInterrupt(temporary_);
    temporary_.clear();
  }
  committed_ = true;
  return true;
}

OutputFile* OutputFile::commitAll(std::span<OutputFile* const> files) {
  if (OutputFile* failedFile = stageAll(files)) return failedFile;
  // No interrupt between the first name and the last: only a SIGKILL can
  // leave some files new and others old.
  const InterruptsHeld held;
  OutputFile* failedFile = nullptr;
  // The writes in place first, the one step that can fail part-way, while no name has changed yet.
  for (const Kind kind : {Kind::overwrite, Kind::replace})
    for (OutputFile* file : files)
      if (failedFile == nullptr && file->kind_ == kind && !file->putInPlace()) failedFile = file;
  for (OutputFile* file : files) {
    if (failedFile != nullptr && file->committed_ && file->kind_ == Kind::replace && !file->existed_)
      ::unlink(file->target_.c_str());  // a new file goes again; a replaced one cannot come back
    file->committed_ = failedFile == nullptr;
    file->discard();
  }
  return failedFile;
}

bool OutputFile::commit() {
  OutputFile* const self[] = {this};
  return commitAll(self) == nullptr;
}

void OutputFile::closeStream() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (closeFd_ && sink_.fd >= 0) ::close(sink_.fd);
  sink_.fd = -1;
  if (overwriteFd_ >= 0) ::close(overwriteFd_);
  overwriteFd_ = -1;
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
