// siren-rider-save: decode/encode through JSON with exact floats, export and
// an all-or-nothing import, and its exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>

#include "RawDatabase.h"
#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "persistence/SaveCodec.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "tools/save/SaveJson.h"
#include "tools/save/SaveTool.h"
#include "support/Unprivileged.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// Runs the save tool inside the test process: each test hands an argument list and input text to
// Tool, which calls SaveTool::Run on string streams and returns the exit code and both outputs as
// an Outcome. The output of one call is often the input of the next, so decode and encode, or
// export and import, are checked as round trips. Tests that need a store fill it under the
// fixture's folder, through PreferenceStore or raw SQL, in an inner scope that closes it before
// the tool opens the same files.
struct Outcome {
  int code;
  std::string out, err;
};

// The arguments start at the command word, with no program name before it. Each call gets new
// streams, so only files on disk link one call to the next; without an input the tool reads an end
// of file at once.
Outcome Tool(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int code = SaveTool::Run(args, in, out, err);
  return {code, out.str(), err.str()};
}

class SaveToolTest : public ::testing::Test {
 protected:
  testing_support::LogCapture log_;
  // Must stay declared above dir_, whose initializer calls temp_.path(): members are built in
  // declaration order.
  testing_support::TempFolder temp_{"savetool"};
  fs::path dir_ = temp_.path() / "data";  // made by the tool when it needs it
};

// The codec makes the text, the tool turns it into JSON and back, and the codec reads the result,
// so an error the tool made the same way in both directions still has to get past the codec.
TEST_F(SaveToolTest, EveryBlockGoesThroughJsonAndBackExactly) {
  AnalyticsStore analytics;
  // The float one step above 0.1f. Its shortest exact text is 0.10000001, so a writer that rounded
  // to fewer digits would read back 0.1f and fail the comparison.
  analytics.TotalPlayTime = std::nextafter(0.1f, 1.0f);
  // The smallest positive float, about 1.4e-45, which a flush to zero on either path would lose.
  analytics.TotalIngamePlayTime = std::numeric_limits<float>::denorm_min();
  analytics.TotalRetries = std::numeric_limits<int32_t>::min();
  analytics.HasSelectedControls = true;
  std::vector<ModeStore> modes(2);
  modes[1].LastViewedPage = 4;
  modes[1].Missions = {MissionStore(true, 1, 2, 3, 3), MissionStore(false, 0, 0, 1, 0)};
  // One root for each of the four blocks; BlockOf finds the block from the type held. 16777217 is
  // 2^24 + 1, which a float cannot hold, so that literal is already 16777216 here. JSON has no
  // number for infinity, so that value has to travel in another form.
  const SaveRoot roots[] = {
      modes, SettingsStore(true, false, GameManager::ControlMethods::Tilt), analytics,
      std::vector<VehicleStore>{VehicleStore(std::numeric_limits<float>::max()), VehicleStore(-0.0f),
                                VehicleStore(16777217.0f), VehicleStore(1.0f / 3.0f),
                                VehicleStore(std::numeric_limits<float>::infinity())}};
  SaveCodec codec;
  for (const SaveRoot& root : roots) {
    const std::string block = BlockKey(BlockOf(root));
    SCOPED_TRACE(block);
    // The added newline stands for the line end a text file or a pipe usually carries; decode has
    // to accept it.
    Outcome decoded = Tool({"decode", block}, codec.EncryptData(root) + "\n");
    ASSERT_EQ(decoded.code, 0) << decoded.err;
    Outcome encoded = Tool({"encode", block}, decoded.out);
    ASSERT_EQ(encoded.code, 0) << encoded.err;
    // The tool ends its output with a newline, so the last character is cut off before the codec
    // sees the text.
    EXPECT_EQ(codec.DecryptString(encoded.out.substr(0, encoded.out.size() - 1), DefaultRoot(BlockOf(root))), root);
  }
  // Readable JSON: field names, the method by name, short float texts.
  Outcome settings = Tool({"decode", "SavedData_Settings"}, codec.EncryptData(SettingsStore(true, true, GameManager::ControlMethods::Tilt)));
  // Parsing both sides ignores spacing, but ordered_json compares objects in sequence, so the
  // order of the fields is checked too.
  EXPECT_EQ(Json::parse(settings.out), Json::parse(R"({"SoundEnabled":true,"MusicEnabled":true,"ControlMethod":"Tilt"})"));
  // Widened to double, 0.1f would print as 0.10000000149011612; the short text still gives the
  // same float back.
  EXPECT_EQ(SaveJson::FloatToJson(0.1f).dump(), "0.1");
  EXPECT_EQ(SaveJson::FloatToJson(std::nanf("")).dump(), "\"NaN\"");
  // An empty stored text is the block's default.
  Outcome empty = Tool({"decode", "SavedData_Modes"}, "");
  EXPECT_EQ(empty.code, 0);
  // No catalogue is at hand to grow the list, so the default of this block is an empty array.
  EXPECT_EQ(Json::parse(empty.out), Json::array());
}

