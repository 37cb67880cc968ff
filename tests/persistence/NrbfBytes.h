// Builds binary object streams byte by byte for the reader tests, in the
// published record layout, without going through our writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class NrbfBytes {
 public:
  NrbfBytes& U8(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  NrbfBytes& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  NrbfBytes& F32(float f) {
    int32_t v;
    std::memcpy(&v, &f, 4);
    return I32(v);
  }
  NrbfBytes& Str(const std::string& s) {
    uint32_t n = static_cast<uint32_t>(s.size());
    while (n >= 0x80) {
      bytes.push_back(static_cast<uint8_t>(n | 0x80));
      n >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(n));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  // SerializedStreamHeader: root id, header id -1, version 1.0.
  NrbfBytes& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
  NrbfBytes& Library(int32_t id, const std::string& name) { return U8(12).I32(id).Str(name); }
  NrbfBytes& Ref(int32_t id) { return U8(9).I32(id); }
  NrbfBytes& End() { return U8(11); }

  std::vector<uint8_t> bytes;
};
