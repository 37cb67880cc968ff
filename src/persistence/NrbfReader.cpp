/*
 * Decodes one save block in two passes: the first turns the bytes into a flat table of nodes, the
 * second walks that table from the root and builds the store records. While reading, a reference
 * stays a bare object id, so an object may be referred to before its own record arrives. Class
 * names, member order and declared types are compared only in the second pass, through Enter,
 * Shape and Leave. A failed check throws a Failure, which Read turns into nullopt and a message.
 */
#include "persistence/NrbfReader.h"

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "persistence/NrbfFormat.h"

namespace {

using namespace nrbf;

constexpr size_t kMaxNameBytes = 4096;
// The largest record built here, AnalyticsStore, has 16 members, so 64 leaves room and still
// bounds the loops over a declared count.
constexpr int32_t kMaxMembers = 64;
// Limits the recursion between ReadClass and ReadValue. A top-level class has depth 0, one inside
// an array 1, and each nesting in a member adds one, so depth 5 is refused.
constexpr int kMaxInlineDepth = 4;
// Far above any real block (two modes of 24 missions take about 60 objects),
// and they keep a hostile stream's memory to tens of megabytes.
constexpr size_t kMaxObjects = size_t{1} << 18;
// Counts member values and referenced array entries over the whole stream, not per object, because
// a one-byte boolean or null grows into a much larger Slot.
constexpr size_t kMaxSlots = size_t{1} << 20;

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
[[noreturn]] void Fail(const std::string& why) { throw Failure(why); }

// Which fields count depends on type: Primitive uses primitive, SystemClass uses className, and
// Class uses className with libraryId.
struct MemberType {
  uint8_t type = Primitive;
  uint8_t primitive = 0;
  std::string className;
  int32_t libraryId = 0;
};

// A class layout, stored once and shared by the nodes whose records point back to it. names and
// types run in parallel, and a node's values follow the same order.
struct ClassMeta {
  std::string name;
  int32_t libraryId = 0;  // 0: a system (framework) class
  std::vector<std::string> names;
  std::vector<MemberType> types;
};

// One member value or array element as read, before it is given a meaning.
struct Slot {
  enum Kind : uint8_t { Null, Bits, Reference, Inline } kind = Null;
  uint32_t bits = 0;    // Bits: the primitive's raw value
  // A reference keeps the stream's id, as its node may not exist yet. An inline object has already
  // been read, so its node index is known.
  int32_t target = 0;   // Reference: object id; Inline: node index
};

struct Node {
  int32_t id = 0;
  bool isArray = false;
  uint32_t meta = 0;            // class
  std::vector<Slot> values;     // class: one per member
  MemberType element;           // array
  int32_t length = 0;           // array
  // Nulls take no room: an array of capacity 8 with 5 objects keeps five pairs here, and only
  // length remembers the 8. Indexes ascend, because ReadArray only moves forward.
  std::vector<std::pair<int32_t, Slot>> items;  // array: the non-null entries, by index
  enum State : uint8_t { Unused, Building, Used } state = Unused;
};

class Parser {
 public:
  Parser(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  // References are resolved only after MessageEnd, since a list's record may precede the array it
  // points to. One Parser serves one stream, as nothing resets its tables.
  SaveRoot Run() {
    ReadHeader();
    for (;;) {
      const uint8_t record = ReadU8();
      if (record == MessageEnd) break;
      switch (record) {
        case BinaryLibrary: ReadLibrary(); break;
        case ClassWithId:
        case SystemClassWithMembersAndTypes:
        case ClassWithMembersAndTypes: RequireReferable(ReadClass(record, 0)); break;
        case BinaryArray: RequireReferable(ReadArray()); break;
        default: Fail(Unexpected(record, "at the top level"));
      }
    }
    SaveRoot root = BuildRoot();
    // BuildRoot sees only what the root leads to, so stray objects have to be looked for
    // separately.
    for (const Node& node : nodes_) {
      if (node.state == Node::Unused) Fail("object " + std::to_string(node.id) + " is not part of the block");
    }
    return root;
  }

 private:
  // ---- bytes ----
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  // Compares with the bytes left instead of computing p_ + n, which for a large n would point
  // beyond the buffer.
  void Need(size_t n) const {
    if (Left() < n) Fail("the stream ends in the middle of a record");
  }
  uint8_t ReadU8() {
    Need(1);
    return *p_++;
  }
  // Joins the bytes lowest first, whatever the host's byte order: 2A 01 00 00 gives 0x12A, or 298.
  int32_t ReadI32() {
    Need(4);
    const uint32_t v = uint32_t{p_[0]} | (uint32_t{p_[1]} << 8) | (uint32_t{p_[2]} << 16) | (uint32_t{p_[3]} << 24);
    p_ += 4;
    return static_cast<int32_t>(v);
  }
  // The length comes in 7-bit groups, lowest first, with the top bit set on every byte but the
  // last. AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300. A 32-bit length needs at most five bytes,
  // so a sixth is refused.
  std::string ReadName() {
    uint32_t length = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 28) Fail("malformed string length");
      const uint8_t b = ReadU8();
      length |= uint32_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) break;
    }
    if (length > kMaxNameBytes) Fail("a name of " + std::to_string(length) + " bytes");
    Need(length);
    std::string text(reinterpret_cast<const char*>(p_), length);
    p_ += length;
    return text;
  }
  static std::string Unexpected(uint8_t record, const char* where) {
    return "unexpected record type " + std::to_string(record) + " " + where;
  }

  // ---- records ----
  void ReadHeader() {
    if (ReadU8() != SerializedStreamHeader) Fail("not a serialized stream (no header)");
    rootId_ = ReadI32();
    ReadI32();  // header id: no header objects in a save block
    const int32_t major = ReadI32(), minor = ReadI32();
    if (major != 1 || minor != 0) Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
    if (rootId_ <= 0) Fail("invalid root id " + std::to_string(rootId_));
  }

  // Later records only check that a library id was declared, so this record must come before the
  // first class that cites it. The name itself is not compared with anything.
  void ReadLibrary() {
    const int32_t id = ReadI32();
    std::string name = ReadName();
    if (id <= 0 || !libraries_.emplace(id, std::move(name)).second) Fail("invalid or repeated library id " + std::to_string(id));
  }

  // A top-level object can be reached only through byId_, which holds positive ids. An inline one
  // may have a negative id, as its owner keeps the node index.
  void RequireReferable(uint32_t index) {
    if (nodes_[index].id <= 0) Fail("a top-level object with id " + std::to_string(nodes_[index].id));
  }

  // Returns an index and not a reference, because nodes_ may move its contents whenever another
  // node is added. The id is registered first, with the index the node is about to get. Negative
  // ids stay out of byId_, so they may repeat.
  uint32_t NewNode(int32_t id) {
    if (id == 0) Fail("an object with id 0");
    if (id > 0 && !byId_.emplace(id, static_cast<uint32_t>(nodes_.size())).second) {
      Fail("object id " + std::to_string(id) + " is used twice");
    }
    // Every node consumed at least five bytes, so this stays in proportion.
    if (nodes_.size() >= kMaxObjects) Fail("more than " + std::to_string(kMaxObjects) + " objects");
    nodes_.emplace_back();
    nodes_.back().id = id;
    return static_cast<uint32_t>(nodes_.size() - 1);
  }

  // Reads the extra data that belongs to a type byte. Its size depends on the type, so an
  // unsupported type can't be skipped and ends the read.
  MemberType ReadTypeInfo(uint8_t type) {
    MemberType t;
    t.type = type;
    switch (type) {
      case Primitive:
        t.primitive = ReadU8();
        if (t.primitive != Boolean && t.primitive != Int32 && t.primitive != Single) {
          Fail("unsupported primitive type " + std::to_string(t.primitive));
        }
        break;
      case SystemClass: t.className = ReadName(); break;
      case Class:
        t.className = ReadName();
        t.libraryId = ReadI32();
        if (!libraries_.count(t.libraryId)) Fail("unknown library id " + std::to_string(t.libraryId));
        break;
      default: Fail("unsupported member type " + std::to_string(type));
    }
    return t;
  }

  // Reads a class record with its member values and returns the node's index. A ClassWithId record
  // brings no layout but names an earlier object whose layout it reuses; the other kinds define
  // one.
  uint32_t ReadClass(uint8_t record, int depth) {
    if (depth > kMaxInlineDepth) Fail("objects nested too deep");
    const int32_t id = ReadI32();
    uint32_t meta;
    if (record == ClassWithId) {
      const int32_t metadataId = ReadI32();
      auto it = metaById_.find(metadataId);
      if (it == metaById_.end()) Fail("class metadata " + std::to_string(metadataId) + " is not defined");
      meta = it->second;
    } else {
      ClassMeta m;
      m.name = ReadName();
      const int32_t count = ReadI32();
      if (count < 0 || count > kMaxMembers) Fail("a class with " + std::to_string(count) + " members");
      for (int32_t i = 0; i < count; ++i) m.names.push_back(ReadName());
      // The type bytes of all members come first and the extra data of all members after them,
      // hence two loops.
      std::vector<uint8_t> types;
      for (int32_t i = 0; i < count; ++i) types.push_back(ReadU8());
      for (int32_t i = 0; i < count; ++i) m.types.push_back(ReadTypeInfo(types[i]));
      if (record == ClassWithMembersAndTypes) {
        m.libraryId = ReadI32();
        if (!libraries_.count(m.libraryId)) Fail("unknown library id " + std::to_string(m.libraryId));
      }
      meta = static_cast<uint32_t>(metas_.size());
      metas_.push_back(std::move(m));
      // Filed under the object's own id before its values are read, so even an inline member may
      // reuse this layout.
      if (!metaById_.emplace(id, meta).second) Fail("class metadata " + std::to_string(id) + " is defined twice");
    }
    const uint32_t index = NewNode(id);
    nodes_[index].meta = meta;
    const size_t count = metas_[meta].types.size();
    for (size_t i = 0; i < count; ++i) {
      const MemberType type = metas_[meta].types[i];  // reading may add metadata
      Slot value = ReadValue(type, depth);
      if (++slots_ > kMaxSlots) Fail("more than " + std::to_string(kMaxSlots) + " member values");
      nodes_[index].values.push_back(value);
    }
    return index;
  }

  // Returns a primitive as raw bits and an object as an id or node index. Whether the object has
  // the declared class can't be told yet, as a reference may point ahead; Shape checks it during
  // the build.
  Slot ReadValue(const MemberType& type, int depth) {
    Slot slot;
    if (type.type == Primitive) {
      slot.kind = Slot::Bits;
      if (type.primitive == Boolean) {
        const uint8_t b = ReadU8();
        if (b > 1) Fail("a boolean of value " + std::to_string(b));
        slot.bits = b;
      } else {
        slot.bits = static_cast<uint32_t>(ReadI32());
      }
      return slot;
    }
    uint8_t record;
    while ((record = ReadU8()) == BinaryLibrary) ReadLibrary();
    switch (record) {
      case ObjectNull: return slot;
      case MemberReference: {
        slot.kind = Slot::Reference;
        slot.target = ReadI32();
        if (slot.target <= 0) Fail("a reference to id " + std::to_string(slot.target));
        return slot;
      }
      case ClassWithId:
      case SystemClassWithMembersAndTypes:
      case ClassWithMembersAndTypes:
        slot.kind = Slot::Inline;
        slot.target = static_cast<int32_t>(ReadClass(record, depth + 1));
        return slot;
      default: Fail(Unexpected(record, "as a member value"));
    }
  }

  // Reads a one-dimensional array. The declared length is a capacity and nothing is allocated for
  // it; only the entries present take memory.
  uint32_t ReadArray() {
    const int32_t id = ReadI32();
    const uint8_t shape = ReadU8();
    if (shape != kArraySingle) Fail("unsupported array shape " + std::to_string(shape));
    const int32_t rank = ReadI32();
    if (rank != 1) Fail("an array of rank " + std::to_string(rank));
    const int32_t length = ReadI32();
    if (length < 0 || length > NrbfReader::kMaxArrayLength) Fail("an array of length " + std::to_string(length));
    const uint8_t elementType = ReadU8();
    if (elementType != Class && elementType != SystemClass) Fail("unsupported array element type " + std::to_string(elementType));
    MemberType element = ReadTypeInfo(elementType);
    const uint32_t index = NewNode(id);
    nodes_[index].isArray = true;
    nodes_[index].element = std::move(element);
    nodes_[index].length = length;
    int32_t position = 0;
    while (position < length) {
      uint8_t record;
      while ((record = ReadU8()) == BinaryLibrary) ReadLibrary();
      int64_t nulls = 0;
      switch (record) {
        case ObjectNull: nulls = 1; break;
        case ObjectNullMultiple256: nulls = ReadU8(); break;
        case ObjectNullMultiple: nulls = ReadI32(); break;
        case MemberReference: {
          Slot slot{Slot::Reference, 0, ReadI32()};
          if (slot.target <= 0) Fail("a reference to id " + std::to_string(slot.target));
          nodes_[index].items.emplace_back(position++, slot);
          if (++slots_ > kMaxSlots) Fail("more than " + std::to_string(kMaxSlots) + " array entries");
          continue;
        }
        case ClassWithId:
        case SystemClassWithMembersAndTypes:
        case ClassWithMembersAndTypes: {
          // ReadClass must finish before nodes_[index] is looked up on the next line, because the
          // nested object may have moved the table.
          Slot slot{Slot::Inline, 0, static_cast<int32_t>(ReadClass(record, 1))};
          nodes_[index].items.emplace_back(position++, slot);
          continue;
        }
        default: Fail(Unexpected(record, "as an array element"));
      }
      // A run below 1 would stall the loop or move position back, and one that is too long would
      // pass the end. At position 5 of 8, runs of 1 to 3 fit.
      if (nulls < 1 || nulls > length - position) Fail("a run of " + std::to_string(nulls) + " nulls does not fit the array");
      position += static_cast<int32_t>(nulls);
    }
    return index;
  }

  // ---- building the records ----
  struct Expected {
    const char* name;
    uint8_t type;
    uint8_t primitive;     // Primitive members
    std::string_view cls;  // Class members: exact name; SystemClass members: list element
  };

  // Resolves a slot to its node and marks it Building until the matching Leave. Meeting a Building
  // node again means that an object contains itself; meeting a Used one means that two owners
  // share it. The returned reference stays valid, because no nodes are added during the build.
  Node& Enter(const Slot& slot, const char* what) {
    uint32_t index;
    if (slot.kind == Slot::Reference) {
      auto it = byId_.find(slot.target);
      if (it == byId_.end()) Fail("a reference to missing object " + std::to_string(slot.target));
      index = it->second;
    } else if (slot.kind == Slot::Inline) {
      index = static_cast<uint32_t>(slot.target);
    } else {
      Fail(std::string("null where ") + what + " was expected");
    }
    Node& node = nodes_[index];
    if (node.state == Node::Building) Fail("a reference cycle through object " + std::to_string(node.id));
    if (node.state == Node::Used) {
      // The platform's lists share one empty array per element type.
      if (node.isArray && node.length == 0) return node;
      Fail("object " + std::to_string(node.id) + " is used more than once");
    }
    node.state = Node::Building;
    return node;
  }
  // Must follow each successful Enter. Without it, a second list that shares an empty array would
  // be reported as a cycle.
  static void Leave(Node& node) { node.state = Node::Used; }

  // Compares class name, system or library origin, and each member's name and type by position.
  // Once it returns, node.values has one entry per expected member and the primitive ones hold
  // bits, so the builders index it without further checks.
  const ClassMeta& Shape(const Node& node, bool system, std::string_view name, bool isList,
                         std::initializer_list<Expected> members, const char* what) {
    if (node.isArray) Fail(std::string("an array where ") + what + " was expected");
    const ClassMeta& meta = metas_[node.meta];
    const bool nameOk = isList ? IsListOf(meta.name, name) : meta.name == name;
    if (!nameOk || (meta.libraryId == 0) != system) Fail("a " + meta.name + " where " + what + " was expected");
    if (meta.names.size() != members.size()) {
      Fail(meta.name + " has " + std::to_string(meta.names.size()) + " members, expected " + std::to_string(members.size()));
    }
    size_t i = 0;
    for (const Expected& e : members) {
      const MemberType& t = meta.types[i];
      if (meta.names[i] != e.name) Fail(meta.name + " member " + std::to_string(i) + " is " + meta.names[i] + ", expected " + e.name);
      bool typeOk = t.type == e.type;
      if (typeOk && e.type == Primitive) typeOk = t.primitive == e.primitive;
      if (typeOk && e.type == Class) typeOk = t.className == e.cls;
      if (typeOk && e.type == SystemClass) typeOk = IsListOf(t.className, e.cls);
      if (!typeOk) Fail(meta.name + "." + e.name + " has the wrong type");
      ++i;
    }
    return meta;
  }

  // Bool, Int and Float don't look at kind, so Shape must have accepted the node first.
  static bool Bool(const Slot& s) { return s.bits != 0; }
  static int32_t Int(const Slot& s) { return static_cast<int32_t>(s.bits); }
  // Copies the bit pattern instead of converting the number: 0x3FC00000 becomes 1.5.
  static float Float(const Slot& s) {
    float f;
    std::memcpy(&f, &s.bits, 4);
    return f;
  }

  // Rebuilds a generic list from two nodes, the list object and the array behind _items, and
  // passes each entry to buildItem. _version must be present, but its value is ignored. Both nodes
  // are left only after the items are built, so an item that leads back to its list is caught as a
  // cycle.
  template <class T, class BuildItem>
  std::vector<T> BuildList(const Slot& slot, std::string_view element, BuildItem buildItem) {
    const std::string what = "a list of " + std::string(element);
    Node& list = Enter(slot, what.c_str());
    const std::string arrayName = std::string(element) + "[]";
    Shape(list, true, element, true,
          {{"_items", Class, 0, arrayName}, {"_size", Primitive, Int32, {}}, {"_version", Primitive, Int32, {}}},
          what.c_str());
    const int32_t size = Int(list.values[1]);
    Node& items = Enter(list.values[0], "the list's items");
    if (!items.isArray) Fail("the items of " + what + " are not an array");
    if (items.element.type != Class || items.element.className != element) {
      Fail("the items of " + what + " are an array of " + items.element.className);
    }
    if (size < 0 || size > items.length) {
      Fail(what + " counts " + std::to_string(size) + " items in a capacity of " + std::to_string(items.length));
    }
    // This count and the index check in the loop together prove that the objects fill positions 0
    // to size - 1. With _size 3 and entries at 0, 2 and 3 the count agrees, but the second entry
    // has index 2 instead of 1 and the list is refused.
    if (items.items.size() != static_cast<size_t>(size)) {
      Fail(what + " holds " + std::to_string(items.items.size()) + " items but counts " + std::to_string(size));
    }
    std::vector<T> result;
    result.reserve(items.items.size());
    for (size_t i = 0; i < items.items.size(); ++i) {
      if (items.items[i].first != static_cast<int32_t>(i)) Fail(what + " has a null entry at " + std::to_string(i));
      result.push_back(buildItem(items.items[i].second));
    }
    Leave(items);
    Leave(list);
    return result;
  }

  MissionStore BuildMission(const Slot& slot) {
    Node& node = Enter(slot, "a MissionStore");
    Shape(node, false, "MissionStore", false,
          {{"IsCompleted", Primitive, Boolean, {}}, {"TotalPasses", Primitive, Int32, {}},
           {"TotalFails", Primitive, Int32, {}}, {"TotalAttempts", Primitive, Int32, {}},
           {"StarRating", Primitive, Int32, {}}},
          "a MissionStore");
    const auto& v = node.values;
    MissionStore m(Bool(v[0]), Int(v[1]), Int(v[2]), Int(v[3]), Int(v[4]));
    Leave(node);
    return m;
  }

  // Runs a second BuildList inside the one that builds the modes; the mode's node stays Building
  // until its missions are done.
  ModeStore BuildMode(const Slot& slot) {
    Node& node = Enter(slot, "a ModeStore");
    Shape(node, false, "ModeStore", false,
          {{"LastViewedPage", Primitive, Int32, {}}, {"Missions", SystemClass, 0, "MissionStore"}}, "a ModeStore");
    ModeStore mode;
    mode.LastViewedPage = Int(node.values[0]);
    mode.Missions = BuildList<MissionStore>(node.values[1], "MissionStore",
                                            [this](const Slot& s) { return BuildMission(s); });
    Leave(node);
    return mode;
  }

  VehicleStore BuildVehicle(const Slot& slot) {
    Node& node = Enter(slot, "a VehicleStore");
    Shape(node, false, "VehicleStore", false, {{"MilesDriven", Primitive, Single, {}}}, "a VehicleStore");
    VehicleStore v(Float(node.values[0]));
    Leave(node);
    return v;
  }

  // An enum value is stored as a class with the single member value__. The number is checked
  // before the cast, so a value other than 0 or 1 is reported and never becomes a ControlMethods.
  GameManager::ControlMethods BuildControlMethod(const Slot& slot) {
    Node& node = Enter(slot, "a control method");
    Shape(node, false, kControlMethods, false, {{"value__", Primitive, Int32, {}}}, "a control method");
    const int32_t value = Int(node.values[0]);
    if (value != 0 && value != 1) Fail("control method " + std::to_string(value) + " is neither Joystick nor Tilt");
    Leave(node);
    return static_cast<GameManager::ControlMethods>(value);
  }

  SettingsStore BuildSettings(const Slot& slot) {
    Node& node = Enter(slot, "a SettingsStore");
    Shape(node, false, "SettingsStore", false,
          {{"SoundEnabled", Primitive, Boolean, {}}, {"MusicEnabled", Primitive, Boolean, {}},
           {"ControlMethod", Class, 0, kControlMethods}},
          "a SettingsStore");
    SettingsStore s(Bool(node.values[0]), Bool(node.values[1]), BuildControlMethod(node.values[2]));
    Leave(node);
    return s;
  }

  AnalyticsStore BuildAnalytics(const Slot& slot) {
    Node& node = Enter(slot, "an AnalyticsStore");
    Shape(node, false, "AnalyticsStore", false,
          {{"TotalPlays", Primitive, Int32, {}},
           {"TotalPlayTime", Primitive, Single, {}},
           {"TotalIngamePlayTime", Primitive, Single, {}},
           {"TotalLaunches", Primitive, Int32, {}},
           {"TotalCompleted", Primitive, Int32, {}},
           {"TotalFailed", Primitive, Int32, {}},
           {"TotalSkipped", Primitive, Int32, {}},
           {"TotalRetries", Primitive, Int32, {}},
           {"LastSelectedVehicleID", Primitive, Int32, {}},
           {"TotalBikeSelectViews", Primitive, Int32, {}},
           {"HasSeenIntroTutorial", Primitive, Boolean, {}},
           {"HasSelectedControls", Primitive, Boolean, {}},
           {"HasBeenToldAboutSkipping", Primitive, Boolean, {}},
           {"HasEverOpenedBikeSelect", Primitive, Boolean, {}},
           {"HasBeenNotifiedAboutBikeSelect", Primitive, Boolean, {}},
           {"HasBeenNotifiedAboutMissions", Primitive, Boolean, {}}},
          "an AnalyticsStore");
    // Indexes 0 to 9 are the numbers and 10 to 15 the flags, in the order of the table above.
    // Inserting a member shifts the later ones, so the table, these lines and NrbfWriter must
    // change together.
    const auto& v = node.values;
    AnalyticsStore a;
    a.TotalPlays = Int(v[0]);
    a.TotalPlayTime = Float(v[1]);
    a.TotalIngamePlayTime = Float(v[2]);
    a.TotalLaunches = Int(v[3]);
    a.TotalCompleted = Int(v[4]);
    a.TotalFailed = Int(v[5]);
    a.TotalSkipped = Int(v[6]);
    a.TotalRetries = Int(v[7]);
    a.LastSelectedVehicleID = Int(v[8]);
    a.TotalBikeSelectViews = Int(v[9]);
    a.HasSeenIntroTutorial = Bool(v[10]);
    a.HasSelectedControls = Bool(v[11]);
    a.HasBeenToldAboutSkipping = Bool(v[12]);
    a.HasEverOpenedBikeSelect = Bool(v[13]);
    a.HasBeenNotifiedAboutBikeSelect = Bool(v[14]);
    a.HasBeenNotifiedAboutMissions = Bool(v[15]);
    Leave(node);
    return a;
  }

  // The class name only picks the builder, which then checks the whole layout. Wrapping the root
  // id in a Slot sends the root through Enter like any other object, so a reference back to it
  // shows up as a cycle.
  SaveRoot BuildRoot() {
    auto it = byId_.find(rootId_);
    if (it == byId_.end()) Fail("the root object " + std::to_string(rootId_) + " is missing");
    const Node& node = nodes_[it->second];
    if (node.isArray) Fail("the root is an array");
    const std::string& name = metas_[node.meta].name;
    const Slot root{Slot::Reference, 0, rootId_};
    if (IsListOf(name, "ModeStore")) {
      return BuildList<ModeStore>(root, "ModeStore", [this](const Slot& s) { return BuildMode(s); });
    }
    if (IsListOf(name, "VehicleStore")) {
      return BuildList<VehicleStore>(root, "VehicleStore", [this](const Slot& s) { return BuildVehicle(s); });
    }
    if (name == "SettingsStore") return BuildSettings(root);
    if (name == "AnalyticsStore") return BuildAnalytics(root);
    Fail("the root is a " + name + ", not a save block");
  }

  const uint8_t* p_;
  const uint8_t* end_;
  int32_t rootId_ = 0;
  std::unordered_map<int32_t, std::string> libraries_;
  std::vector<ClassMeta> metas_;
  std::unordered_map<int32_t, uint32_t> metaById_;
  std::vector<Node> nodes_;
  std::unordered_map<int32_t, uint32_t> byId_;
  size_t slots_ = 0;
};

}  // namespace

// error may be null, and it is left untouched on success. Running out of memory counts as an
// unreadable block.
std::optional<SaveRoot> NrbfReader::Read(const uint8_t* data, size_t size, std::string* error) {
  try {
    return Parser(data, size).Run();
  } catch (const Failure& failure) {
    // Names in the message are bytes from the stream.
    if (error) *error = engine::Log::EscapeControls(failure.what());
  } catch (const std::bad_alloc&) {
    if (error) *error = "out of memory";
  }
  return std::nullopt;
}
