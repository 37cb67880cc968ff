// siren-rider-save: decode/encode through JSON with exact floats, export and
// an all-or-nothing import, and its exit codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "persistence/SaveCodec.h"
#include "tools/save/SaveJson.h"
#include "tools/save/SaveTool.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

Outcome Tool(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int code = SaveTool::Run(args, in, out, err);
  return {code, out.str(), err.str()};
}

class SaveToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetEchoToStderr(false);
    dir_ = fs::temp_directory_path() / ("sr-savetool-" + std::to_string(getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SaveToolTest, EveryBlockGoesThroughJsonAndBackExactly) {
  AnalyticsStore analytics;
  analytics.TotalPlayTime = std::nextafter(0.1f, 1.0f);
  analytics.TotalIngamePlayTime = std::numeric_limits<float>::denorm_min();
  analytics.TotalRetries = std::numeric_limits<int32_t>::min();
  analytics.HasSelectedControls = true;
  std::vector<ModeStore> modes(2);
  modes[1].LastViewedPage = 4;
  modes[1].Missions = {MissionStore(true, 1, 2, 3, 3), MissionStore(false, 0, 0, 1, 0)};
  const SaveRoot roots[] = {
      modes, SettingsStore(true, false, GameManager::ControlMethods::Tilt), analytics,
      std::vector<VehicleStore>{VehicleStore(std::numeric_limits<float>::max()), VehicleStore(-0.0f),
                                VehicleStore(16777217.0f), VehicleStore(1.0f / 3.0f),
                                VehicleStore(std::numeric_limits<float>::infinity())}};
  SaveCodec codec;
  for (const SaveRoot& root : roots) {
    const std::string block = BlockKey(BlockOf(root));
    SCOPED_TRACE(block);
    Outcome decoded = Tool({"decode", block}, codec.EncryptData(root) + "\n");
    ASSERT_EQ(decoded.code, 0) << decoded.err;
    Outcome encoded = Tool({"encode", block}, decoded.out);
    ASSERT_EQ(encoded.code, 0) << encoded.err;
    EXPECT_EQ(codec.DecryptString(encoded.out.substr(0, encoded.out.size() - 1), DefaultRoot(BlockOf(root))), root);
  }
  // Readable JSON: field names, the method by name, short float texts.
  Outcome settings = Tool({"decode", "SavedData_Settings"}, codec.EncryptData(SettingsStore(true, true, GameManager::ControlMethods::Tilt)));
  EXPECT_EQ(Json::parse(settings.out), Json::parse(R"({"SoundEnabled":true,"MusicEnabled":true,"ControlMethod":"Tilt"})"));
  EXPECT_EQ(SaveJson::FloatToJson(0.1f).dump(), "0.1");
  EXPECT_EQ(SaveJson::FloatToJson(std::nanf("")).dump(), "\"NaN\"");
  // An empty stored text is the block's default.
  Outcome empty = Tool({"decode", "SavedData_Modes"}, "");
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(Json::parse(empty.out), Json::array());
}

TEST_F(SaveToolTest, WrongUsageExitsWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"decode"}, {"decode", "SavedData_Nothing"}, {"decode", "SavedData_Modes", "a", "b"}, {"frobnicate"},
      {"export", "--data-dir"}, {"export", "--verbose"}, {"export", "extra"}, {"decode", "SavedData_Modes", "--data-dir", "x"},
      {"encode", "SavedData_Modes", "--key", ""}};
  for (const auto& args : cases) {
    Outcome o = Tool(args);
    EXPECT_EQ(o.code, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(o.err.rfind("siren-rider-save: ", 0), 0u);
    EXPECT_NE(o.err.find("usage:"), std::string::npos);
  }
}

