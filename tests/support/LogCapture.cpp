/*
 * Silences the engine log's stderr echo for a test and reads back what was logged. The log is
 * shared by the whole process, so a second capture started inside another also empties the first
 * one's entries.
 */
#include "support/LogCapture.h"

namespace testing_support {

LogCapture::LogCapture() : echoBefore_(engine::Log::EchoToStderr()) {
  engine::Log::SetEchoToStderr(false);
  engine::Log::ClearRecent();
}

LogCapture::~LogCapture() { engine::Log::SetEchoToStderr(echoBefore_); }

std::string LogCapture::Last() const {
  const std::vector<engine::LogEntry> entries = Entries();
  return entries.empty() ? std::string() : entries.back().text;
}

bool LogCapture::Contains(std::string_view part) const {
  for (const engine::LogEntry& e : Entries())
    if (e.text.find(part) != std::string::npos) return true;
  return false;
}

std::string LogCapture::Dump() const {
  std::string out;
  for (const engine::LogEntry& e : Entries()) out += e.text + "\n";
  return out;
}

}  // namespace testing_support
