// Reads a save block's root from the binary object format (MS-NRBF). It is
// strict and bounded: it accepts what our writer writes and what a .NET
// writer writes for these types (class records with and without metadata
// reuse, runs of nulls, member references, library records, generic
// arguments with or without their assembly), and it builds only the five save
// records and their lists. Any other type, a missing, extra or mistyped
// member, a truncated stream, a reference cycle, an object used twice or not
// at all, or an absurd length is an error, never a crash; memory stays in
// proportion to the input. The saved data is outside input: decoding it never
// builds a type that the data names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "persistence/SaveRoot.h"

class NrbfReader {
 public:
  // Longest array (list capacity) accepted.
  static constexpr int32_t kMaxArrayLength = 1 << 24;

  // The root, or nullopt and a one-line reason in *error. Bytes after the
  // message end (the stored buffer's zero tail) are ignored.
  static std::optional<SaveRoot> Read(const uint8_t* data, size_t size, std::string* error);
};
