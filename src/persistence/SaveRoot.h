// The root object of one save block, and the block each root belongs to.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "persistence/AnalyticsStore.h"
#include "persistence/ModeStore.h"
#include "persistence/SaveDataManager.h"
#include "persistence/SettingsStore.h"
#include "persistence/VehicleStore.h"

// SaveRoot itself is declared with the manager (SaveDataManager.h).

inline SaveDataManager::SaveDataTypes BlockOf(const SaveRoot& root) {
  return static_cast<SaveDataManager::SaveDataTypes>(root.index());
}

// The block's default root: empty lists, the default settings and statistics.
inline SaveRoot DefaultRoot(SaveDataManager::SaveDataTypes block) {
  switch (block) {
    case SaveDataManager::SaveDataTypes::SavedData_Modes: return std::vector<ModeStore>{};
    case SaveDataManager::SaveDataTypes::SavedData_Settings:
      return SettingsStore(true, true, GameManager::ControlMethods::Joystick);
    case SaveDataManager::SaveDataTypes::SavedData_Analytics: return AnalyticsStore{};
    case SaveDataManager::SaveDataTypes::SavedData_VehicleData: return std::vector<VehicleStore>{};
  }
  return std::vector<ModeStore>{};
}

// The preference key of a block: the enumerator's name.
inline const char* BlockKey(SaveDataManager::SaveDataTypes block) {
  switch (block) {
    case SaveDataManager::SaveDataTypes::SavedData_Modes: return "SavedData_Modes";
    case SaveDataManager::SaveDataTypes::SavedData_Settings: return "SavedData_Settings";
    case SaveDataManager::SaveDataTypes::SavedData_Analytics: return "SavedData_Analytics";
    case SaveDataManager::SaveDataTypes::SavedData_VehicleData: return "SavedData_VehicleData";
  }
  return "";
}

inline std::optional<SaveDataManager::SaveDataTypes> BlockFromKey(std::string_view key) {
  for (int i = 0; i < 4; ++i) {
    auto block = static_cast<SaveDataManager::SaveDataTypes>(i);
    if (key == BlockKey(block)) return block;
  }
  return std::nullopt;
}
