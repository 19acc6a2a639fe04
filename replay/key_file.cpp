/*
 * Loads a whole key file, or the standard input for "-", into a string that never grows past
 * keyFileLimit. A regular file is first judged by its reported size, then the bytes of either
 * source are counted again block by block as they arrive. main() hands this function to
 * parseOptions() as its reader.
 */
#include "replay/key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/quoted.h"

namespace gravbox::replay {

bool readKeyFile(const std::string& name, std::string& text, std::string& why) {
  const bool standardInput = name == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  text.clear();
  const std::string tooLarge = "larger than " + std::to_string(keyFileLimit >> 20U) + " MiB";
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    // A file says its size: one too large is refused before a byte is read.
    if (static_cast<std::uint64_t>(info.st_size) > keyFileLimit) {
      why = tooLarge + " (" + byteCount(static_cast<std::uint64_t>(info.st_size)) + ")";
      if (!standardInput) ::close(fd);
      return false;
    }
    text.reserve(static_cast<std::size_t>(info.st_size));
  }
  bool ok = true;
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = std::strerror(errno);
      ok = false;
      break;
    }
    if (got == 0) break;
    // Tested before the append, so text stays within the limit; a file that grew after fstat() is
    // caught here too.
    if (text.size() + static_cast<std::size_t>(got) > keyFileLimit) {
      why = tooLarge;  // a pipe says no size: only what came so far
      ok = false;
      break;
    }
    text.append(block, static_cast<std::size_t>(got));
  }
  if (!standardInput) ::close(fd);
  // A read that failed half-way leaves no partial text behind.
  if (!ok) text.clear();
  return ok;
}

}  // namespace gravbox::replay
