// The diagnostic log: one plain line per event, to stderr and to an in-memory
// ring that an on-screen log can show. Use it for every error the game
// survives ("one plain line, then carry on").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(const std::string& text) { Write(LogLevel::Info, text); }
  static void Warning(const std::string& text) { Write(LogLevel::Warning, text); }
  static void Error(const std::string& text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, const std::string& text);

  // The newest entries, oldest first (at most RingCapacity()).
  static std::vector<LogEntry> Recent();
  static size_t RingCapacity() { return 256; }
  static void ClearRecent();
  // Tests silence stderr; the ring still records.
  static void SetEchoToStderr(bool echo);
  static bool EchoToStderr();
  // Counts of entries written since start (or since ClearRecent), per level.
  static size_t Count(LogLevel level);
  // `text` with its control characters (newline, tab, DEL, the C0 range)
  // written as \n, \t or \xHH, so a quoted byte from a file cannot break a
  // line in two.
  static std::string EscapeControls(const std::string& text);
};

}  // namespace engine
