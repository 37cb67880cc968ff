// The save manager's vocabulary: the four save blocks. The manager itself
// (loading, saving, growing the lists to the catalogues) comes with the game
// flow; the stored form of a block is SaveCodec.
#pragma once

#include <cstdint>

class SaveDataManager {
 public:
  // The preference key of a block is the enumerator's name ("SavedData_Modes").
  enum class SaveDataTypes : int32_t {
    SavedData_Modes = 0,
    SavedData_Settings = 1,
    SavedData_Analytics = 2,
    SavedData_VehicleData = 3,
  };
};
