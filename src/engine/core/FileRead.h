// Reading a file the engine depends on (a cache, a sound, a font): only a
// regular file of bounded size is read. A folder, a FIFO (whose open would
// wait for a writer for ever), a device or a link to one (/dev/zero never
// ends) and anything larger than the caller's bound are refused with a
// reason, without blocking, so the caller logs one line and falls back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class FileReadError { None, Missing, NotRegular, TooLarge, Unreadable };

struct FileBytes {
  std::vector<uint8_t> bytes;
  FileReadError error = FileReadError::None;
  std::string why;  // for the log line: "is a folder", "is larger than 64 MB"...
  explicit operator bool() const { return error == FileReadError::None; }
};

// The whole file, when it is a regular file of at most `maxBytes` bytes.
FileBytes ReadRegularFile(const std::string& path, size_t maxBytes);

}  // namespace engine
