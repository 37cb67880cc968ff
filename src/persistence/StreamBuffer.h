// The in-memory byte stream a save block is serialized into. It grows the way
// the platform's memory stream does (to the largest of the size a write
// needs, 256 bytes and twice the capacity), and the stored form keeps its
// whole working buffer: the bytes written followed by zeros up to capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class StreamBuffer {
 public:
  void WriteByte(uint8_t value) { Write(&value, 1); }
  void WriteInt32(int32_t value);
  void WriteFloat(float value);
  // A length-prefixed UTF-8 string: 7-bit encoded length, then the bytes.
  void WriteString(std::string_view text);
  void Write(const void* data, size_t count);

  size_t Size() const { return size_; }
  size_t Capacity() const { return buffer_.size(); }
  // The whole working buffer: Size() bytes written, zeros up to Capacity().
  const std::vector<uint8_t>& Buffer() const { return buffer_; }

 private:
  std::vector<uint8_t> buffer_;  // its size is the stream's capacity
  size_t size_ = 0;
};
