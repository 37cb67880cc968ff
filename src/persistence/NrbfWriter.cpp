/*
 * Writes one save block as a flat stream of records: header, library, root, then the objects the
 * root leads to. A record refers to the next level by id and queues a job for it, so a referenced
 * object is written whole after the record that first names it. Writer hands out the ids and
 * remembers which class layouts and empty arrays it has already produced. Member order is part of
 * the format: the tables here, the methods that write the values and the checks in NrbfReader have
 * to agree.
 */
#include "persistence/NrbfWriter.h"

#include <deque>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>
#include <string>

#include "persistence/NrbfFormat.h"

namespace {

using namespace nrbf;

constexpr int32_t kRootId = 1;
constexpr int32_t kLibraryId = 2;  // ids are shared by objects and libraries

// primitive is ignored for Class and SystemClass members; the Int32 in their rows only fills the
// field.
struct MemberSpec {
  const char* name;
  BinaryType type;
  PrimitiveType primitive;  // for Primitive members
  std::string className;    // for Class and SystemClass members
};

std::vector<MemberSpec> ListMembers(const std::string& element) {
  return {{"_items", Class, Int32, element + "[]"}, {"_size", Primitive, Int32, ""}, {"_version", Primitive, Int32, ""}};
}

const std::vector<MemberSpec>& ModeMembers() {
  static const std::vector<MemberSpec> members = {{"LastViewedPage", Primitive, Int32, ""},
                                                  {"Missions", SystemClass, Int32, ListName("MissionStore")}};
  return members;
}

const std::vector<MemberSpec>& MissionMembers() {
  static const std::vector<MemberSpec> members = {{"IsCompleted", Primitive, Boolean, ""},
                                                  {"TotalPasses", Primitive, Int32, ""},
                                                  {"TotalFails", Primitive, Int32, ""},
                                                  {"TotalAttempts", Primitive, Int32, ""},
                                                  {"StarRating", Primitive, Int32, ""}};
  return members;
}

const std::vector<MemberSpec>& SettingsMembers() {
  static const std::vector<MemberSpec> members = {{"SoundEnabled", Primitive, Boolean, ""},
                                                  {"MusicEnabled", Primitive, Boolean, ""},
                                                  {"ControlMethod", Class, Int32, std::string(kControlMethods)}};
  return members;
}

const std::vector<MemberSpec>& EnumMembers() {
  static const std::vector<MemberSpec> members = {{"value__", Primitive, Int32, ""}};
  return members;
}

// The six flags have to stay last and in this order, because WriteAnalytics writes them in one
// loop after the ten numbers.
const std::vector<MemberSpec>& AnalyticsMembers() {
  static const std::vector<MemberSpec> members = {
      {"TotalPlays", Primitive, Int32, ""},           {"TotalPlayTime", Primitive, Single, ""},
      {"TotalIngamePlayTime", Primitive, Single, ""}, {"TotalLaunches", Primitive, Int32, ""},
      {"TotalCompleted", Primitive, Int32, ""},       {"TotalFailed", Primitive, Int32, ""},
      {"TotalSkipped", Primitive, Int32, ""},         {"TotalRetries", Primitive, Int32, ""},
      {"LastSelectedVehicleID", Primitive, Int32, ""}, {"TotalBikeSelectViews", Primitive, Int32, ""},
      {"HasSeenIntroTutorial", Primitive, Boolean, ""}, {"HasSelectedControls", Primitive, Boolean, ""},
      {"HasBeenToldAboutSkipping", Primitive, Boolean, ""}, {"HasEverOpenedBikeSelect", Primitive, Boolean, ""},
      {"HasBeenNotifiedAboutBikeSelect", Primitive, Boolean, ""},
      {"HasBeenNotifiedAboutMissions", Primitive, Boolean, ""}};
  return members;
}

class Writer {
 public:
  explicit Writer(StreamBuffer& out) : out_(out) {}

