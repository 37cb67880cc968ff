/*
 * Moves the player's records between memory and the preference store, one text per block. LoadData
 * reads the four blocks, replaces unreadable ones with defaults, keeps their texts aside and then
 * grows the lists to the catalogues. The save calls all end in WriteTexts, which writes its blocks
 * in one transaction. The two sides share unkeptDamaged_: loading fills it with texts the store
 * would not copy, and a later write must copy them before it overwrites the block. SetCatalogues
 * has to run before Awake for the lists to be grown by that first load.
 */
#include "persistence/SaveDataManager.h"

#include <ctime>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/PreferenceStore.h"
#include "missions/MissionManager.h"
#include "persistence/SaveCodec.h"
#include "persistence/SaveRoot.h"
#include "vehicles/VehicleManager.h"

SaveDataManager* SaveDataManager::Instance = nullptr;

namespace {

using Types = SaveDataManager::SaveDataTypes;

constexpr const char* kSaveFailed = "Saving the preferences failed! Reason: ";
constexpr const char* kLoadFailed = "Loading the preferences failed! Reason: ";

// Called afresh for each operation, so a change to the public EncryptionKey or IterationLimit
// applies from the next load or save on.
SaveCodec MakeCodec(const std::u16string& key, int32_t iterationLimit) {
  SaveCodec codec;
  // A key or limit the codec refuses leaves its default, which is the game's.
  if (!key.empty()) codec.SetEncryptionKey(key);
  codec.SetIterationLimit(iterationLimit);
  return codec;
}

// The text a stored value is kept aside as (a block stored as a number is
// as unreadable as garbage text, and as worth keeping).
std::string AsText(const engine::PreferenceStore::Value& value) {
  // A number becomes its decimal text, so a stored integer 7 is kept aside as "7". The last line
  // relies on float being the one type left.
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
  return std::to_string(std::get<float>(value));
}

}  // namespace

SaveDataManager::SaveDataManager() : EncryptionKey(SaveCodec::DefaultEncryptionKey()) {}

void SaveDataManager::SetCatalogues(const MissionManager* Missions, const VehicleManager* Vehicles) {
  catalogueMissions_ = Missions;
  catalogueVehicles_ = Vehicles;
}

void SaveDataManager::Awake() {
  // The first manager to wake keeps the global pointer; a later one still loads its own records.
  if (!Instance) Instance = this;
  LoadData();
}

void SaveDataManager::OnDestroy() {
  // A second manager going away must not clear the pointer to the first.
  if (Instance == this) Instance = nullptr;
}

engine::PreferenceStore& SaveDataManager::Store() {
  engine::PreferenceStore* store = world().GetSystem<engine::PreferenceStore>();
  if (!store) {
    // The program always installs one; a bare world (a tool, a test) keeps
    // its saves in memory rather than losing them at the first write.
    engine::Log::Info("SaveDataManager: no preference store in this world; saves are kept in memory");
    store = &engine::PreferenceStore::Install(world(), engine::PreferenceStoreOptions{});
  }
  return *store;
}

// Returns a copy, so encoding works on a snapshot. A value outside the enumeration falls through
// to the modes block, which is why the public save calls check the range first.
SaveRoot SaveDataManager::CurrentRoot(SaveDataTypes block) const {
  switch (block) {
    case Types::SavedData_Modes:
      return PlayerModes;
    case Types::SavedData_Settings:
      return PlayerSettings;
    case Types::SavedData_Analytics:
      return PlayerAnalytics;
    case Types::SavedData_VehicleData:
      return PlayerVehicleData;
  }
  return PlayerModes;
}

void SaveDataManager::SetRoot(SaveRoot root) {
  // BlockOf is the variant's index, so each std::get below matches its case and cannot throw.
  switch (BlockOf(root)) {
    case Types::SavedData_Modes:
      PlayerModes = std::move(std::get<0>(root));
      break;
    case Types::SavedData_Settings:
      PlayerSettings = std::get<1>(root);
      break;
    case Types::SavedData_Analytics:
      PlayerAnalytics = std::get<2>(root);
      break;
    case Types::SavedData_VehicleData:
      PlayerVehicleData = std::move(std::get<3>(root));
      break;
  }
}

