/*
 * Turns save blocks into JSON and back, and checks that their values make sense. A SaveRoot holds
 * one of four blocks, and its index selects the branch in ToJson and CheckRanges, while FromJson
 * is told the block by its caller. Reading is strict: Fields and ListFromJson throw BadJson with
 * the path of the bad value, and FromJson turns that into false and an error text. Parsing checks
 * only shape and type, so ranges need a separate CheckRanges call on the parsed root.
 */
#include "tools/save/SaveJson.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>

using Json = nlohmann::ordered_json;

namespace {

// Carries an error text out of nested readers and lambdas. FromJson and CheckRanges catch it, so
// it does not leave this code as an exception.
struct BadJson : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the fields of one record object, refusing missing and unknown ones.
class Fields {
 public:
  // Only a reference to the JSON is kept, so the value must outlive this reader. The path is
  // copied because callers build it on the fly.
  Fields(const Json& json, std::string where) : json_(json), where_(std::move(where)) {
    if (!json.is_object()) throw BadJson(where_ + " must be an object");
  }
  // Call once every field was read.
  void Done() const {
    for (const auto& item : json_.items()) {
      if (!seen_.count(item.key())) throw BadJson(where_ + " has an unknown field \"" + item.key() + "\"");
    }
  }
  // The typed readers all come through here, so reading a field is also what marks it as known for
  // Done.
  const Json& Get(const std::string& name) {
    seen_.insert(name);
    auto it = json_.find(name);
    if (it == json_.end()) throw BadJson(where_ + " lacks the field \"" + name + "\"");
    return *it;
  }
  bool Bool(const std::string& name) {
    const Json& v = Get(name);
    if (!v.is_boolean()) throw BadJson(where_ + "." + name + " must be true or false");
    return v.get<bool>();
  }
  int32_t Int(const std::string& name) {
    int32_t value;
    // The local has no value until the conversion succeeds; the throw keeps it from being returned
    // unset.
    if (!SaveJson::IntFromJson(Get(name), &value)) throw BadJson(where_ + "." + name + " must be a 32-bit integer");
    return value;
  }
  float Float(const std::string& name) {
    float value;
    if (!SaveJson::FloatFromJson(Get(name), &value)) throw BadJson(where_ + "." + name + " must be a number");
    return value;
  }

 private:
  const Json& json_;
  std::string where_;
  std::set<std::string> seen_;
};

// The names must match those FromJson reads: a renamed or added field here makes the written file
// fail as lacking one or having an unknown one.
Json MissionJson(const MissionStore& m) {
  return {{"IsCompleted", m.IsCompleted}, {"TotalPasses", m.TotalPasses}, {"TotalFails", m.TotalFails},
          {"TotalAttempts", m.TotalAttempts}, {"StarRating", m.StarRating}};
}

// Callers name T themselves, since it cannot be deduced from a lambda through std::function. Each
// item gets its own path, so a fault in the first mission of the second mode is reported under
// "[1].Missions[0]". One bad item throws and the whole list is dropped.
template <class T>
std::vector<T> ListFromJson(const Json& json, const std::string& where, const std::function<T(const Json&, const std::string&)>& item) {
  if (!json.is_array()) throw BadJson(where + " must be an array");
  std::vector<T> list;
  for (size_t i = 0; i < json.size(); ++i) list.push_back(item(json[i], where + "[" + std::to_string(i) + "]"));
  return list;
}

}  // namespace

// JSON has no number for NaN or the infinities, so they become strings, the same three that
// FloatFromJson accepts.
Json SaveJson::FloatToJson(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  // The shortest text that reads back as this float, if it also survives the
  // JSON reader's trip through double; otherwise the float's exact value.
  char text[64];
  // to_chars writes no terminating zero, so the string for strtod is cut at end.
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  const double shortest = std::strtod(std::string(text, end).c_str(), nullptr);
  // For 0.1f the text is "0.1" and the double 0.1 narrows back to the same float, so the file
  // shows 0.1 instead of 0.10000000149011612.
  return static_cast<float>(shortest) == value ? shortest : static_cast<double>(value);
}