  // Writes the root, then works through the queue level by level. For one mode without missions
  // the ids are: mode list 1, its array 3, the mode 4, its mission list 5, that list's empty array
  // 6. Settings and analytics refer to no later record, so for them the queue stays empty.
  void Run(const SaveRoot& root) {
    // Header: root object 1, no header object, format version 1.0.
    out_.WriteByte(SerializedStreamHeader);
    out_.WriteInt32(kRootId);
    out_.WriteInt32(-1);
    out_.WriteInt32(1);
    out_.WriteInt32(0);
    out_.WriteByte(BinaryLibrary);
    out_.WriteInt32(kLibraryId);
    out_.WriteString(kLibraryName);
    // The case numbers are the positions of the alternatives in SaveRoot and must follow any
    // change to their order.
    switch (root.index()) {
      case 0: queue_.push_back({Job::ModeList, &std::get<0>(root), kRootId}); break;
      case 1: WriteSettings(kRootId, std::get<1>(root)); break;
      case 2: WriteAnalytics(kRootId, std::get<2>(root)); break;
      case 3: queue_.push_back({Job::VehicleList, &std::get<3>(root), kRootId}); break;
    }
    while (!queue_.empty()) {
      Job job = queue_.front();
      queue_.pop_front();
      switch (job.kind) {
        case Job::ModeList: WriteList(job.id, *static_cast<const std::vector<ModeStore>*>(job.data), "ModeStore", Job::ModeArray); break;
        case Job::ModeArray: WriteArray(job.id, *static_cast<const std::vector<ModeStore>*>(job.data), "ModeStore", Job::Mode); break;
        case Job::Mode: WriteMode(job.id, *static_cast<const ModeStore*>(job.data)); break;
        case Job::MissionList: WriteList(job.id, *static_cast<const std::vector<MissionStore>*>(job.data), "MissionStore", Job::MissionArray); break;
        case Job::MissionArray: WriteArray(job.id, *static_cast<const std::vector<MissionStore>*>(job.data), "MissionStore", Job::Mission); break;
        case Job::Mission: WriteMission(job.id, *static_cast<const MissionStore*>(job.data)); break;
        case Job::VehicleList: WriteList(job.id, *static_cast<const std::vector<VehicleStore>*>(job.data), "VehicleStore", Job::VehicleArray); break;
        case Job::VehicleArray: WriteArray(job.id, *static_cast<const std::vector<VehicleStore>*>(job.data), "VehicleStore", Job::Vehicle); break;
        case Job::Vehicle: WriteVehicle(job.id, *static_cast<const VehicleStore*>(job.data)); break;
      }
    }
    out_.WriteByte(MessageEnd);
  }

 private:
  struct Job {
    enum Kind { ModeList, ModeArray, Mode, MissionList, MissionArray, Mission, VehicleList, VehicleArray, Vehicle } kind;
    // Points into the root given to Run, which must stay alive and unchanged until the queue is
    // empty. kind alone tells the real type, so each push has to pair the two correctly.
    const void* data;
    int32_t id;
  };

  // A class record: the full one the first time a class appears, then a
  // ClassWithId that points at the first one's metadata.
  void WriteClass(int32_t id, const std::string& name, const std::vector<MemberSpec>& members, bool system) {
    auto known = metadata_.find(name);
    if (known != metadata_.end()) {
      out_.WriteByte(ClassWithId);
      out_.WriteInt32(id);
      out_.WriteInt32(known->second);
      return;
    }
    // Files the id of the first object of the class. If modes 4 and 5 are written, mode 5 becomes
    // a ClassWithId record with id 5 and metadata id 4. After either kind of record the caller
    // must write the member values at once, in table order.
    metadata_[name] = id;
    out_.WriteByte(system ? SystemClassWithMembersAndTypes : ClassWithMembersAndTypes);
    out_.WriteInt32(id);
    out_.WriteString(name);
    out_.WriteInt32(static_cast<int32_t>(members.size()));
    // All names, then all type bytes, then all extra type data: the order in which ReadClass takes
    // them.
    for (const MemberSpec& m : members) out_.WriteString(m.name);
    for (const MemberSpec& m : members) out_.WriteByte(m.type);
    for (const MemberSpec& m : members) {
      if (m.type == Primitive) {
        out_.WriteByte(m.primitive);
      } else if (m.type == SystemClass) {
        out_.WriteString(m.className);
      } else {
        out_.WriteString(m.className);
        out_.WriteInt32(kLibraryId);
      }
    }
    if (!system) out_.WriteInt32(kLibraryId);
  }

  void WriteReference(int32_t id) {
    out_.WriteByte(MemberReference);
    out_.WriteInt32(id);
  }

  template <class T>
  void WriteList(int32_t id, const std::vector<T>& items, const std::string& element, typename Job::Kind arrayKind) {
    // The limit is half the int32 range because the capacity is rounded up to a power of two:
    // 1073741823 items give a capacity of 1073741824, which still fits. When this throws, the
    // header has already gone to the stream.
    if (items.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2)) {
      throw std::length_error("a list of " + element + " has " + std::to_string(items.size()) + " items");
    }
    WriteClass(id, ListName(element), ListMembers(element), true);
    // Every empty list of one type shares the platform's one empty array.
    int32_t itemsId;
    auto shared = emptyArrays_.find(element);
    if (items.empty() && shared != emptyArrays_.end()) {
      itemsId = shared->second;
    } else {
      itemsId = nextId_++;
      queue_.push_back({arrayKind, &items, itemsId});
      // Only an empty array is remembered for sharing. A filled one belongs to a single list, and
      // NrbfReader refuses any other object that is used twice.
      if (items.empty()) emptyArrays_[element] = itemsId;
    }
    WriteReference(itemsId);
    out_.WriteInt32(static_cast<int32_t>(items.size()));  // _size
    out_.WriteInt32(static_cast<int32_t>(items.size()));  // _version: one change per Add
  }

