// The constants of the binary object format (MS-NRBF) that save blocks use,
// and the names our records carry in it. Shared by NrbfWriter and NrbfReader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nrbf {

// RecordTypeEnumeration.
enum Record : uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
};

// BinaryTypeEnumeration.
enum BinaryType : uint8_t { Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4, PrimitiveArray = 7 };

// PrimitiveTypeEnumeration (the ones our records use).
enum PrimitiveType : uint8_t { Boolean = 1, Int32 = 8, Single = 11 };

// BinaryArrayTypeEnumeration: our arrays are single-dimensional from 0.
constexpr uint8_t kArraySingle = 0;

// The library our record classes are recorded in.
constexpr std::string_view kLibraryName = "SirenRider, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr std::string_view kListPrefix = "System.Collections.Generic.List`1[[";
constexpr std::string_view kControlMethods = "GameManager+ControlMethods";

// The framework's generic list of `element`, as our writer names it.
inline std::string ListName(std::string_view element) {
  return std::string(kListPrefix) + std::string(element) + ", " + std::string(kLibraryName) + "]]";
}

// True for "System.Collections.Generic.List`1[[element]]" and
// "...[[element, any assembly name]]": a .NET writer records the generic
// argument with its assembly, and that name is not ours to insist on.
inline bool IsListOf(std::string_view name, std::string_view element) {
  if (name.substr(0, kListPrefix.size()) != kListPrefix) return false;
  name.remove_prefix(kListPrefix.size());
  if (name.size() < 2 || name.substr(name.size() - 2) != "]]") return false;
  name.remove_suffix(2);
  if (name.substr(0, element.size()) != element) return false;
  name.remove_prefix(element.size());
  return name.empty() || (name[0] == ',' && name.find_first_of("[]") == std::string_view::npos);
}

}  // namespace nrbf
