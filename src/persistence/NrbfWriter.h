// Serializes a save block's root in the binary object format (MS-NRBF) laid
// out as the .NET binary formatter lays out these types, so that a .NET
// reader with classes of the same names reads our blocks: header, library,
// class records with member types (metadata reused by later objects of the
// same class), each list as the framework's generic list (`_items` as long as
// the capacity with nulls in the unused tail, `_size`, `_version`), the
// control method as its nested enumeration with `value__`, objects queued and
// written breadth-first after the object that refers to them, message end.
#pragma once

#include <cstddef>

#include "persistence/SaveRoot.h"
#include "persistence/StreamBuffer.h"

class NrbfWriter {
 public:
  // Throws std::length_error for a list too long for the format.
  static void Write(const SaveRoot& root, StreamBuffer& out);

  // The capacity the platform's list reaches when `count` items are added one
  // by one to an empty list: 0, 4, 8, 16, ...
  static size_t ListCapacity(size_t count);
};