void SaveDataManager::LoadData() {
  PlayerModes.clear();
  PlayerVehicleData.clear();
  engine::PreferenceStore& store = Store();
  const SaveCodec codec = MakeCodec(EncryptionKey, IterationLimit);

  // Blocks that cannot be read are kept aside in one transaction, so either
  // every damaged text is safe in the store or (logged) none is and the
  // saves wait for it.
  std::vector<std::pair<int, std::string>> damaged;
  // The loop index is the block number, the enumerator value and the variant index at once; the
  // three orders must stay the same.
  for (int i = 0; i < kBlockCount; ++i) {
    const auto block = static_cast<Types>(i);
    const char* key = BlockKey(block);
    std::string stored;
    std::string failure;
    SaveRoot root = DefaultRoot(block);
    if (std::optional<engine::PreferenceStore::Value> value = store.Get(key)) {
      stored = AsText(*value);
      if (!std::holds_alternative<std::string>(*value)) {
        failure = "the stored value is a number, not a text";
        engine::Log::Error("Load data serialization failed! Reason: " + failure);
      } else {
        root = codec.DecryptString(stored, DefaultRoot(block), &failure);
      }
    }
    // A missing key or an empty stored text leaves the failure empty: the block takes its default
    // and nothing is kept aside.
    if (!failure.empty()) {
      damaged.emplace_back(i, stored);
      root = DefaultRoot(block);
    }
    SetRoot(std::move(root));
  }
  // Older entries can be dropped: a block still waiting for its copy has not been overwritten, so
  // its damaged text was just read from the store again.
  unkeptDamaged_ = {};
  if (!damaged.empty()) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    engine::StoreResult kept;
    {
      engine::PreferenceTransaction aside(store);
      kept = aside.BeginResult();
      std::vector<std::string> keys;
      // Stops at the first refusal, so the commit below is reached only when every copy was
      // accepted.
      for (size_t d = 0; d < damaged.size() && kept.ok; ++d) {
        std::string asideKey;
        kept = store.SetAside(BlockKey(static_cast<Types>(damaged[d].first)), damaged[d].second, now, &asideKey);
        keys.push_back(asideKey);
      }
      if (kept.ok) kept = aside.Commit();
      // The names are logged only after the commit, since until then the copies are not certain to
      // exist.
      if (kept.ok) {
        for (const std::string& k : keys)
          engine::Log::Warning("SaveDataManager: the unreadable block is kept as \"" + k + "\"");
      }
    }
    if (!kept.ok) {
      engine::Log::Error(kLoadFailed + kept.error);
      // The texts stay in memory under their block number, and WriteTexts tries the copy again
      // before it writes that block.
      for (auto& [i, text] : damaged) unkeptDamaged_[static_cast<size_t>(i)] = std::move(text);
    }
  }
  // Comes last because SetRoot replaces whole lists; entries added earlier would be lost.
  GrowToCatalogues();
}

void SaveDataManager::GrowToCatalogues() {
  if (catalogueMissions_) {
    // With 3 modes loaded and 5 in the catalogue, two empty modes are appended. The mission loop
    // then fills up each mode, old and new, so every catalogue index has a record.
    const auto& modes = catalogueMissions_->Modes;
    while (PlayerModes.size() < modes.size()) PlayerModes.emplace_back();
    for (size_t m = 0; m < modes.size(); ++m)
      while (PlayerModes[m].Missions.size() < modes[m].Missions.size())
        PlayerModes[m].Missions.emplace_back(false, 0, 0, 0, 0);
  }
  if (catalogueVehicles_) {
    while (PlayerVehicleData.size() < catalogueVehicles_->Vehicles.size()) PlayerVehicleData.emplace_back(0.0f);
  }
}

