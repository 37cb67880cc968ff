// The save manager on the real preference store: a first launch makes every
// default grown to the catalogues and a second launch reads back exactly what
// was saved; a damaged block loads as its default, is kept aside and leaves
// the others alone; catalogues that grew or shrank; saves refused by a
// read-only folder or a lock held by another process keep the progress in
// memory and land at the next save; every save is one transaction.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/PreferenceStore.h"
#include "RawDatabase.h"
#include "missions/MissionManager.h"
#include "persistence/SaveCodec.h"
#include "persistence/SaveDataManager.h"
#include "persistence/SaveRoot.h"
#include "support/Unprivileged.h"
#include "vehicles/VehicleManager.h"

namespace fs = std::filesystem;
using Types = SaveDataManager::SaveDataTypes;

namespace {

size_t LogLinesWith(const std::string& text) {
  size_t n = 0;
  for (const engine::LogEntry& e : engine::Log::Recent())
    if (e.text.find(text) != std::string::npos) ++n;
  return n;
}

// One run of the game as far as saving goes: a world with the store on the
// test's folder and a save manager over the test's catalogues.
struct Launch {
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
  SaveDataManager* saves = nullptr;
  engine::PreferenceStore& store() const { return *world->GetSystem<engine::PreferenceStore>(); }
};

class SaveDataManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEchoToStderr(false);
    engine::Log::ClearRecent();
    dir_ = fs::temp_directory_path() / ("sr-savemanager-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    SetCatalogue({3, 1}, 2);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  // Modes with these mission counts, and this many vehicles.
  void SetCatalogue(const std::vector<size_t>& missionsPerMode, size_t vehicles) {
    missions_.Modes.clear();
    for (size_t count : missionsPerMode) missions_.Modes.push_back(ModeData{"Mode", std::vector<MissionData>(count)});
    vehicles_.Vehicles.assign(vehicles, VehicleData{});
  }

  Launch Start() {
    Launch launch;
    engine::PreferenceStoreOptions options;
    options.directory = dir_.string();
    engine::PreferenceStore::Install(*launch.world, options);
    launch.world->Batch([&] {
      launch.saves = launch.world->CreateObject("SaveDataManager")->AddComponent<SaveDataManager>();
      launch.saves->SetCatalogues(&missions_, &vehicles_);
    });
    return launch;
  }

  std::unique_ptr<engine::PreferenceStore> OpenStore() const { return engine::PreferenceStore::Open(dir_.string()); }

  std::vector<std::string> AsideKeys(engine::PreferenceStore& store, const std::string& block) const {
    std::vector<std::string> keys;
    for (const std::string& k : store.Keys()) {
      std::string from;
      int64_t when = 0;
      if (engine::PreferenceStore::ParseSetAsideKey(k, &from, &when) && from == block) keys.push_back(k);
    }
    return keys;
  }

  fs::path dir_;
  MissionManager missions_;
  VehicleManager vehicles_;
};

// Progress in every block, in a shape that tells the blocks apart.
void MakeProgress(SaveDataManager& s, int round) {
  s.PlayerModes[0].LastViewedPage = round;
  s.PlayerModes[0].Missions[2] = MissionStore(false, round, 2 * round, 3 * round, round % 4);
  s.PlayerModes[1].Missions[0].TotalAttempts = 10 + round;
  s.PlayerSettings = SettingsStore(round % 2 == 0, false, GameManager::ControlMethods::Tilt);
  s.PlayerAnalytics.TotalBikeSelectViews = round;
  s.PlayerAnalytics.TotalPlayTime = 0.25f * static_cast<float>(round);
  s.PlayerAnalytics.HasSelectedControls = true;
  s.PlayerVehicleData[1].MilesDriven = 1.5f * static_cast<float>(round);
}

void ExpectSameBlocks(const SaveDataManager& a, const SaveDataManager& b) {
  EXPECT_EQ(a.PlayerModes, b.PlayerModes);
  EXPECT_EQ(a.PlayerSettings, b.PlayerSettings);
  EXPECT_EQ(a.PlayerAnalytics, b.PlayerAnalytics);
  EXPECT_EQ(a.PlayerVehicleData, b.PlayerVehicleData);
}

TEST_F(SaveDataManagerTest, AFirstLaunchMakesTheDefaultsAndASecondReadsBackWhatWasSaved) {
  {
    Launch first = Start();
    SaveDataManager& s = *first.saves;
    EXPECT_EQ(SaveDataManager::Instance, &s);
    ASSERT_EQ(s.PlayerModes.size(), 2u);
    EXPECT_EQ(s.PlayerModes[0].Missions, std::vector<MissionStore>(3, MissionStore(false, 0, 0, 0, 0)));
    EXPECT_EQ(s.PlayerModes[1].Missions.size(), 1u);
    EXPECT_EQ(s.PlayerVehicleData, std::vector<VehicleStore>(2, VehicleStore(0.0f)));
    EXPECT_EQ(s.PlayerSettings, SettingsStore(true, true, GameManager::ControlMethods::Joystick));
    EXPECT_EQ(s.PlayerAnalytics, AnalyticsStore{});
    EXPECT_TRUE(first.store().Keys().empty()) << "loading writes nothing";

    MakeProgress(s, 5);
    s.SaveData();
    // Keys of other owners live beside the blocks in the same store.
    ASSERT_TRUE(first.store().SetFloat("DriveDistance", 12.5f));
    ASSERT_TRUE(first.store().SetFloat("TopSpeedRecord", 97.25f));
    ASSERT_TRUE(first.store().SetInt("CameraAngle", 2));
    MakeProgress(s, 6);
    s.SaveSingle(Types::SavedData_Modes);  // only this block moves on to round 6
    EXPECT_EQ(s.CompletedSaves(), 2);
  }
  Launch second = Start();
  SaveDataManager& s = *second.saves;
  EXPECT_EQ(s.PlayerModes[0].LastViewedPage, 6);
  EXPECT_EQ(s.PlayerModes[0].Missions[2], MissionStore(false, 6, 12, 18, 2));
  EXPECT_EQ(s.PlayerModes[1].Missions[0].TotalAttempts, 16);
  EXPECT_EQ(s.PlayerSettings, SettingsStore(false, false, GameManager::ControlMethods::Tilt)) << "round 5's";
  EXPECT_EQ(s.PlayerAnalytics.TotalBikeSelectViews, 5);
  EXPECT_EQ(s.PlayerAnalytics.TotalPlayTime, 1.25f);
  EXPECT_EQ(s.PlayerVehicleData[1].MilesDriven, 7.5f);
  EXPECT_EQ(second.store().GetFloat("DriveDistance"), 12.5f);
  EXPECT_EQ(second.store().GetFloat("TopSpeedRecord"), 97.25f);
  EXPECT_EQ(second.store().GetInt("CameraAngle"), 2);
  EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u);

