/*
 * Records messages in a bounded ring, counts them by level and echoes them to stderr when asked.
 * Write does all three on the single LogState, which the query and reset functions share.
 * EscapeControls stands apart: Write does not call it, so callers quoting raw text apply it
 * themselves.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <deque>

namespace engine {
namespace {
struct LogState {
  std::deque<LogEntry> ring;
  bool echo = true;
  // Indexed by the numeric LogLevel, so a new level needs a larger array.
  size_t counts[3] = {0, 0, 0};
};
LogState& State() {
  static LogState state;
  return state;
}
const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "";
}
}  // namespace

void Log::Write(LogLevel level, const std::string& text) {
  LogState& s = State();
  if (s.echo) std::fprintf(stderr, "%s: %s\n", Prefix(level), text.c_str());
  s.ring.push_back({level, text});
  while (s.ring.size() > RingCapacity()) s.ring.pop_front();
  // Counts outlive the ring: after 300 infos Recent holds 256 entries and Count says 300.
  ++s.counts[static_cast<int>(level)];
}

std::vector<LogEntry> Log::Recent() { return {State().ring.begin(), State().ring.end()}; }

void Log::ClearRecent() {
  State().ring.clear();
  for (size_t& c : State().counts) c = 0;
}

void Log::SetEchoToStderr(bool echo) { State().echo = echo; }

bool Log::EchoToStderr() { return State().echo; }

size_t Log::Count(LogLevel level) { return State().counts[static_cast<int>(level)]; }

std::string Log::EscapeControls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text whole.
    if (byte >= 0x20 && byte != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace engine