bool SaveDataManager::WriteBlocks(const std::vector<SaveDataTypes>& blocks) {
  // All encoding is done before WriteTexts opens the transaction. A block that fails to encode is
  // left out, and the others are still written.
  const SaveCodec codec = MakeCodec(EncryptionKey, IterationLimit);
  std::vector<std::pair<SaveDataTypes, std::string>> texts;
  for (SaveDataTypes block : blocks) {
    // An empty text is a failed encoding (logged by the codec): what is
    // stored stays.
    std::string text = codec.EncryptData(CurrentRoot(block));
    if (!text.empty()) texts.emplace_back(block, std::move(text));
  }
  return WriteTexts(texts);
}

bool SaveDataManager::WriteTexts(const std::vector<std::pair<SaveDataTypes, std::string>>& texts) {
  // With nothing to write the store is not opened and neither counter moves; the result reports
  // only whether the store refused.
  if (texts.empty()) return true;
  engine::PreferenceStore& store = Store();
  engine::StoreResult result;
  bool keptDamaged = false;
  {
    engine::PreferenceTransaction save(store);
    result = save.BeginResult();
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (size_t t = 0; t < texts.size() && result.ok; ++t) {
      const SaveDataTypes block = texts[t].first;
      // The copy of the damaged text and the new text belong to the same transaction, copy first.
      // If the copy is refused, result.ok stops both this write and the rest of the loop.
      std::string& unkept = unkeptDamaged_[static_cast<size_t>(block)];
      if (!unkept.empty()) {
        result = store.SetAside(BlockKey(block), unkept, now);
        keptDamaged = true;
      }
      if (result.ok) result = store.SetString(BlockKey(block), texts[t].second);
    }
    if (result.ok) result = save.Commit();
  }
  if (!result.ok) {
    engine::Log::Error(kSaveFailed + result.error);
    ++failedSaves_;
    return false;
  }
  // Cleared only after the commit. After a refused save the texts are still needed, because the
  // next attempt has to make the copies again.
  if (keptDamaged) {
    for (const auto& [block, text] : texts) unkeptDamaged_[static_cast<size_t>(block)].clear();
  }
  ++completedSaves_;
  return true;
}

void SaveDataManager::SaveData() {
  WriteBlocks(
      {Types::SavedData_Modes, Types::SavedData_Settings, Types::SavedData_Analytics, Types::SavedData_VehicleData});
}

void SaveDataManager::SaveSingle(SaveDataTypes SelectedSave) {
  // The number also indexes unkeptDamaged_, so a value cast from outside the enumeration has to
  // stop here.
  if (static_cast<int>(SelectedSave) < 0 || static_cast<int>(SelectedSave) >= kBlockCount) return;
  WriteBlocks({SelectedSave});
}

void SaveDataManager::DeleteSaveData() {
  engine::Log::Info("Clearing all saved data!");
  if (engine::StoreResult r = Store().DeleteAll(); !r) {
    // Nothing was deleted; what is in memory stays as it is.
    engine::Log::Error(kSaveFailed + r.error);
    ++failedSaves_;
    return;
  }
  // Order matters: loading from the emptied store resets the records to defaults and grows the
  // lists, and saving then writes that fresh state. Saving first would put the old progress back.
  LoadData();
  SaveData();
}

std::string SaveDataManager::EncryptData(const SaveRoot& SessionData) const {
  return MakeCodec(EncryptionKey, IterationLimit).EncryptData(SessionData);
}

SaveRoot SaveDataManager::DecryptString(const std::string& LoadedRawData, const SaveRoot& DefaultReturnVal,
                                        std::string* failure) const {
  return MakeCodec(EncryptionKey, IterationLimit).DecryptString(LoadedRawData, DefaultReturnVal, failure);
}

void SaveDataManager::SaveEncryptedString(SaveDataTypes KeyName, const std::string& Data) {
  if (static_cast<int>(KeyName) < 0 || static_cast<int>(KeyName) >= kBlockCount) return;
  // Data is written as given, so it must already be in the stored form that EncryptData produces.
  // A damaged text waiting for this block is still copied aside first.
  WriteTexts({{KeyName, Data}});
}
