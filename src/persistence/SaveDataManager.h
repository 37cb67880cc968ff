// SaveDataManager: keeps everything the player has earned or chosen as four
// in-memory blocks — per-mission results and the last viewed level page of
// each mode, the settings, play statistics and one-time hints, and the miles
// ridden on each bike. The rest of the game reads and changes these records
// in place and then asks for one block to be written; each block is stored
// as one text value in the preference store (its stored form is SaveCodec).
// Loading happens once, in the creation step, and grows the lists to the
// catalogues' sizes; the scene builder hands over the catalogues beforehand
// (SetCatalogues), so nothing depends on which manager is created first.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "persistence/AnalyticsStore.h"
#include "persistence/ModeStore.h"
#include "persistence/SettingsStore.h"
#include "persistence/VehicleStore.h"

class MissionManager;
class VehicleManager;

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

  static SaveDataManager* Instance;

  SaveDataManager();

  AnalyticsStore PlayerAnalytics;
  SettingsStore PlayerSettings{true, true, GameManager::ControlMethods::Joystick};
  std::vector<ModeStore> PlayerModes;            // one per mode of the catalogue, same order
  std::vector<VehicleStore> PlayerVehicleData;  // one per vehicle of the catalogue, same order
  std::u16string EncryptionKey;                  // the codec's default key
  int32_t IterationLimit = 500;

  // Called by the scene builder before the creation steps run: the catalogues
  // whose sizes LoadData grows the lists to. Either may be null (no entries).
  void SetCatalogues(const MissionManager* Missions, const VehicleManager* Vehicles);

  void LoadData();
  void SaveData();
  void SaveSingle(SaveDataTypes SelectedSave);
  void DeleteSaveData();
  std::string EncryptData(const SaveRoot& SessionData) const;
  SaveRoot DecryptString(const std::string& LoadedRawData, const SaveRoot& DefaultReturnVal) const;
  void SaveEncryptedString(SaveDataTypes KeyName, const std::string& Data);

  void Awake() override;
  void OnDestroy() override;
  unsigned Phases() const override { return 0; }

 private:
  const MissionManager* catalogueMissions_ = nullptr;
  const VehicleManager* catalogueVehicles_ = nullptr;
};