  // The developers' reset: every key goes, the defaults are written at once.
  s.DeleteSaveData();
  EXPECT_EQ(LogLinesWith("Clearing all saved data!"), 1u);
  EXPECT_FALSE(second.store().HasKey("DriveDistance"));
  EXPECT_TRUE(second.store().HasKey("SavedData_VehicleData"));
  EXPECT_EQ(s.PlayerModes[0].Missions[2], MissionStore(false, 0, 0, 0, 0));
  EXPECT_EQ(s.PlayerVehicleData, std::vector<VehicleStore>(2, VehicleStore(0.0f)));
}

// Each way a stored block can be unreadable, in each block: that block loads
// as its default with the codec's line, the others load as saved, the text
// is kept aside, and the next save of the block leaves the kept copy alone.
TEST_F(SaveDataManagerTest, ADamagedBlockLoadsAsDefaultIsKeptAsideAndTheOthersLoad) {
  std::string saved[SaveDataManager::kBlockCount];
  {
    Launch first = Start();
    MakeProgress(*first.saves, 3);
    first.saves->SaveData();
    for (int b = 0; b < SaveDataManager::kBlockCount; ++b) saved[b] = first.store().GetString(BlockKey(Types(b)));
  }
  const SaveCodec codec;
  struct Damage {
    const char* name;
    bool unreadable;  // false: the empty text, which means "never saved" and is not kept
    std::string (*make)(Types block, const std::string& good, const SaveCodec& codec);
  };
  const Damage damages[] = {
      {"garbage", true, [](Types, const std::string&, const SaveCodec&) { return std::string("%%not a save\x01"); }},
      {"truncated", true,
       [](Types, const std::string& good, const SaveCodec&) { return good.substr(0, good.size() / 2); }},
      {"wrong root", true,
       [](Types block, const std::string&, const SaveCodec& c) {
         // Another block's root under this block's key.
         const Types other =
             block == Types::SavedData_Settings ? Types::SavedData_Analytics : Types::SavedData_Settings;
         std::string text, error;
         c.Encode(DefaultRoot(other), &text, &error);
         return text;
       }},
      {"one stray byte", true, [](Types, const std::string&, const SaveCodec&) { return std::string("A"); }},
      {"empty", false, [](Types, const std::string&, const SaveCodec&) { return std::string(); }},
  };
  for (const Damage& damage : damages) {
    for (int b = 0; b < SaveDataManager::kBlockCount; ++b) {
      const Types block = static_cast<Types>(b);
      SCOPED_TRACE(std::string(damage.name) + " in " + BlockKey(block));
      const std::string bad = damage.make(block, saved[b], codec);
      {
        auto store = OpenStore();
        ASSERT_TRUE(store->DeleteAll());
        for (int o = 0; o < SaveDataManager::kBlockCount; ++o)
          ASSERT_TRUE(store->SetString(BlockKey(Types(o)), o == b ? bad : saved[o]));
      }
      engine::Log::ClearRecent();
      Launch launch = Start();
      SaveDataManager& s = *launch.saves;
      EXPECT_EQ(LogLinesWith("Load data serialization failed! Reason: "), damage.unreadable ? 1u : 0u);
      EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), damage.unreadable ? 1u : 0u);
      // The damaged block is the default grown to the catalogue; the rest is round 3.
      for (int o = 0; o < SaveDataManager::kBlockCount; ++o) {
        SaveRoot expected = o == b ? DefaultRoot(Types(o)) : codec.DecryptString(saved[o], DefaultRoot(Types(o)));
        SaveRoot actual = s.CurrentRoot(Types(o));
        if (o == 0) {
          auto& modes = std::get<0>(expected);
          modes.resize(2);
          modes[0].Missions.resize(3, MissionStore(false, 0, 0, 0, 0));
          modes[1].Missions.resize(1, MissionStore(false, 0, 0, 0, 0));
        }
        if (o == 3) std::get<3>(expected).resize(2);
        EXPECT_TRUE(actual == expected) << "block " << BlockKey(Types(o));
      }
      const std::vector<std::string> aside = AsideKeys(launch.store(), BlockKey(block));
      if (!damage.unreadable) {
        EXPECT_TRUE(aside.empty()) << "nothing to keep";
        continue;
      }
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(launch.store().GetString(aside[0]), bad);

      MakeProgress(s, 4);
      s.SaveData();
      EXPECT_EQ(launch.store().GetString(aside[0]), bad) << "the kept copy outlives the next save";
      EXPECT_EQ(AsideKeys(launch.store(), BlockKey(block)).size(), 1u);
      EXPECT_NE(launch.store().GetString(BlockKey(block)), bad);
    }
  }
}