  // Writes the array at full capacity: a reference for each item, then the unused tail as nulls.
  // The items themselves follow from the queue.
  template <class T>
  void WriteArray(int32_t id, const std::vector<T>& items, const std::string& element, typename Job::Kind itemKind) {
    const size_t capacity = NrbfWriter::ListCapacity(items.size());
    out_.WriteByte(BinaryArray);
    out_.WriteInt32(id);
    out_.WriteByte(kArraySingle);
    out_.WriteInt32(1);  // rank
    out_.WriteInt32(static_cast<int32_t>(capacity));
    out_.WriteByte(Class);
    out_.WriteString(element);
    out_.WriteInt32(kLibraryId);
    for (const T& item : items) {
      const int32_t itemId = nextId_++;
      queue_.push_back({itemKind, &item, itemId});
      WriteReference(itemId);
    }
    // The tail takes the smallest record that can hold it. 3 items in a capacity of 4 leave a
    // single ObjectNull, 5 in 8 leave a run of 3 with a one-byte count, and 600 in 1024 leave 424,
    // which needs the four-byte count. A full array gets no null record, as NrbfReader refuses a
    // run of 0.
    size_t nulls = capacity - items.size();
    if (nulls == 1) {
      out_.WriteByte(ObjectNull);
    } else if (nulls > 1 && nulls < 256) {
      out_.WriteByte(ObjectNullMultiple256);
      out_.WriteByte(static_cast<uint8_t>(nulls));
    } else if (nulls >= 256) {
      out_.WriteByte(ObjectNullMultiple);
      out_.WriteInt32(static_cast<int32_t>(nulls));
    }
  }

  void WriteMode(int32_t id, const ModeStore& mode) {
    WriteClass(id, "ModeStore", ModeMembers(), false);
    out_.WriteInt32(mode.LastViewedPage);
    const int32_t listId = nextId_++;
    queue_.push_back({Job::MissionList, &mode.Missions, listId});
    WriteReference(listId);
  }

  void WriteMission(int32_t id, const MissionStore& m) {
    WriteClass(id, "MissionStore", MissionMembers(), false);
    out_.WriteByte(m.IsCompleted ? 1 : 0);
    out_.WriteInt32(m.TotalPasses);
    out_.WriteInt32(m.TotalFails);
    out_.WriteInt32(m.TotalAttempts);
    out_.WriteInt32(m.StarRating);
  }

  void WriteVehicle(int32_t id, const VehicleStore& v) {
    WriteClass(id, "VehicleStore", {{"MilesDriven", Primitive, Single, ""}}, false);
    out_.WriteFloat(v.MilesDriven);
  }

  void WriteSettings(int32_t id, const SettingsStore& s) {
    WriteClass(id, "SettingsStore", SettingsMembers(), false);
    out_.WriteByte(s.SoundEnabled ? 1 : 0);
    out_.WriteByte(s.MusicEnabled ? 1 : 0);
    // A value type is written in place, under a negative id of its own.
    WriteClass(-(nextId_++), std::string(kControlMethods), EnumMembers(), false);
    // This is the value__ of the inline object, and it also completes the settings record, since
    // ControlMethod is the last member there.
    out_.WriteInt32(static_cast<int32_t>(s.ControlMethod));
  }

  void WriteAnalytics(int32_t id, const AnalyticsStore& a) {
    WriteClass(id, "AnalyticsStore", AnalyticsMembers(), false);
    out_.WriteInt32(a.TotalPlays);
    out_.WriteFloat(a.TotalPlayTime);
    out_.WriteFloat(a.TotalIngamePlayTime);
    out_.WriteInt32(a.TotalLaunches);
    out_.WriteInt32(a.TotalCompleted);
    out_.WriteInt32(a.TotalFailed);
    out_.WriteInt32(a.TotalSkipped);
    out_.WriteInt32(a.TotalRetries);
    out_.WriteInt32(a.LastSelectedVehicleID);
    out_.WriteInt32(a.TotalBikeSelectViews);
    for (bool flag : {a.HasSeenIntroTutorial, a.HasSelectedControls, a.HasBeenToldAboutSkipping,
                      a.HasEverOpenedBikeSelect, a.HasBeenNotifiedAboutBikeSelect, a.HasBeenNotifiedAboutMissions}) {
      out_.WriteByte(flag ? 1 : 0);
    }
  }

  StreamBuffer& out_;
  std::deque<Job> queue_;
  // Starts above the root and library ids, so the first object after the root gets 3.
  int32_t nextId_ = kLibraryId + 1;
  std::map<std::string, int32_t> metadata_;
  std::map<std::string, int32_t> emptyArrays_;
};

}  // namespace

// Follows the growth of a .NET List filled one item at a time: 0 when empty, then 4, then
// doubling. 24 missions go 4, 8, 16, 32, so their array has 32 places, 8 of them null.
size_t NrbfWriter::ListCapacity(size_t count) {
  if (count == 0) return 0;
  size_t capacity = 4;
  while (capacity < count) capacity *= 2;
  return capacity;
}

// Each call gets a fresh Writer, so ids start over and every block defines the class layouts it
// uses.
void NrbfWriter::Write(const SaveRoot& root, StreamBuffer& out) { Writer(out).Run(root); }
