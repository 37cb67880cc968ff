#include "persistence/SaveDataManager.h"

#include "missions/MissionManager.h"
#include "persistence/SaveCodec.h"
#include "vehicles/VehicleManager.h"

SaveDataManager* SaveDataManager::Instance = nullptr;

SaveDataManager::SaveDataManager() : EncryptionKey(SaveCodec::DefaultEncryptionKey()) {}

void SaveDataManager::SetCatalogues(const MissionManager* Missions, const VehicleManager* Vehicles) {
  catalogueMissions_ = Missions;
  catalogueVehicles_ = Vehicles;
}

void SaveDataManager::Awake() {
  if (!Instance) Instance = this;
  LoadData();
}

void SaveDataManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// Until the preference store is reached: the defaults, grown to the catalogues.
void SaveDataManager::LoadData() {
  PlayerModes.clear();
  PlayerVehicleData.clear();
  PlayerAnalytics = AnalyticsStore{};
  PlayerSettings = SettingsStore(true, true, GameManager::ControlMethods::Joystick);
  if (catalogueMissions_) {
    const auto& modes = catalogueMissions_->Modes;
    if (PlayerModes.size() < modes.size()) PlayerModes.resize(modes.size());
    for (size_t m = 0; m < modes.size(); ++m)
      while (PlayerModes[m].Missions.size() < modes[m].Missions.size())
        PlayerModes[m].Missions.emplace_back(false, 0, 0, 0, 0);
  }
  if (catalogueVehicles_ && PlayerVehicleData.size() < catalogueVehicles_->Vehicles.size())
    PlayerVehicleData.resize(catalogueVehicles_->Vehicles.size());
}

void SaveDataManager::SaveData() {}
void SaveDataManager::SaveSingle(SaveDataTypes SelectedSave) {}
void SaveDataManager::DeleteSaveData() {}

std::string SaveDataManager::EncryptData(const SaveRoot& SessionData) const { return {}; }

SaveRoot SaveDataManager::DecryptString(const std::string& LoadedRawData, const SaveRoot& DefaultReturnVal) const {
  return DefaultReturnVal;
}

void SaveDataManager::SaveEncryptedString(SaveDataTypes KeyName, const std::string& Data) {}