// A block stored as a number (a tool or an old build wrote it wrong) is as
// unreadable as garbage and as worth keeping.
TEST_F(SaveDataManagerTest, ABlockStoredAsANumberIsKeptAsideToo) {
  {
    auto store = OpenStore();
    ASSERT_TRUE(store->SetInt("SavedData_Analytics", 42));
  }
  Launch launch = Start();
  EXPECT_EQ(launch.saves->PlayerAnalytics, AnalyticsStore{});
  EXPECT_EQ(LogLinesWith("Load data serialization failed! Reason: "), 1u);
  const auto aside = AsideKeys(launch.store(), "SavedData_Analytics");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(launch.store().GetString(aside[0]), "42");
}

// A catalogue that grew gets defaults appended after every stored entry; one
// that shrank keeps the stored entries beyond it, written back unchanged.
TEST_F(SaveDataManagerTest, GrownAndShrunkCataloguesKeepEveryStoredEntry) {
  SetCatalogue({2, 2, 2}, 3);
  {
    Launch first = Start();
    SaveDataManager& s = *first.saves;
    for (size_t m = 0; m < 3; ++m)
      for (size_t i = 0; i < 2; ++i) s.PlayerModes[m].Missions[i].TotalPasses = static_cast<int32_t>(10 * m + i + 1);
    for (size_t v = 0; v < 3; ++v) s.PlayerVehicleData[v].MilesDriven = static_cast<float>(v + 1);
    s.SaveData();
  }
  // Shrunk: a mode, a mission of mode 0 and a vehicle fewer.
  SetCatalogue({1, 2}, 2);
  {
    Launch shrunk = Start();
    SaveDataManager& s = *shrunk.saves;
    ASSERT_EQ(s.PlayerModes.size(), 3u);
    EXPECT_EQ(s.PlayerModes[0].Missions.size(), 2u);
    EXPECT_EQ(s.PlayerModes[2].Missions[1].TotalPasses, 22);
    ASSERT_EQ(s.PlayerVehicleData.size(), 3u);
    EXPECT_EQ(s.PlayerVehicleData[2].MilesDriven, 3.0f);
    s.PlayerModes[1].Missions[0].TotalPasses = 99;
    s.SaveData();
  }
  // Grown past the first: a new mission in every mode, a new mode, a new vehicle.
  SetCatalogue({3, 3, 3, 1}, 4);
  Launch grown = Start();
  SaveDataManager& s = *grown.saves;
  ASSERT_EQ(s.PlayerModes.size(), 4u);
  EXPECT_EQ(s.PlayerModes[0].Missions[0].TotalPasses, 1);
  EXPECT_EQ(s.PlayerModes[0].Missions[1].TotalPasses, 2) << "kept through the shrunk launch";
  EXPECT_EQ(s.PlayerModes[1].Missions[0].TotalPasses, 99);
  EXPECT_EQ(s.PlayerModes[2].Missions[1].TotalPasses, 22);
  for (size_t m = 0; m < 3; ++m) EXPECT_EQ(s.PlayerModes[m].Missions[2], MissionStore(false, 0, 0, 0, 0));
  EXPECT_EQ(s.PlayerModes[3].Missions, std::vector<MissionStore>(1, MissionStore(false, 0, 0, 0, 0)));
  EXPECT_EQ(s.PlayerVehicleData,
            (std::vector<VehicleStore>{VehicleStore(1), VehicleStore(2), VehicleStore(3), VehicleStore(0)}));
}

