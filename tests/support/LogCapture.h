// Captures the engine log for as long as it lives: stderr stays quiet, the
// ring and the counts start from empty, and the echo comes back as it was
// when the capture ends (even when the test fails half way).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace testing_support {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Entries written since the capture began (or since Clear).
  size_t Count(engine::LogLevel level) const { return engine::Log::Count(level); }
  size_t Errors() const { return Count(engine::LogLevel::Error); }
  size_t Warnings() const { return Count(engine::LogLevel::Warning); }
  // Every entry, oldest first (the ring keeps the newest few hundred).
  std::vector<engine::LogEntry> Entries() const { return engine::Log::Recent(); }
  // The newest entry's text, "" when nothing was logged.
  std::string Last() const;
  // True when some entry contains `part`.
  bool Contains(std::string_view part) const;
  // Every entry's text, one per line (for failure messages).
  std::string Dump() const;
  void Clear() const { engine::Log::ClearRecent(); }

 private:
  bool echoBefore_;
};

}  // namespace testing_support
