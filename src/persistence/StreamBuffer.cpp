/*
 * Appends little-endian integers, floats, prefixed strings and raw bytes to one growing buffer;
 * each typed write ends in Write, which alone moves size_.
 */
#include "persistence/StreamBuffer.h"

#include <algorithm>
#include <cstring>

void StreamBuffer::WriteInt32(int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                            static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
  Write(bytes, 4);
}

void StreamBuffer::WriteFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  WriteInt32(static_cast<int32_t>(bits));
}

void StreamBuffer::WriteString(std::string_view text) {
  uint32_t length = static_cast<uint32_t>(text.size());
  // Low seven bits go first, the high bit meaning more follow: length 300 is written as 0xAC,
  // 0x02.
  while (length >= 0x80) {
    WriteByte(static_cast<uint8_t>(length | 0x80));
    length >>= 7;
  }
  WriteByte(static_cast<uint8_t>(length));
  Write(text.data(), text.size());
}

void StreamBuffer::Write(const void* data, size_t count) {
  const size_t needed = size_ + count;
  if (needed > buffer_.size()) {
    // One byte more on a full 256-byte buffer grows it to 512, not 257.
    const size_t grown = std::max({needed, size_t{256}, buffer_.size() * 2});
    buffer_.resize(grown, 0);
  }
  if (count) std::memcpy(buffer_.data() + size_, data, count);
  size_ = needed;
}
