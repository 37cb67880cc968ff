/*
 * Reads a whole file into memory under a size bound. ReadRegularFile opens the path, tests type
 * and size on the open descriptor, then reads to end of file, because the size from fstat is only
 * a first guess. Each refusal goes through Fail, which pairs an error code with a phrase for the
 * caller's log line.
 */
#include "engine/core/FileRead.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace engine {
namespace {

FileBytes Fail(FileReadError error, std::string why) {
  FileBytes out;
  out.error = error;
  out.why = std::move(why);
  return out;
}

// Whole multiples of 2^20 print as MB: 67108864 gives "64 MB", while 1500000 prints in bytes.
std::string Size(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

struct Fd {
  int fd;
  // Closes the descriptor on every return path of the reader; a failed open left -1 here.
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

FileBytes ReadRegularFile(const std::string& path, size_t maxBytes) {
  // Non-blocking, so a FIFO opens at once (then fails the regular-file test)
  // instead of waiting for a writer.
  Fd file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) {
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) return Fail(FileReadError::Missing, "does not exist");
    return Fail(FileReadError::Unreadable, std::string("cannot be opened: ") + std::strerror(e));
  }
  struct stat st{};
  if (::fstat(file.fd, &st) != 0) return Fail(FileReadError::Unreadable, std::string("cannot be read: ") + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Fail(FileReadError::NotRegular, "is a folder, not a file");
  if (!S_ISREG(st.st_mode)) return Fail(FileReadError::NotRegular, "is not a regular file");
  if (static_cast<unsigned long long>(st.st_size) > maxBytes)
    return Fail(FileReadError::TooLarge, "is larger than " + Size(maxBytes));

  FileBytes out;
  out.bytes.resize(static_cast<size_t>(st.st_size));
  size_t have = 0;
  for (;;) {
    // One byte past the bound tells a file that grew while being read.
    if (have == out.bytes.size()) {
      if (have > maxBytes) return Fail(FileReadError::TooLarge, "is larger than " + Size(maxBytes));
      out.bytes.resize(have + 1);
    }
    const ssize_t n = ::read(file.fd, out.bytes.data() + have, out.bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(FileReadError::Unreadable, std::string("cannot be read: ") + std::strerror(errno));
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  // Drops the probe byte, and the unfilled tail if the file shrank after fstat.
  out.bytes.resize(have);
  return out;
}

}  // namespace engine
