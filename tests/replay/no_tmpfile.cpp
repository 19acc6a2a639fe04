// Preloaded into gravbox-replay by its tests: every O_TMPFILE open fails as
// on a file system without unnamed files, so that the hidden named temporary
// is what the run writes. Every other open goes straight to the kernel.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace {

int openIn(int folder, const char* path, int flags, std::va_list more) {
  // The mode is there only with O_CREAT or O_TMPFILE.
  const unsigned mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(more, unsigned) : 0U;
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_openat, folder, path, flags, mode));
}

}  // namespace

#define GRAVBOX_OPEN(name)                                 \
  extern "C" int name(const char* path, int flags, ...) { \
    std::va_list more;                                     \
    va_start(more, flags);                                 \
    const int fd = openIn(AT_FDCWD, path, flags, more);    \
    va_end(more);                                          \
    return fd;                                             \
  }
#define GRAVBOX_OPENAT(name)                                           \
  extern "C" int name(int folder, const char* path, int flags, ...) { \
    std::va_list more;                                                 \
    va_start(more, flags);                                             \
    const int fd = openIn(folder, path, flags, more);                  \
    va_end(more);                                                      \
    return fd;                                                         \
  }

GRAVBOX_OPEN(open)
GRAVBOX_OPEN(open64)
GRAVBOX_OPENAT(openat)
GRAVBOX_OPENAT(openat64)
