// The binary object stream: our writer's exact layout, round trips of every
// record, hand-made streams in the published layout (as a .NET writer lays
// them out, with and without metadata reuse), and malformed streams refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "NrbfBytes.h"
#include "persistence/NrbfFormat.h"
#include "persistence/NrbfReader.h"
#include "persistence/NrbfWriter.h"
#include "persistence/StreamBuffer.h"

namespace {

const std::string kLib(nrbf::kLibraryName);
// Differs from the name our writer records, so the hand-made streams show that the reader accepts
// classes from another library.
const std::string kOtherLib = "GameScripts, Version=2.3.0.0, Culture=neutral, PublicKeyToken=null";

// Cuts the buffer at Size(), leaving out the zero tail. Exact layouts can then be compared, and
// the last byte is the end record, which the truncation test relies on.
std::vector<uint8_t> Written(const SaveRoot& root) {
  StreamBuffer buffer;
  NrbfWriter::Write(root, buffer);
  return {buffer.Buffer().begin(), buffer.Buffer().begin() + static_cast<std::ptrdiff_t>(buffer.Size())};
}

// The reader is handed a valid string in either case; without one from the caller, the message
// goes to a local and is dropped.
std::optional<SaveRoot> Read(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
  std::string ignored;
  return NrbfReader::Read(bytes.data(), bytes.size(), error ? error : &ignored);
}

// The qualifier is empty or starts with ", " and a library name. An empty one gives
// "System.Collections.Generic.List`1[[ModeStore]]" for ModeStore.
std::string List(const std::string& element, const std::string& qualifier) {
  return "System.Collections.Generic.List`1[[" + element + qualifier + "]]";
}

// The list header the .NET writer emits for List<T>.
NrbfBytes& ListRecord(NrbfBytes& b, int32_t id, const std::string& element, const std::string& qualifier, int32_t lib) {
  // Three type bytes come first (4 for a class, 0 for each primitive), then their details: the
  // array's class name and library, and 8 for each Int32. The caller must append the three values:
  // a reference to the items array, the size and the version.
  return b.U8(4).I32(id).Str(List(element, qualifier)).I32(3).Str("_items").Str("_size").Str("_version")
      .U8(4).U8(0).U8(0).Str(element + "[]").I32(lib).U8(8).U8(8);
}

NrbfBytes& ArrayRecord(NrbfBytes& b, int32_t id, int32_t length, const std::string& element, int32_t lib) {
  // Shape 0 and rank 1 describe a plain one-dimensional array. The caller must append records that
  // fill exactly `length` slots, either references or nulls.
  return b.U8(7).I32(id).U8(0).I32(1).I32(length).U8(4).Str(element).I32(lib);
}

TEST(NrbfWriterTest, SettingsLayoutMatchesTheFormatter) {
  NrbfBytes expected;
  // The member types again come before their details: 0, 0, 4 for two primitives and a class, then
  // 1, 1 for the booleans and the enumeration's name and library. Tilt is the final 1.
  expected.Header().Library(2, kLib)
      .U8(5).I32(1).Str("SettingsStore").I32(3).Str("SoundEnabled").Str("MusicEnabled").Str("ControlMethod")
      .U8(0).U8(0).U8(4).U8(1).U8(1).Str("GameManager+ControlMethods").I32(2).I32(2)
      .U8(1).U8(0)
      // The enumeration is a value type: written in place with a negative id.
      .U8(5).I32(-3).Str("GameManager+ControlMethods").I32(1).Str("value__").U8(0).U8(8).I32(2).I32(1)
      .End();
  EXPECT_EQ(Written(SettingsStore(true, false, GameManager::ControlMethods::Tilt)), expected.bytes);
}

TEST(NrbfWriterTest, ListLayoutMatchesTheFormatter) {
  NrbfBytes expected;
  expected.Header().Library(2, kLib);
  // Objects and the library draw ids from one range: list 1, library 2, array 3, vehicles 4 to 6.
  // Both size and version are 3.
  ListRecord(expected, 1, "VehicleStore", ", " + kLib, 2).Ref(3).I32(3).I32(3);
  // Three vehicles sit in a capacity of 4, so a single null record (10) fills the last slot.
  ArrayRecord(expected, 3, 4, "VehicleStore", 2).Ref(4).Ref(5).Ref(6).U8(10);
  // Only the first vehicle carries the class description. The others use record 1, which holds
  // their own id, the id of the object that described the class (4) and the value.
  expected.U8(5).I32(4).Str("VehicleStore").I32(1).Str("MilesDriven").U8(0).U8(11).I32(2).F32(1.5f)
      .U8(1).I32(5).I32(4).F32(0.0f)
      .U8(1).I32(6).I32(4).F32(-7.25f)
      .End();
  EXPECT_EQ(Written(std::vector<VehicleStore>{VehicleStore(1.5f), VehicleStore(0.0f), VehicleStore(-7.25f)}),
            expected.bytes);
}

TEST(NrbfWriterTest, ListsGrowLikeThePlatformsLists) {
  // An empty list has no capacity, the first item makes it 4, and after that it doubles: 9 items
  // need 16 and 33 need 64. By the same rule 300 items end up in 512.
  const std::pair<size_t, size_t> growth[] = {{0, 0}, {1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {24, 32}, {33, 64}};
  for (auto [count, capacity] : growth) EXPECT_EQ(NrbfWriter::ListCapacity(count), capacity) << count;
  // 300 vehicles: 212 unused slots as one long run of nulls.
  std::vector<VehicleStore> many(300, VehicleStore(2.0f));
  auto bytes = Written(many);
  auto decoded = Read(bytes);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(std::get<3>(*decoded), many);
}

TEST(NrbfRoundTripTest, EveryRecordTypeComesBackEqual) {
  ModeStore full;
  full.LastViewedPage = 3;
  // Subtracting i from the largest int32 keeps one field at the top of its range, where a narrower
  // or lossy encoding would show.
  for (int i = 0; i < 5; ++i) full.Missions.emplace_back(i % 2 == 0, i, i * 2, std::numeric_limits<int32_t>::max() - i, i % 4);
  ModeStore empty, four;
  four.LastViewedPage = -1;
  // Four missions fill a capacity of 4 exactly, so this list has no null slots to write.
  four.Missions.assign(4, MissionStore(false, 0, 0, 0, 0));
  AnalyticsStore analytics;
  analytics.TotalPlays = std::numeric_limits<int32_t>::min();
  analytics.TotalPlayTime = 12345.678f;
  // The smallest positive float would come back as zero if anything on the way rounded or flushed
  // it.
  analytics.TotalIngamePlayTime = std::numeric_limits<float>::denorm_min();
  analytics.TotalLaunches = 4;
  analytics.TotalCompleted = 5;
  analytics.TotalFailed = 6;
  analytics.TotalSkipped = 7;
  analytics.TotalRetries = 8;
  analytics.LastSelectedVehicleID = 9;
  analytics.TotalBikeSelectViews = 10;
  analytics.HasSelectedControls = true;
  analytics.HasEverOpenedBikeSelect = true;
  analytics.HasBeenNotifiedAboutMissions = true;
  const SaveRoot roots[] = {
      std::vector<ModeStore>{full, empty, four, empty},  // 5 missions: capacity 8 exceeds the count
      std::vector<ModeStore>{},
      SettingsStore(false, true, GameManager::ControlMethods::Tilt),
      SettingsStore(true, true, GameManager::ControlMethods::Joystick),
      analytics,
      AnalyticsStore{},
      std::vector<VehicleStore>{VehicleStore(-0.0f), VehicleStore(std::numeric_limits<float>::max()), VehicleStore(3.0f)},
      std::vector<VehicleStore>{},
  };
  for (const SaveRoot& root : roots) {
    // The index names the variant's alternative and not the position in the table, so several
    // roots share one number.
    SCOPED_TRACE("block " + std::to_string(root.index()));
    std::string error;
    auto decoded = Read(Written(root), &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(*decoded, root);
  }
  // Float bits survive exactly, NaN included.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto decoded = Read(Written(std::vector<VehicleStore>{VehicleStore(nan)}));
  ASSERT_TRUE(decoded);
  // NaN never equals itself, so this block can't join the table above, which compares with
  // EXPECT_EQ.
  EXPECT_TRUE(std::isnan(std::get<3>(*decoded)[0].MilesDriven));
}

// Two modes in the layout a .NET writer produces for our classes in another
// assembly: the first with two missions in a capacity of four, the second
// with none.
std::vector<uint8_t> HandMadeModes(bool reuseMetadata, const std::string& qualifier) {
  NrbfBytes b;
  // Ids in this stream: outer list 1, library 2, its array 3, modes 4 and 5, mission lists 6 and
  // 7, their arrays 8 and 9, missions 10 and 11. References come before the records they name, so
  // the reader has to resolve them later.
  b.Header().Library(2, kOtherLib);
  // The version, 5, differs from the size, 2, so a reader that mixed up the two fields would be
  // caught.
  ListRecord(b, 1, "ModeStore", qualifier, 2).Ref(3).I32(2).I32(5);
  // Two references and a run of two nulls (record 13, with a one-byte count) fill the four slots.
  ArrayRecord(b, 3, 4, "ModeStore", 2).Ref(4).Ref(5).U8(13).U8(2);
  // Writes the full class description for one mode. The caller must follow it with the page number
  // and a reference to the mission list.
  auto modeHeader = [&](int32_t id) {
    b.U8(5).I32(id).Str("ModeStore").I32(2).Str("LastViewedPage").Str("Missions").U8(0).U8(3).U8(8)
        .Str(List("MissionStore", qualifier)).I32(2);
  };
  modeHeader(4);
  b.I32(7).Ref(6);
  // With reuse, record 1 names object 4 as the source of the description; otherwise it is repeated
  // in full. The values that follow are the same either way.
  if (reuseMetadata) b.U8(1).I32(5).I32(4); else modeHeader(5);
  b.I32(1).Ref(7);
  ListRecord(b, 6, "MissionStore", qualifier, 2).Ref(8).I32(2).I32(2);
  if (reuseMetadata) b.U8(1).I32(7).I32(6); else ListRecord(b, 7, "MissionStore", qualifier, 2);
  b.Ref(9).I32(0).I32(0);
  // Here the two nulls use record 14, whose count is a full int32, so both forms of a null run are
  // read.
  ArrayRecord(b, 8, 4, "MissionStore", 2).Ref(10).Ref(11).U8(14).I32(2);
  // An array of length zero has no slots, so no record follows for it.
  ArrayRecord(b, 9, 0, "MissionStore", 2);
  // Five type bytes, all primitive, are followed by five codes: 1 for the boolean and 8 for each
  // Int32. The caller appends the values in that order, with the boolean as a single byte.
  auto missionHeader = [&](int32_t id) {
    b.U8(5).I32(id).Str("MissionStore").I32(5).Str("IsCompleted").Str("TotalPasses").Str("TotalFails")
        .Str("TotalAttempts").Str("StarRating").U8(0).U8(0).U8(0).U8(0).U8(0).U8(1).U8(8).U8(8).U8(8).U8(8).I32(2);
  };
  missionHeader(10);
  b.U8(1).I32(3).I32(1).I32(4).I32(2);
  if (reuseMetadata) b.U8(1).I32(11).I32(10); else missionHeader(11);
  b.U8(0).I32(0).I32(2).I32(2).I32(0);
  b.End();
  return b.bytes;
}

TEST(NrbfReaderTest, HandMadeStreamsDecodeWithAndWithoutMetadataReuse) {
  std::vector<ModeStore> expected(2);
  expected[0].LastViewedPage = 7;
  expected[0].Missions = {MissionStore(true, 3, 1, 4, 2), MissionStore(false, 0, 2, 2, 0)};
  expected[1].LastViewedPage = 1;
  for (bool reuse : {true, false}) {
    for (const std::string& qualifier : {", " + kOtherLib, std::string()}) {
      SCOPED_TRACE(std::string(reuse ? "reuse" : "no reuse") + (qualifier.empty() ? ", bare names" : ", qualified"));
      std::vector<uint8_t> bytes = HandMadeModes(reuse, qualifier);
      // The reader must stop at the end record and accept the zeros behind it.
      bytes.resize(bytes.size() + 300, 0);  // the stored buffer's zero tail
      std::string error;
      auto decoded = Read(bytes, &error);
      ASSERT_TRUE(decoded) << error;
      EXPECT_EQ(std::get<0>(*decoded), expected);
    }
  }
}

TEST(NrbfReaderTest, HandMadeSettingsWithLibraryBeforeTheEnumeration) {
  // The enumeration lives in a second library, announced just before it.
  NrbfBytes b;
  // The extra library record sits between the second boolean and the enumeration, so the reader
  // has to take it in halfway through filling the settings. The member's type names library 2
  // while the enumeration's own record names 3.
  b.Header().Library(2, kOtherLib)
      .U8(5).I32(1).Str("SettingsStore").I32(3).Str("SoundEnabled").Str("MusicEnabled").Str("ControlMethod")
      .U8(0).U8(0).U8(4).U8(1).U8(1).Str("GameManager+ControlMethods").I32(2).I32(2)
      .U8(0).U8(1)
      .Library(3, "Other, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null")
      .U8(5).I32(-5).Str("GameManager+ControlMethods").I32(1).Str("value__").U8(0).U8(8).I32(3).I32(1)
      .End();
  std::string error;
  auto decoded = Read(b.bytes, &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(std::get<1>(*decoded), SettingsStore(false, true, GameManager::ControlMethods::Tilt));
}

// A valid list of two vehicles, and the ways to break it.
enum class Break {
  // None leaves the stream valid, and the other values each change how Vehicles builds it. Failing
  // cases are traced by number, counted from None as 0, so reordering the names renumbers the
  // traces.
  None, OtherRootType, OtherItemType, MissingMember, ExtraMember, WrongMemberType, StringMember, SizeAboveCapacity,
  NegativeSize, NullInside, ItemBeyondCount, UsedTwice, Unreferenced, Cycle, MissingReference, AbsurdArrayLength,
  AbsurdNullRun, AbsurdMemberCount, AbsurdStringLength, BadVersion, UnknownRecord, DuplicateId, UndefinedMetadata,
  NoHeader, RootIsArray, ItemsNotArray, WrongArrayElement, SystemRecordForUserClass, MissingEnd, RankTwo,
};

// Unbroken, this is list 1 with array 3 of four slots, holding vehicles 4 and 5 with 1.0 and 2.0,
// followed by two nulls. The steps must stay in stream order, since each appends bytes directly.
std::vector<uint8_t> Vehicles(Break what) {
  NrbfBytes b;
  if (what == Break::NoHeader) return b.Library(2, kLib).End().bytes;
  // The major version is 2 here, where Header writes 1.
  if (what == Break::BadVersion) b.U8(0).I32(1).I32(-1).I32(2).I32(0);
  else b.Header(what == Break::RootIsArray ? 3 : 1);
  b.Library(2, kLib);
  if (what == Break::UnknownRecord) b.U8(21).I32(0);
  // The list and its array both take this name, so they still agree with each other when the root
  // type is changed.
  const std::string element = what == Break::OtherRootType ? "MissionStore" : "VehicleStore";
  ListRecord(b, 1, element, "", 2);
  b.Ref(what == Break::ItemsNotArray ? 4 : 3);
  // The array has four slots and two vehicles, so 5 exceeds the capacity, -1 is no size at all,
  // and 1 leaves the second vehicle beyond the count.
  b.I32(what == Break::SizeAboveCapacity ? 5 : what == Break::NegativeSize ? -1 : what == Break::ItemBeyondCount ? 1 : 2);
  b.I32(2);
  // Two by two still makes four slots, so the records that follow fit and only the shape differs.
  if (what == Break::RankTwo) b.U8(7).I32(3).U8(2).I32(2).I32(2).I32(2).U8(4).Str("VehicleStore").I32(2);
  else ArrayRecord(b, 3, what == Break::AbsurdArrayLength ? 0x7FFFFFFF : 4,
                   what == Break::WrongArrayElement ? "MissionStore" : element, 2);
  // The first slot points back at the list that owns the array.
  if (what == Break::Cycle) b.Ref(1);
  else b.Ref(4);
  // The slots become vehicle, null, vehicle, null. With a size of 2 the null falls inside the
  // counted part, and the single null written further down keeps the total at four.
  if (what == Break::NullInside) b.U8(10);
  b.Ref(what == Break::UsedTwice ? 4 : what == Break::MissingReference ? 9 : 5);
  // The run claims 0x7FFFFFFF nulls where only two slots remain.
  if (what == Break::AbsurdNullRun) b.U8(14).I32(0x7FFFFFFF);
  else if (what != Break::NullInside) b.U8(13).U8(2);
  else b.U8(10);
  const std::string itemName = what == Break::OtherItemType ? "System.Diagnostics.Process" : "VehicleStore";
  b.U8(what == Break::SystemRecordForUserClass ? 4 : 5).I32(4);
  // Each length byte carries seven bits, lowest first. Four times 0xFF gives 28 set bits and 0x0F
  // adds four more, so the length reads as 0xFFFFFFFF.
  if (what == Break::AbsurdStringLength) b.U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x0F);
  else b.Str(itemName);
  if (what == Break::AbsurdMemberCount) b.I32(1000000000);
  else b.I32(what == Break::MissingMember ? 0 : what == Break::ExtraMember ? 2 : 1);
  if (what != Break::MissingMember) b.Str("MilesDriven");
  if (what == Break::ExtraMember) b.Str("Extra");
  // Member types: every BinaryType byte first, then their extra infos.
  if (what == Break::StringMember) b.U8(1);
  else if (what != Break::MissingMember) b.U8(0);
  if (what == Break::ExtraMember) b.U8(0);
  // Int32 (8) and Single (11) both take four bytes, so the wrong type leaves the rest of the
  // stream aligned.
  if (what != Break::MissingMember && what != Break::StringMember) b.U8(what == Break::WrongMemberType ? 8 : 11);
  if (what == Break::ExtraMember) b.U8(8);
  // A system class record has no library id, so writing one in that case would shift everything
  // after it.
  if (what != Break::SystemRecordForUserClass) b.I32(2);
  if (what != Break::MissingMember && what != Break::StringMember) b.F32(1.0f);
  if (what == Break::ExtraMember) b.I32(5);
  if (what == Break::StringMember) b.U8(6).I32(9).Str("text");
  // The second vehicle borrows its description from object 4. The broken variants reuse id 4 for
  // the object itself, or name 99, which nothing defines.
  b.U8(1).I32(what == Break::DuplicateId ? 4 : 5).I32(what == Break::UndefinedMetadata ? 99 : 4);
  if (what == Break::MissingMember || what == Break::StringMember) {
  } else {
    b.F32(2.0f);
    if (what == Break::ExtraMember) b.I32(6);
  }
  // Vehicle 6 is well formed, but no slot refers to it.
  if (what == Break::Unreferenced) b.U8(1).I32(6).I32(4).F32(3.0f);
  if (what != Break::MissingEnd) b.End();
  return b.bytes;
}

TEST(NrbfReaderTest, MalformedStreamsAreRefusedWithAReason) {
  std::string error;
  // The unbroken stream must decode first; otherwise the refusals below could have a cause other
  // than the change under test.
  auto valid = Read(Vehicles(Break::None), &error);
  ASSERT_TRUE(valid) << error;
  EXPECT_EQ(std::get<3>(*valid), (std::vector<VehicleStore>{VehicleStore(1.0f), VehicleStore(2.0f)}));

  // Each reason is a fragment looked for in the message, so rewording the reader's errors can
  // break these cases.
  const std::pair<Break, const char*> cases[] = {
      {Break::OtherRootType, "MissionStore"},  {Break::OtherItemType, "System.Diagnostics.Process"},
      {Break::MissingMember, "members"},       {Break::ExtraMember, "members"},
      {Break::WrongMemberType, "wrong type"},  {Break::StringMember, "member type"},
      {Break::SizeAboveCapacity, "capacity"},  {Break::NegativeSize, "capacity"},
      {Break::NullInside, "null"},             {Break::ItemBeyondCount, "counts 1"},
      {Break::UsedTwice, "more than once"},    {Break::Unreferenced, "not part of the block"},
      {Break::Cycle, "cycle"},                 {Break::MissingReference, "missing object 9"},
      {Break::AbsurdArrayLength, "length"},    {Break::AbsurdNullRun, "nulls"},
      {Break::AbsurdMemberCount, "members"},   {Break::AbsurdStringLength, "name of"},
      {Break::BadVersion, "version"},          {Break::UnknownRecord, "record type 21"},
      {Break::DuplicateId, "twice"},           {Break::UndefinedMetadata, "not defined"},
      {Break::NoHeader, "header"},             {Break::RootIsArray, "array"},
      {Break::ItemsNotArray, "not an array"},  {Break::WrongArrayElement, "array of MissionStore"},
      {Break::SystemRecordForUserClass, "where"}, {Break::MissingEnd, "ends"},
      {Break::RankTwo, "shape"},
  };
  for (const auto& [what, reason] : cases) {
    SCOPED_TRACE("case " + std::to_string(static_cast<int>(what)));
    // Clearing keeps a message left by the previous case from satisfying the search.
    error.clear();
    EXPECT_FALSE(Read(Vehicles(what), &error));
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

TEST(NrbfReaderTest, ValuesOutsideTheirTypesAreRefused) {
  // The boolean and the enumeration value are written raw, so they can hold what the C++ types
  // would not. The enumeration's name goes into both the member type and its record, which keeps
  // the two consistent.
  auto settings = [](uint8_t sound, int32_t method, const std::string& enumName) {
    NrbfBytes b;
    b.Header().Library(2, kLib)
        .U8(5).I32(1).Str("SettingsStore").I32(3).Str("SoundEnabled").Str("MusicEnabled").Str("ControlMethod")
        .U8(0).U8(0).U8(4).U8(1).U8(1).Str(enumName).I32(2).I32(2)
        .U8(sound).U8(1)
        .U8(5).I32(-3).Str(enumName).I32(1).Str("value__").U8(0).U8(8).I32(2).I32(method).End();
    return b.bytes;
  };
  std::string error;
  EXPECT_TRUE(Read(settings(1, 0, "GameManager+ControlMethods"), &error)) << error;
  // A boolean byte must be 0 or 1, so 2 is refused.
  EXPECT_FALSE(Read(settings(2, 0, "GameManager+ControlMethods"), &error));
  EXPECT_NE(error.find("boolean"), std::string::npos) << error;
  EXPECT_FALSE(Read(settings(1, 7, "GameManager+ControlMethods"), &error));
  EXPECT_NE(error.find("neither Joystick nor Tilt"), std::string::npos) << error;
  // The value 0 was accepted above, so here the type name alone causes the refusal.
  EXPECT_FALSE(Read(settings(1, 0, "System.IO.FileAccess"), &error));
}

TEST(NrbfReaderTest, EveryTruncationIsAnError) {
  for (const std::vector<uint8_t>& whole : {HandMadeModes(true, ""), Written(AnalyticsStore{}),
                                           Written(SettingsStore(true, true, GameManager::ControlMethods::Tilt))}) {
    // Cuts run from an empty stream up to one that lacks only its last byte, the end record.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
      std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
      std::string error;
      ASSERT_FALSE(Read(part, &error)) << "cut at " << cut;
      ASSERT_FALSE(error.empty());
    }
    // The uncut stream has to decode, or the refusals above would prove nothing about the cuts.
    EXPECT_TRUE(Read(whole));
  }
}

}  // namespace

namespace {

// Memory follows what the stream holds, not what it claims: a capacity of 16
// million made of one run of nulls costs nothing, and a flood of tiny objects
// stops at a fixed bound.
TEST(NrbfReaderTest, HostileSizesStayBounded) {
  NrbfBytes roomy;
  roomy.Header().Library(2, kLib);
  ListRecord(roomy, 1, "VehicleStore", "", 2).Ref(3).I32(0).I32(0);
  // The array sits exactly at the allowed maximum, which must still be accepted, and one null run
  // fills it in a few bytes.
  ArrayRecord(roomy, 3, NrbfReader::kMaxArrayLength, "VehicleStore", 2).U8(14).I32(NrbfReader::kMaxArrayLength).End();
  std::string error;
  auto decoded = Read(roomy.bytes, &error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_TRUE(std::get<3>(*decoded).empty());

  std::vector<uint8_t> flood = Vehicles(Break::None);
  // The end record has to go, or the reader would stop before the objects appended below.
  flood.pop_back();  // message end
  NrbfBytes more;
  // Ids start at 100 to stay clear of those already used. Each vehicle takes 13 bytes, so 262,144
  // of them make about 3.4 million bytes that the stream really holds.
  for (int32_t id = 100; id < 100 + (1 << 18); ++id) more.U8(1).I32(id).I32(4).F32(0.0f);
  more.End();
  flood.insert(flood.end(), more.bytes.begin(), more.bytes.end());
  EXPECT_FALSE(Read(flood, &error));
  // No slot refers to the added vehicles either, so a refusal alone would not show that their
  // number was the reason.
  EXPECT_NE(error.find("objects"), std::string::npos) << error;
}

}  // namespace
