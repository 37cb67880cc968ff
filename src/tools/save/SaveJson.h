// Save blocks as JSON for the save tool: the record field names as keys,
// lists as arrays, the control method by name, floats as numbers that read
// back to the same float (non-finite ones as "NaN", "Infinity", "-Infinity").
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "persistence/SaveRoot.h"

class SaveJson {
 public:
  static nlohmann::ordered_json ToJson(const SaveRoot& root);
  // Strict: every field present, no unknown field, values of the right type
  // and range. False and a one-line *error otherwise.
  static bool FromJson(const nlohmann::ordered_json& json, SaveDataManager::SaveDataTypes block, SaveRoot* root,
                       std::string* error);

  static nlohmann::ordered_json FloatToJson(float value);
  static bool FloatFromJson(const nlohmann::ordered_json& json, float* value);
  static bool IntFromJson(const nlohmann::ordered_json& json, int32_t* value);
};
