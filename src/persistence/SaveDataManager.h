// SaveDataManager: keeps everything the player has earned or chosen as four
// in-memory blocks — per-mission results and the last viewed level page of
// each mode, the settings, play statistics and one-time hints, and the miles
// ridden on each bike. The rest of the game reads and changes these records
// in place and then asks for one block to be written; each block is stored
// as one text value in the preference store (its stored form is SaveCodec).
// Loading happens once, in the creation step, and grows the lists to the
// catalogues' sizes; the scene builder hands over the catalogues beforehand
// (SetCatalogues), so nothing depends on which manager is created first.
//
// What a save promises:
// - SaveSingle and SaveData are one store transaction each: after a crash
//   at any moment every block holds its previous or its new text, whole.
// - A save the store refuses (disk full, read-only folder, a lock held by
//   another process) logs one line and changes nothing on disk; the records
//   in memory keep the progress and the next save writes them.
// - A stored block that does not decode, or holds another block's root,
//   loads as that block's default (one log line), while the other blocks
//   load as stored. Its text is first kept aside in the store
//   ("<key>.damaged.<unix time>", readable with siren-rider-save), so the
//   next save cannot overwrite the only copy; if the store refuses even
//   that, the block is not written until the copy has been made.
// - Growing: a catalogue that gained modes, missions or vehicles gets
//   default entries appended; entries beyond a catalogue that shrank stay in
//   the lists and are written back unchanged (nothing here indexes past the
//   catalogue).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "persistence/AnalyticsStore.h"
#include "persistence/ModeStore.h"
#include "persistence/SettingsStore.h"
#include "persistence/VehicleStore.h"

class MissionManager;
class VehicleManager;
namespace engine {
class PreferenceStore;
}

// The root object of one save block; the alternatives are in SaveDataTypes
// order, so index() is the block number (helpers in SaveRoot.h).
using SaveRoot = std::variant<std::vector<ModeStore>, SettingsStore, AnalyticsStore, std::vector<VehicleStore>>;

class SaveDataManager : public engine::Component {
 public:
  // The preference key of a block is the enumerator's name ("SavedData_Modes").
  enum class SaveDataTypes : int32_t {
    SavedData_Modes = 0,
    SavedData_Settings = 1,
    SavedData_Analytics = 2,
    SavedData_VehicleData = 3,
  };
  static constexpr int kBlockCount = 4;

  static SaveDataManager* Instance;

  SaveDataManager();

  AnalyticsStore PlayerAnalytics;
  SettingsStore PlayerSettings{true, true, GameManager::ControlMethods::Joystick};
  std::vector<ModeStore> PlayerModes;           // one per mode of the catalogue, same order
  std::vector<VehicleStore> PlayerVehicleData;  // one per vehicle of the catalogue, same order
  std::u16string EncryptionKey;                 // the codec's default key
  int32_t IterationLimit = 500;

  // Called by the scene builder before the creation steps run: the catalogues
  // whose sizes LoadData grows the lists to. Either may be null (no entries).
  void SetCatalogues(const MissionManager* Missions, const VehicleManager* Vehicles);

  void LoadData();
  void SaveData();
  void SaveSingle(SaveDataTypes SelectedSave);
  void DeleteSaveData();
  std::string EncryptData(const SaveRoot& SessionData) const;
  // *failure (if given) gets the reason when a non-empty text could not be decoded.
  SaveRoot DecryptString(const std::string& LoadedRawData, const SaveRoot& DefaultReturnVal,
                         std::string* failure = nullptr) const;
  // Stores one block's text on its own (outside any save); a failure is logged.
  void SaveEncryptedString(SaveDataTypes KeyName, const std::string& Data);

  // The root of a block as it is in memory now.
  SaveRoot CurrentRoot(SaveDataTypes block) const;
  // Counters for tests and tools: saves that reached the disk, saves the
  // store refused.
  long CompletedSaves() const { return completedSaves_; }
  long FailedSaves() const { return failedSaves_; }

  void Awake() override;
  void OnDestroy() override;
  unsigned Phases() const override { return 0; }

 private:
  engine::PreferenceStore& Store();
  void SetRoot(SaveRoot root);
  void GrowToCatalogues();
  // Writes the blocks in one transaction; false (after logging) if the store refused.
  bool WriteBlocks(const std::vector<SaveDataTypes>& blocks);
  bool WriteTexts(const std::vector<std::pair<SaveDataTypes, std::string>>& texts);

  const MissionManager* catalogueMissions_ = nullptr;
  const VehicleManager* catalogueVehicles_ = nullptr;
  // Damaged texts the store could not keep aside yet, per block ("" = none):
  // that block is not written over them until they are.
  std::array<std::string, kBlockCount> unkeptDamaged_;
  long completedSaves_ = 0;
  long failedSaves_ = 0;
};