// Another process holds the store's write lock: the save logs one line and
// leaves the disk alone, the progress stays in memory, and the next save
// once the lock is gone writes it. While the lock is held a damaged block
// cannot be kept aside either, so it is not written over until it is.
TEST_F(SaveDataManagerTest, ASaveRefusedByALockKeepsTheProgressAndTheNextSaveWritesIt) {
  {
    auto store = OpenStore();
    ASSERT_TRUE(store->SetString("SavedData_Settings", "garbage%zz"));
  }
  testing_support::LockHolder other((dir_ / engine::PreferenceStore::kFileName).string());
  ASSERT_TRUE(other.Holding()) << "the other process could not take the lock";

  Launch launch = Start();
  SaveDataManager& s = *launch.saves;
  EXPECT_EQ(LogLinesWith("Loading the preferences failed! Reason: "), 1u) << "the copy could not be kept aside";
  MakeProgress(s, 7);
  for (Types block : {Types::SavedData_Modes, Types::SavedData_Settings}) {
    engine::Log::ClearRecent();
    s.SaveSingle(block);
    EXPECT_EQ(LogLinesWith("Saving the preferences failed! Reason: "), 1u);
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 1u) << "one line per refused save";
  }
  EXPECT_EQ(s.FailedSaves(), 2);
  EXPECT_EQ(s.PlayerModes[0].LastViewedPage, 7) << "the progress stays in memory";
  EXPECT_FALSE(launch.store().HasKey("SavedData_Modes"));
  EXPECT_EQ(launch.store().GetString("SavedData_Settings"), "garbage%zz");

  other.Release();
  engine::Log::ClearRecent();
  s.SaveSingle(Types::SavedData_Settings);
  s.SaveSingle(Types::SavedData_Modes);
  EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u);
  const auto aside = AsideKeys(launch.store(), "SavedData_Settings");
  ASSERT_EQ(aside.size(), 1u) << "kept aside with the first save that could";
  EXPECT_EQ(launch.store().GetString(aside[0]), "garbage%zz");

  Launch next = Start();
  EXPECT_EQ(next.saves->PlayerModes[0].LastViewedPage, 7);
  EXPECT_EQ(next.saves->PlayerSettings, s.PlayerSettings);
}