TEST_F(SaveToolTest, WrongUsageExitsWithTwo) {
  // Whatever is wrong with the arguments themselves is usage, and that includes an unknown block
  // name, an option the command does not take and an empty key. Bad content behind well-formed
  // arguments exits with 1 instead.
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
  // Encode is strict about shape: a missing field, an extra one, a 1 for a boolean or an object in
  // place of the list is refused. 2147483648 is one more than an int32 holds, and 1e39 is a valid
  // double but above the largest float, about 3.4e38.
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
  // Nothing in this test creates dir_, so this file and the folder below are both missing.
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
  // Indexing a missing key would add it to doc as null. The later comparison of a fresh export
  // with doc therefore shows that absent values are really written out as nulls.
  EXPECT_TRUE(doc["SavedData_Modes"].is_null());
  EXPECT_EQ(doc["SavedData_VehicleData"], Json::parse(R"([{"MilesDriven":3.5}])"));
  EXPECT_EQ(doc["DriveDistance"], 3.5);
  EXPECT_TRUE(doc["TopSpeedRecord"].is_null());
  EXPECT_EQ(doc["CameraAngle"], 1);

  // A document with one bad part changes nothing at all.
  Json bad = doc;
  // The settings and the angle are valid changes; only the one-field Analytics object is refused.
  // Had the import written part by part, the new settings or the 7 would show in the export below.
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
  // Null asks for the key to be deleted, while a key left out of the document, such as Unrelated,
  // is left alone.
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


// Every bad path is one line and exit 1; reads stop at the block limit before
// they start, so /dev/zero ends at once.
TEST_F(SaveToolTest, BadPathsAreOneLineAndExitOne) {
  fs::create_directories(dir_ / "folder");
  // Each link points at the other, so resolving either never reaches a file. The first can be made
  // before its target exists.
  fs::create_symlink(dir_ / "loop-a", dir_ / "loop-b");
  fs::create_symlink(dir_ / "loop-b", dir_ / "loop-a");
  // 5000 characters exceed both the usual 255-byte limit for one name and Linux's 4096-byte limit
  // for a path.
  const std::string tooLong = "/" + std::string(5000, 'x');
  const std::vector<std::vector<std::string>> cases = {
      {"decode", "SavedData_Modes", (dir_ / "folder").string()},
      {"encode", "SavedData_Modes", (dir_ / "folder").string()},
      {"import", "--data-dir", (dir_ / "data").string(), (dir_ / "folder").string()},
      {"decode", "SavedData_Modes", "/dev/zero"},
      {"decode", "SavedData_Modes", (dir_ / "loop-a").string()},
      {"export", "--data-dir", (dir_ / "loop-a").string()},
      {"export", "--data-dir", tooLong},
      {"import", "--data-dir", tooLong, "/dev/null"},
      {"export", "--data-dir", (dir_ / "loop-a" / "deeper").string()},
  };
  for (const auto& args : cases) {
    Outcome o = Tool(args, "{}");
    EXPECT_EQ(o.code, 1) << ::testing::PrintToString(args) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    EXPECT_EQ(o.err.rfind("siren-rider-save: ", 0), 0u) << o.err;
  }
  // Standard input is bounded too.
  Outcome huge = Tool({"decode", "SavedData_Modes"}, std::string(SaveCodec::kMaxStoredTextBytes + 1, 'A'));
  EXPECT_EQ(huge.code, 1);
  // Text that does not decode exits with 1 as well, so the message has to show that the size was
  // the reason. The input is just one byte over.
  EXPECT_NE(huge.err.find("limit"), std::string::npos) << huge.err;
}

// A store the tool cannot enter or read: run as an unprivileged user (root
// ignores file modes), skipped when that is not possible.
TEST_F(SaveToolTest, AFolderItCannotEnterIsOneLine) {
  fs::create_directories(dir_ / "locked");
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  // The first callable tells whether the folder is really closed to the unprivileged user; the
  // second does the work and can report only through the text it returns.
  const testsupport::UnprivilegedRun run = testsupport::RunUnprivileged(
      [&] { return access((dir_ / "locked").c_str(), X_OK) != 0; },
      [&] {
        Outcome o = Tool({"export", "--data-dir", (dir_ / "locked").string()});
        return std::to_string(o.code) + " " + o.err;
      });
  if (run.skipped) GTEST_SKIP() << "cannot drop privileges here";
  ASSERT_TRUE(run.finished);
  const std::string& line = run.output;
  // The text is the exit code, a space and the error output, so the leading 1 is the code.
  EXPECT_EQ(line.rfind("1 siren-rider-save: cannot use ", 0), 0u) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

// A damaged store is reported and left as it is; nothing is moved aside by a read.
TEST_F(SaveToolTest, ExportOfADamagedStoreSaysSoAndChangesNothing) {
  fs::create_directories(dir_);
  // An SQLite file starts with a fixed header, which this text lacks.
  const std::string garbage = std::string(4096, 'x') + "not a database";
  { std::ofstream(dir_ / "prefs.sqlite3", std::ios::binary) << garbage; }
  Outcome o = Tool({"export", "--data-dir", dir_.string()});
  EXPECT_EQ(o.code, 1);
  EXPECT_TRUE(o.out.empty()) << o.out;
  EXPECT_NE(o.err.find("damaged"), std::string::npos) << o.err;
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
  std::ifstream in(dir_ / "prefs.sqlite3", std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == garbage);
}

// Rows the tool cannot carry are named on stderr; set-aside texts travel
// with the document and come back with an import.
TEST_F(SaveToolTest, ExportNamesWhatItCannotCarryAndKeepsSetAsideTexts) {
  {
    auto store = engine::PreferenceStore::Open(dir_.string());
    ASSERT_TRUE(store->SetInt("CameraAngle", 2));
    ASSERT_TRUE(store->SetAside("SavedData_Modes", "bro%ken", 1700000000));
    ASSERT_TRUE(store->SetString("Unrelated", "x"));
  }
  {
    // Plain SQL puts in values the export has no form for: a blob, and 5000000000, which is above
    // the int32 maximum of 2147483647.
    ASSERT_TRUE(testing_support::RawExec((dir_ / "prefs.sqlite3").string(),
                                         "INSERT INTO prefs VALUES ('Blob', x'00ff'), ('Wide', 5000000000)"));
  }
  Outcome o = Tool({"export", "--data-dir", dir_.string()});
  ASSERT_EQ(o.code, 0) << o.err;
  const Json doc = Json::parse(o.out);
  // A set-aside key is the block name, ".damaged." and the time passed to SetAside.
  EXPECT_EQ(doc["SetAside"], Json::parse(R"({"SavedData_Modes.damaged.1700000000":"bro%ken"})"));
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  for (const char* named : {"\"Blob\" (a blob)", "\"Wide\" (an integer beyond 32 bits)", "\"Unrelated\""}) {
    EXPECT_NE(o.err.find(named), std::string::npos) << o.err;
  }
  const fs::path other = dir_ / "other";
  ASSERT_EQ(Tool({"import", "--data-dir", other.string()}, o.out).code, 0);
  EXPECT_EQ(Json::parse(Tool({"export", "--data-dir", other.string()}).out), doc);
}

TEST_F(SaveToolTest, ImportRefusesValuesOutsideTheGamesRanges) {
  const std::string mission = R"({"IsCompleted":false,"TotalPasses":0,"TotalFails":0,"TotalAttempts":1,"StarRating":%s})";
  // Cuts the two-character marker out by position, with no printf involved, and puts the same
  // mission in twice; the error is expected to name the first, Missions[0].
  auto withStars = [&](const char* stars) {
    std::string m = mission;
    m.replace(m.find("%s"), 2, stars);
    return R"({"SavedData_Modes":[{"LastViewedPage":0,"Missions":[)" + m + "," + m.substr(0, m.size()) + "]}]}";
  };
  // Decoding an empty text gives a complete default object, so the vehicle ID is the only field
  // that can be refused. The document holding it lists one vehicle, and 999 points past it.
  Json analytics = Json::parse(Tool({"decode", "SavedData_Analytics"}, "").out);
  analytics["LastSelectedVehicleID"] = 999;
  const std::pair<std::string, std::string> cases[] = {
      {withStars("-7"), "SavedData_Modes[0].Missions[0].StarRating"},
      {withStars("4"), "SavedData_Modes[0].Missions[0].StarRating"},
      {Json{{"SavedData_Analytics", analytics}, {"SavedData_VehicleData", Json::parse(R"([{"MilesDriven":1}])")}}.dump(),
       "SavedData_Analytics.LastSelectedVehicleID"},
      {R"({"SavedData_VehicleData":[{"MilesDriven":-1}]})", "SavedData_VehicleData[0].MilesDriven"},
      {R"({"SavedData_VehicleData":[{"MilesDriven":"NaN"}]})", "SavedData_VehicleData[0].MilesDriven"},
      {R"({"CameraAngle":-1})", "CameraAngle"},
      {R"({"DriveDistance":"Infinity"})", "DriveDistance"},
  };
  for (const auto& [doc, path] : cases) {
    Outcome o = Tool({"import", "--data-dir", dir_.string()}, doc);
    EXPECT_EQ(o.code, 1) << doc;
    EXPECT_NE(o.err.find(path), std::string::npos) << o.err;
  }
  // With 4 refused above and 3 accepted here, 3 is the highest rating.
  EXPECT_EQ(Tool({"import", "--data-dir", dir_.string()}, withStars("3")).code, 0);
}

TEST_F(SaveToolTest, ErrorLinesEscapeControlCharacters) {
  Outcome o = Tool({"import", "--data-dir", dir_.string()}, R"({"two\nlines\u0007":1})");
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find("two\\nlines\\x07"), std::string::npos) << o.err;
  // The five characters are a, tab, b, 0x7f and carriage return: those with a short escape use it,
  // and 0x7f is written in hex.
  EXPECT_EQ(engine::Log::EscapeControls(std::string("a\tb\x7f\r", 5)), "a\\tb\\x7f\\r");
}

}  // namespace

namespace {

TEST(SaveToolKeyTest, AnotherScrambleKeyIsAnOption) {
  const std::string json = R"({"SoundEnabled":false,"MusicEnabled":false,"ControlMethod":"Joystick"})";
  // The key holds a two-byte UTF-8 character, so keys outside ASCII are covered. It follows the
  // block name here and comes before it in the decode below, as both orders must work.
  Outcome encoded = Tool({"encode", "SavedData_Settings", "--key", "t\xc3\xa9st"}, json);
  ASSERT_EQ(encoded.code, 0) << encoded.err;
  EXPECT_EQ(Tool({"decode", "SavedData_Settings"}, encoded.out).code, 1) << "the default key cannot read it";
  Outcome decoded = Tool({"decode", "--key", "t\xc3\xa9st", "SavedData_Settings"}, encoded.out);
  ASSERT_EQ(decoded.code, 0) << decoded.err;
  EXPECT_EQ(Json::parse(decoded.out), Json::parse(json));
}

}  // namespace
