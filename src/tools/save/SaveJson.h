// Save blocks as JSON for the save tool: the record field names as keys,
// lists as arrays, the control method by name, floats as numbers that read
// back to the same float (non-finite ones as "NaN", "Infinity", "-Infinity").
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "persistence/SaveRoot.h"

class SaveJson {
 public:
  static nlohmann::ordered_json ToJson(const SaveRoot& root);
  // Strict: every field present, no unknown field, values of the right type
  // and range. False and a one-line *error otherwise.
  static bool FromJson(const nlohmann::ordered_json& json, SaveDataManager::SaveDataTypes block, SaveRoot* root,
                       std::string* error);

  // The game's ranges, for what an import may store: counts, pages and times
  // not negative, star ratings 0 to 3, miles finite and not negative, and the
  // last selected bike an index of the vehicle list when its size is known.
  // False and *error naming the field's path ("SavedData_Modes[0].Missions[2].StarRating").
  static bool CheckRanges(const SaveRoot& root, std::optional<size_t> vehicleCount, std::string* error);

  static nlohmann::ordered_json FloatToJson(float value);
  static bool FloatFromJson(const nlohmann::ordered_json& json, float* value);
  static bool IntFromJson(const nlohmann::ordered_json& json, int32_t* value);
};
