// A save as the game makes it: the stored text of the largest block (the
// Modes block, 2 modes x 24 missions) written in one transaction and synced
// fully to disk, and all four blocks in one transaction. The data folder is
// on the disk of the temporary folder (set TMPDIR to measure another disk).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "persistence/SaveCodec.h"

namespace {

// SQLite skips a row rewritten with identical bytes (and then syncs nothing),
// so the saves alternate between two versions of the block.
SaveRoot FullModes(int version = 0) {
  std::vector<ModeStore> modes(2);
  for (int m = 0; m < 2; ++m) {
    modes[m].LastViewedPage = m + version;
    for (int i = 0; i < 24; ++i) modes[m].Missions.emplace_back(i % 3 == 0, i * 7, i, i * 8 + 1, i % 4);
  }
  return modes;
}

struct Folder {
  Folder() : path(std::filesystem::temp_directory_path() / ("sr-prefs-bench-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

void SaveLargestBlock(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  Folder folder;
  auto store = engine::PreferenceStore::Open(folder.path.string());
  const std::string texts[] = {SaveCodec().EncryptData(FullModes(0)), SaveCodec().EncryptData(FullModes(1))};
  size_t n = 0;
  for (auto _ : state) {
    engine::PreferenceTransaction save(*store);
    if (!save.Began() || !store->SetString("SavedData_Modes", texts[++n % 2]) || !save.Commit()) {
      state.SkipWithError("write failed");
    }
  }
  state.counters["stored_chars"] = static_cast<double>(texts[0].size());
}
BENCHMARK(SaveLargestBlock)->Unit(benchmark::kMicrosecond);

void SaveAllFourBlocks(benchmark::State& state) {
  engine::Log::SetEchoToStderr(false);
  Folder folder;
  auto store = engine::PreferenceStore::Open(folder.path.string());
  const SaveCodec codec;
  std::vector<std::string> texts[2];
  for (int v = 0; v < 2; ++v) {
    AnalyticsStore analytics;
    analytics.TotalPlayTime = 10.0f + v;
    texts[v] = {codec.EncryptData(FullModes(v)), codec.EncryptData(SettingsStore(true, v == 0, GameManager::ControlMethods::Joystick)),
                codec.EncryptData(analytics), codec.EncryptData(std::vector<VehicleStore>(8, VehicleStore(12.5f + v)))};
  }
  size_t n = 0;
  for (auto _ : state) {
    engine::PreferenceTransaction save(*store);
    bool ok = save.Began();
    const std::vector<std::string>& version = texts[++n % 2];
    for (int i = 0; i < 4 && ok; ++i) {
      ok = static_cast<bool>(store->SetString(BlockKey(static_cast<SaveDataManager::SaveDataTypes>(i)), version[i]));
    }
    if (!ok || !save.Commit()) state.SkipWithError("write failed");
  }
}
BENCHMARK(SaveAllFourBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