// A data folder the game may read but not write: the saves load, each save
// logs one line and the game goes on with its progress in memory. Runs in a
// child without root's privileges (root ignores file modes).
TEST_F(SaveDataManagerTest, AReadOnlyFolderLoadsTheSavesAndRefusesEachSaveWithOneLine) {
  {
    Launch first = Start();
    MakeProgress(*first.saves, 2);
    first.saves->SaveData();
  }
  const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir_, readOnly);
  fs::permissions(dir_ / engine::PreferenceStore::kFileName,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const testsupport::UnprivilegedRun run = testsupport::RunUnprivileged(
      [&] { return access(dir_.c_str(), W_OK) != 0; },
      [&] {
        engine::Log::ClearRecent();
        Launch launch = Start();
        SaveDataManager& s = *launch.saves;
        std::string lines = "page=" + std::to_string(s.PlayerModes[0].LastViewedPage) + "\n";
        MakeProgress(s, 9);
        s.SaveSingle(Types::SavedData_Analytics);
        s.SaveData();
        lines += "failed=" + std::to_string(s.FailedSaves()) + "\n";
        lines += "lines=" + std::to_string(LogLinesWith("Saving the preferences failed! Reason: ")) + "\n";
        lines += "memory=" + std::to_string(s.PlayerAnalytics.TotalBikeSelectViews) + "\n";
        return lines;
      });
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  fs::permissions(dir_ / engine::PreferenceStore::kFileName, fs::perms::owner_write, fs::perm_options::add);
  if (run.skipped) GTEST_SKIP() << "cannot make a folder read-only here";
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.output, "page=2\nfailed=2\nlines=2\nmemory=9\n");
  Launch after = Start();
  EXPECT_EQ(after.saves->PlayerAnalytics.TotalBikeSelectViews, 2) << "the disk holds the last save that landed";
}

// SaveData is one transaction: a store that refuses the third block keeps
// the first two as they were too. (A trigger added behind the store's back
// makes SQLite refuse the Analytics key.)
TEST_F(SaveDataManagerTest, SaveDataLandsWholeOrNotAtAll) {
  {
    Launch first = Start();
    MakeProgress(*first.saves, 1);
    first.saves->SaveData();
  }
  testing_support::RawConnection db((dir_ / engine::PreferenceStore::kFileName).string());
  ASSERT_TRUE(db.Exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON prefs WHEN NEW.key = 'SavedData_Analytics' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  Launch launch = Start();
  const std::string modesBefore = launch.store().GetString("SavedData_Modes");
  MakeProgress(*launch.saves, 2);
  launch.saves->SaveData();
  EXPECT_EQ(launch.saves->FailedSaves(), 1);
  EXPECT_EQ(launch.store().GetString("SavedData_Modes"), modesBefore);
  ASSERT_TRUE(db.Exec("DROP TRIGGER refuse"));
  launch.saves->SaveData();
  EXPECT_EQ(launch.saves->CompletedSaves(), 1);
  Launch next = Start();
  ExpectSameBlocks(*next.saves, *launch.saves);
}

}  // namespace