TEST_F(SaveToolTest, InvalidInputExitsWithOneAndOneLine) {
  const std::pair<std::string, std::string> encodeCases[] = {
      {"SavedData_Settings", "{not json"},
      {"SavedData_Settings", R"({"SoundEnabled":true,"MusicEnabled":true})"},
      {"SavedData_Settings", R"({"SoundEnabled":true,"MusicEnabled":true,"ControlMethod":"Mouse"})"},
      {"SavedData_Settings", R"({"SoundEnabled":1,"MusicEnabled":true,"ControlMethod":"Tilt"})"},
      {"SavedData_Settings", R"({"SoundEnabled":true,"MusicEnabled":true,"ControlMethod":"Tilt","Volume":3})"},
      {"SavedData_Modes", R"([{"LastViewedPage":2147483648,"Missions":[]}])"},
      {"SavedData_Modes", R"([{"LastViewedPage":1.5,"Missions":[]}])"},
      {"SavedData_Modes", R"({"LastViewedPage":1,"Missions":[]})"},
      {"SavedData_VehicleData", R"([{"MilesDriven":1e39}])"},
      {"SavedData_VehicleData", R"([{"MilesDriven":"far"}])"},
  };
  for (const auto& [block, json] : encodeCases) {
    Outcome o = Tool({"encode", block}, json);
    EXPECT_EQ(o.code, 1) << json;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  EXPECT_EQ(Tool({"decode", "SavedData_Analytics"}, "garbage%zz").code, 1);
  EXPECT_EQ(Tool({"decode", "SavedData_Analytics", (dir_ / "missing.txt").string()}).code, 1);
  EXPECT_EQ(Tool({"export", "--data-dir", (dir_ / "nowhere").string()}).code, 1);
}

TEST_F(SaveToolTest, ExportAndImportAreAllOrNothing) {
  SaveCodec codec;
  {
    auto store = engine::PreferenceStore::Open(dir_.string());
    ASSERT_TRUE(store->SetString("SavedData_VehicleData", codec.EncryptData(std::vector<VehicleStore>{VehicleStore(3.5f)})));
    ASSERT_TRUE(store->SetFloat("DriveDistance", 3.5f));
    ASSERT_TRUE(store->SetInt("CameraAngle", 1));
    ASSERT_TRUE(store->SetString("Unrelated", "kept"));
    ASSERT_TRUE(store->Flush());
  }
  const std::string dirArg = dir_.string();
  Outcome exported = Tool({"export", "--data-dir", dirArg});
  ASSERT_EQ(exported.code, 0) << exported.err;
  Json doc = Json::parse(exported.out);
  EXPECT_TRUE(doc["SavedData_Modes"].is_null());
  EXPECT_EQ(doc["SavedData_VehicleData"], Json::parse(R"([{"MilesDriven":3.5}])"));
  EXPECT_EQ(doc["DriveDistance"], 3.5);
  EXPECT_TRUE(doc["TopSpeedRecord"].is_null());
  EXPECT_EQ(doc["CameraAngle"], 1);

  // A document with one bad part changes nothing at all.
  Json bad = doc;
  bad["SavedData_Settings"] = Json::parse(R"({"SoundEnabled":false,"MusicEnabled":true,"ControlMethod":"Tilt"})");
  bad["CameraAngle"] = 7;
  bad["SavedData_Analytics"] = Json::parse(R"({"TotalPlays":1})");
  EXPECT_EQ(Tool({"import", "--data-dir", dirArg}, bad.dump()).code, 1);
  Json unknown = doc;
  unknown["Surprise"] = 1;
  EXPECT_EQ(Tool({"import", "--data-dir", dirArg}, unknown.dump()).code, 1);
  EXPECT_EQ(Json::parse(Tool({"export", "--data-dir", dirArg}).out), doc);

  // A good one lands: values set, nulls deleted, other keys untouched.
  Json good = doc;
  good["SavedData_Settings"] = bad["SavedData_Settings"];
  good["SavedData_VehicleData"] = Json::parse(R"([{"MilesDriven":1.25},{"MilesDriven":0.0}])");
  good["DriveDistance"] = 1.25;
  good["CameraAngle"] = nullptr;
  Outcome imported = Tool({"import", "--data-dir", dirArg}, good.dump());
  ASSERT_EQ(imported.code, 0) << imported.err;
  EXPECT_EQ(Json::parse(Tool({"export", "--data-dir", dirArg}).out), good);
  auto store = engine::PreferenceStore::Open(dirArg);
  EXPECT_FALSE(store->HasKey("CameraAngle"));
  EXPECT_EQ(store->GetString("Unrelated"), "kept");
  EXPECT_EQ(std::get<1>(codec.DecryptString(store->GetString("SavedData_Settings"), DefaultRoot(SaveDataManager::SaveDataTypes::SavedData_Settings))),
            SettingsStore(false, true, GameManager::ControlMethods::Tilt));
}

}  // namespace

namespace {

TEST(SaveToolKeyTest, AnotherScrambleKeyIsAnOption) {
  const std::string json = R"({"SoundEnabled":false,"MusicEnabled":false,"ControlMethod":"Joystick"})";
  Outcome encoded = Tool({"encode", "SavedData_Settings", "--key", "t\xc3\xa9st"}, json);
  ASSERT_EQ(encoded.code, 0) << encoded.err;
  EXPECT_EQ(Tool({"decode", "SavedData_Settings"}, encoded.out).code, 1) << "the default key cannot read it";
  Outcome decoded = Tool({"decode", "--key", "t\xc3\xa9st", "SavedData_Settings"}, encoded.out);
  ASSERT_EQ(decoded.code, 0) << decoded.err;
  EXPECT_EQ(Json::parse(decoded.out), Json::parse(json));
}

}  // namespace