// Strings must match exactly, including case. When the result is false, *value is left as it was.
bool SaveJson::FloatFromJson(const Json& json, float* value) {
  if (json.is_string()) {
    const std::string& s = json.get_ref<const std::string&>();
    if (s == "NaN") *value = std::numeric_limits<float>::quiet_NaN();
    else if (s == "Infinity") *value = std::numeric_limits<float>::infinity();
    else if (s == "-Infinity") *value = -std::numeric_limits<float>::infinity();
    else return false;
    return true;
  }
  if (!json.is_number()) return false;
  const double d = json.get<double>();
  // From FLT_MAX plus half its last step on, the nearest float is infinity.
  constexpr double kOverflow = 0x1.ffffffp+127;
  // The limit itself is a tie that would round to infinity, hence >=. So 3.4028235e38 is accepted
  // and 3.5e38 refused; infinity can only come in as its string.
  if (std::fabs(d) >= kOverflow) return false;
  *value = static_cast<float>(d);
  return true;
}

bool SaveJson::IntFromJson(const Json& json, int32_t* value) {
  // Unsigned values must be handled first, because is_number_integer is true for them too. Read as
  // int64_t, 18446744073709551615 would turn into -1 and pass the range test below.
  if (json.is_number_unsigned()) {
    const auto v = json.get<uint64_t>();
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    *value = static_cast<int32_t>(v);
    return true;
  }
  // A number written with a fraction or exponent is stored as floating point, so 3.0 is refused
  // although it is whole.
  if (!json.is_number_integer()) return false;
  const auto v = json.get<int64_t>();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

Json SaveJson::ToJson(const SaveRoot& root) {
  // The case numbers are positions in the SaveRoot variant: modes, settings, analytics, vehicles.
  // Reordering its alternatives means changing these and the ones in CheckRanges.
  switch (root.index()) {
    case 0: {
      // Starts as an explicit array so that an empty list is written as [] and not null, which
      // ListFromJson would refuse.
      Json modes = Json::array();
      for (const ModeStore& mode : std::get<0>(root)) {
        Json missions = Json::array();
        for (const MissionStore& m : mode.Missions) missions.push_back(MissionJson(m));
        modes.push_back({{"LastViewedPage", mode.LastViewedPage}, {"Missions", missions}});
      }
      return modes;
    }
    case 1: {
      const SettingsStore& s = std::get<1>(root);
      return {{"SoundEnabled", s.SoundEnabled},
              {"MusicEnabled", s.MusicEnabled},
              {"ControlMethod", s.ControlMethod == GameManager::ControlMethods::Tilt ? "Tilt" : "Joystick"}};
    }
    case 2: {
      const AnalyticsStore& a = std::get<2>(root);
      return {{"TotalPlays", a.TotalPlays},
              {"TotalPlayTime", FloatToJson(a.TotalPlayTime)},
              {"TotalIngamePlayTime", FloatToJson(a.TotalIngamePlayTime)},
              {"TotalLaunches", a.TotalLaunches},
              {"TotalCompleted", a.TotalCompleted},
              {"TotalFailed", a.TotalFailed},
              {"TotalSkipped", a.TotalSkipped},
              {"TotalRetries", a.TotalRetries},
              {"LastSelectedVehicleID", a.LastSelectedVehicleID},
              {"TotalBikeSelectViews", a.TotalBikeSelectViews},
              {"HasSeenIntroTutorial", a.HasSeenIntroTutorial},
              {"HasSelectedControls", a.HasSelectedControls},
              {"HasBeenToldAboutSkipping", a.HasBeenToldAboutSkipping},
              {"HasEverOpenedBikeSelect", a.HasEverOpenedBikeSelect},
              {"HasBeenNotifiedAboutBikeSelect", a.HasBeenNotifiedAboutBikeSelect},
              {"HasBeenNotifiedAboutMissions", a.HasBeenNotifiedAboutMissions}};
    }
    default: {
      Json vehicles = Json::array();
      for (const VehicleStore& v : std::get<3>(root)) vehicles.push_back({{"MilesDriven", FloatToJson(v.MilesDriven)}});
      return vehicles;
    }
  }
}

// *root is assigned only after the whole block has been read and Done has passed, so a failure
// leaves the caller's value untouched. *error is written only on failure.
bool SaveJson::FromJson(const Json& json, SaveDataManager::SaveDataTypes block, SaveRoot* root, std::string* error) {
  const std::string where = BlockKey(block);
  try {
    switch (block) {
      case SaveDataManager::SaveDataTypes::SavedData_Modes:
        *root = ListFromJson<ModeStore>(json, where, [](const Json& j, const std::string& at) {
          Fields f(j, at);
          ModeStore mode;
          mode.LastViewedPage = f.Int("LastViewedPage");
          mode.Missions = ListFromJson<MissionStore>(f.Get("Missions"), at + ".Missions", [](const Json& m, const std::string& mat) {
            Fields mf(m, mat);
            // The order in which these arguments are evaluated is unspecified. Fields are found by
            // name, so it affects only which of several faults is reported first.
            MissionStore mission(mf.Bool("IsCompleted"), mf.Int("TotalPasses"), mf.Int("TotalFails"),
                                 mf.Int("TotalAttempts"), mf.Int("StarRating"));
            mf.Done();
            return mission;
          });
          f.Done();
          return mode;
        });
        break;
      case SaveDataManager::SaveDataTypes::SavedData_Settings: {
        Fields f(json, where);
        // Joystick is just a starting value; the field is still required, and the test below
        // replaces it for "Tilt".
        SettingsStore s(f.Bool("SoundEnabled"), f.Bool("MusicEnabled"), GameManager::ControlMethods::Joystick);
        const Json& method = f.Get("ControlMethod");
        // A value that is not a string equals neither name, so it ends in the same error as an
        // unknown one.
        if (method == "Tilt") s.ControlMethod = GameManager::ControlMethods::Tilt;
        else if (method != "Joystick") throw BadJson(where + ".ControlMethod must be \"Joystick\" or \"Tilt\"");
        f.Done();
        *root = s;
        break;
      }
      case SaveDataManager::SaveDataTypes::SavedData_Analytics: {
        Fields f(json, where);
        AnalyticsStore a;
        a.TotalPlays = f.Int("TotalPlays");
        a.TotalPlayTime = f.Float("TotalPlayTime");
        a.TotalIngamePlayTime = f.Float("TotalIngamePlayTime");
        a.TotalLaunches = f.Int("TotalLaunches");
        a.TotalCompleted = f.Int("TotalCompleted");
        a.TotalFailed = f.Int("TotalFailed");
        a.TotalSkipped = f.Int("TotalSkipped");
        a.TotalRetries = f.Int("TotalRetries");
        a.LastSelectedVehicleID = f.Int("LastSelectedVehicleID");
        a.TotalBikeSelectViews = f.Int("TotalBikeSelectViews");
        a.HasSeenIntroTutorial = f.Bool("HasSeenIntroTutorial");
        a.HasSelectedControls = f.Bool("HasSelectedControls");
        a.HasBeenToldAboutSkipping = f.Bool("HasBeenToldAboutSkipping");
        a.HasEverOpenedBikeSelect = f.Bool("HasEverOpenedBikeSelect");
        a.HasBeenNotifiedAboutBikeSelect = f.Bool("HasBeenNotifiedAboutBikeSelect");
        a.HasBeenNotifiedAboutMissions = f.Bool("HasBeenNotifiedAboutMissions");
        f.Done();
        *root = a;
        break;
      }
      case SaveDataManager::SaveDataTypes::SavedData_VehicleData:
        *root = ListFromJson<VehicleStore>(json, where, [](const Json& j, const std::string& at) {
          Fields f(j, at);
          VehicleStore vehicle(f.Float("MilesDriven"));
          f.Done();
          return vehicle;
        });
        break;
    }
  } catch (const BadJson& bad) {
    *error = bad.what();
    return false;
  }
  return true;
}

// Stops at the first value out of range and reports its path. Without vehicleCount the selected
// bike is checked only for being non-negative.
bool SaveJson::CheckRanges(const SaveRoot& root, std::optional<size_t> vehicleCount, std::string* error) {
  const std::string block = BlockKey(BlockOf(root));
  auto count = [&](const std::string& path, int32_t value) {
    if (value < 0) throw BadJson(path + " must not be negative (is " + std::to_string(value) + ")");
  };
  auto amount = [&](const std::string& path, float value) {
    // NaN compares false with everything, so value < 0 alone would let it through, and
    // FloatFromJson does accept it. Negative zero passes.
    if (!std::isfinite(value) || value < 0.0f) throw BadJson(path + " must be a finite number, not negative");
  };
  try {
    switch (root.index()) {
      case 0: {
        const auto& modes = std::get<0>(root);
        for (size_t m = 0; m < modes.size(); ++m) {
          const std::string at = block + "[" + std::to_string(m) + "]";
          count(at + ".LastViewedPage", modes[m].LastViewedPage);
          for (size_t i = 0; i < modes[m].Missions.size(); ++i) {
            const MissionStore& mission = modes[m].Missions[i];
            const std::string mat = at + ".Missions[" + std::to_string(i) + "]";
            count(mat + ".TotalPasses", mission.TotalPasses);
            count(mat + ".TotalFails", mission.TotalFails);
            count(mat + ".TotalAttempts", mission.TotalAttempts);
            // Both ends are allowed: 0 and 3 pass, 4 and -1 do not.
            if (mission.StarRating < 0 || mission.StarRating > 3) {
              throw BadJson(mat + ".StarRating must be 0 to 3 (is " + std::to_string(mission.StarRating) + ")");
            }
          }
        }
        break;
      }
      case 1: break;  // the JSON reader already allows only the two control methods
      case 2: {
        const AnalyticsStore& a = std::get<2>(root);
        const std::pair<const char*, int32_t> counts[] = {
            {"TotalPlays", a.TotalPlays},       {"TotalLaunches", a.TotalLaunches}, {"TotalCompleted", a.TotalCompleted},
            {"TotalFailed", a.TotalFailed},     {"TotalSkipped", a.TotalSkipped},   {"TotalRetries", a.TotalRetries},
            {"TotalBikeSelectViews", a.TotalBikeSelectViews}, {"LastSelectedVehicleID", a.LastSelectedVehicleID}};
        // LastSelectedVehicleID is among these so that a negative one is refused here, before the
        // cast to size_t below would make it a huge number.
        for (const auto& [name, value] : counts) count(block + "." + name, value);
        amount(block + ".TotalPlayTime", a.TotalPlayTime);
        amount(block + ".TotalIngamePlayTime", a.TotalIngamePlayTime);
        // IDs count from 0: with six vehicles 5 passes and 6 fails. With a count of zero no ID
        // passes.
        if (vehicleCount && static_cast<size_t>(a.LastSelectedVehicleID) >= *vehicleCount) {
          throw BadJson(block + ".LastSelectedVehicleID must be a bike of the " + std::to_string(*vehicleCount) +
                        " in SavedData_VehicleData (is " + std::to_string(a.LastSelectedVehicleID) + ")");
        }
        break;
      }
      default: {
        const auto& vehicles = std::get<3>(root);
        for (size_t v = 0; v < vehicles.size(); ++v) {
          amount(block + "[" + std::to_string(v) + "].MilesDriven", vehicles[v].MilesDriven);
        }
        break;
      }
    }
  } catch (const BadJson& bad) {
    *error = bad.what();
    return false;
  }
  return true;
}
