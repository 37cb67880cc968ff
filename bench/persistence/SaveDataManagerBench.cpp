// SaveSingle for each block and SaveData, through the save manager on a
// store on disk, as the game calls them: encode, one transaction, full sync.
// Catalogue: 2 modes x 24 missions, 8 bikes. Each save changes a counter
// first, as the game does (SQLite skips a row rewritten with the same bytes).
// The data folder is in the temporary folder (set TMPDIR for another disk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/PreferenceStore.h"
#include "missions/MissionManager.h"
#include "persistence/SaveDataManager.h"
#include "persistence/SaveRoot.h"
#include "vehicles/VehicleManager.h"

namespace {

using Types = SaveDataManager::SaveDataTypes;

struct Game {
  Game() : folder(std::filesystem::temp_directory_path() / ("sr-saves-bench-" + std::to_string(getpid()))) {
    engine::Log::SetEchoToStderr(false);
    std::filesystem::remove_all(folder);
    for (int m = 0; m < 2; ++m) missions.Modes.push_back(ModeData{"Mode", std::vector<MissionData>(24)});
    vehicles.Vehicles.resize(8);
    engine::PreferenceStoreOptions options;
    options.directory = folder.string();
    engine::PreferenceStore::Install(*world, options);
    world->Batch([&] {
      saves = world->CreateObject("SaveDataManager")->AddComponent<SaveDataManager>();
      saves->SetCatalogues(&missions, &vehicles);
    });
    for (auto& mode : saves->PlayerModes)
      for (size_t i = 0; i < mode.Missions.size(); ++i) mode.Missions[i] = MissionStore(i % 3 == 0, 7, 3, 20, 2);
  }
  ~Game() {
    world.reset();
    std::filesystem::remove_all(folder);
  }
  void Change(int round) {
    saves->PlayerModes[0].Missions[round % 24].TotalAttempts += 1;
    saves->PlayerSettings.SoundEnabled = round % 2 == 0;
    saves->PlayerAnalytics.TotalPlayTime += 1.0f;
    saves->PlayerVehicleData[0].MilesDriven += 0.01f;
  }

  std::filesystem::path folder;
  MissionManager missions;
  VehicleManager vehicles;
  std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
  SaveDataManager* saves = nullptr;
};

void SaveSingle(benchmark::State& state) {
  Game game;
  const auto block = static_cast<Types>(state.range(0));
  int round = 0;
  for (auto _ : state) {
    game.Change(++round);
    game.saves->SaveSingle(block);
  }
  if (game.saves->FailedSaves() > 0) state.SkipWithError("a save failed");
  state.SetLabel(BlockKey(block));
}
BENCHMARK(SaveSingle)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void SaveData(benchmark::State& state) {
  Game game;
  int round = 0;
  for (auto _ : state) {
    game.Change(++round);
    game.saves->SaveData();
  }
  if (game.saves->FailedSaves() > 0) state.SkipWithError("a save failed");
}
BENCHMARK(SaveData)->Unit(benchmark::kMicrosecond);

}  // namespace
