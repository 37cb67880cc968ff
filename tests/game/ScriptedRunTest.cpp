// The built program end to end: headless scripted runs of free ride and
// missions through --input-script, read back through --state-json, the
// --audio-capture mix, and the saved progress across restarts with
// --data-dir (and what the save tool exports of it).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioMeasure.h"
#include "engine/audio/WavFile.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

using Json = nlohmann::json;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct ProgramRun {
  int exitCode = -1;
  std::string out, err;
};

// Runs `program` with `args`, its output and errors kept in files of `folder`.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args, const testing_support::TempFolder& folder,
               const std::string& tag) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string outPath = folder / (tag + ".out"), errPath = folder / (tag + ".err");
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ProgramRun r;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&files);
  r.out = ReadAll(outPath);
  r.err = ReadAll(errPath);
  return r;
}

class ScriptedRun : public ::testing::Test {
 protected:
  testing_support::TempFolder folder_{"scripted-run"};
  std::string data_ = folder_ / "data";

  // A script file in the test's folder.
  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = folder_ / name;
    std::ofstream(path) << text;
    return path;
  }

  // Runs the game headless on the test's data folder and returns its state
  // report (null when the run failed; the failure is recorded).
  Json Game(const std::string& tag, std::vector<std::string> args) {
    const std::string report = folder_ / (tag + ".json");
    args.insert(args.begin(), "--headless");
    for (const std::string& a : {std::string("--data-dir"), data_, std::string("--state-json"), report}) args.push_back(a);
    const ProgramRun r = RunProgram(SR_GAME_PROGRAM, args, folder_, tag);
    EXPECT_EQ(r.exitCode, 0) << tag << ":\n" << r.err;
    const Json j = Json::parse(ReadAll(report), nullptr, false);
    EXPECT_TRUE(j.is_object()) << tag << ": no state report";
    return j.is_object() ? j : Json();
  }

  Json Export() {
    const ProgramRun r = RunProgram(SR_SAVE_TOOL, {"export", "--data-dir", data_}, folder_, "export");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Json::parse(r.out, nullptr, false);
  }
};

// Every field of the report has its type; numbers where a map is active.
void ExpectCompleteTraffic(const Json& traffic) {
  ASSERT_TRUE(traffic.is_object()) << traffic;
  for (const char* field : {"cars", "moving", "stopped", "stuck"})
    EXPECT_TRUE(traffic[field].is_number_integer()) << field << " in " << traffic;
  EXPECT_TRUE(traffic["longest_stop_s"].is_number()) << traffic;
  EXPECT_EQ(traffic["moving"].get<int>() + traffic["stopped"].get<int>(), traffic["cars"].get<int>()) << traffic;
}

TEST_F(ScriptedRun, HoldingTheThrottleOnMapOneRidesAwayAndTheReportSaysSo) {
  const std::string script = Script("throttle.txt", "# the bike is on its spawn well before 3 s\n3 hold W 10\n13 quit\n");
  const Json s = Game("ride", {"--free-ride", "1", "--input-script", script, "--seconds", "30"});
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["screen"], "Ingame");
  EXPECT_EQ(s["map"], 1);
  EXPECT_EQ(s["freeplay"], true);
  EXPECT_TRUE(s["mission"].is_null());
  EXPECT_EQ(s["log_errors"], 0);
  const Json& v = s["vehicle"];
  ASSERT_TRUE(v.is_object()) << s;
  EXPECT_GT(v["speed_mph"].get<double>(), 40.0) << v;
  EXPECT_EQ(v["crashed"], false);
  EXPECT_EQ(v["siren"], "None");
  ASSERT_EQ(v["position"].size(), 3u);
  EXPECT_GT(s["distance_miles"]["total"].get<double>(), 0.0);
  EXPECT_GE(s["distance_miles"]["total"].get<double>(), s["distance_miles"]["session"].get<double>());
  EXPECT_GE(s["top_speed_mph"].get<double>(), v["speed_mph"].get<double>() - 1.0);
  EXPECT_EQ(s["camera"]["mode"], "Ingame");
  EXPECT_TRUE(s["camera"]["angle"].is_number_integer());
  ExpectCompleteTraffic(s["traffic"]);
  EXPECT_EQ(s["traffic"]["cars"], 300) << "map 1 holds 300 cars once the fill has landed";
}

// A mission runs: not ended, its clock counting from the entry, its pickups
// or its AI vehicle out. A tail sets off at once, so its driver has driven
// a stretch by the end of a short run (short: with the rider standing still
// the tail is lost a few seconds later and the mission fails).
TEST_F(ScriptedRun, AMissionRunsWithItsPickupsOrItsDriverInTheReport) {
  struct Case {
    const char* mission;
    const char* type;
    bool ai;
    const char* seconds;
    double minElapsed;
  };
  const Case cases[] = {
      {"1.0", "DriveToDestination", false, "14", 6.0},
      {"1.5", "FollowFar", true, "8", 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mission);
    const std::vector<std::string> args = {"--mission", c.mission, "--seconds", c.seconds};
    const Json s = Game(std::string("mission-") + c.mission, args);
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s["screen"], "Ingame");
    EXPECT_EQ(s["freeplay"], false);
    const Json& m = s["mission"];
    ASSERT_TRUE(m.is_object()) << s;
    EXPECT_EQ(m["mode"], 1);
    EXPECT_EQ(m["type"], c.type);
    EXPECT_EQ(m["state"], "None");
    EXPECT_EQ(m["stars"], 0);
    const double elapsed = m["elapsed"].get<double>();
    EXPECT_GT(elapsed, c.minElapsed) << "the mission clock runs from the entry";
    EXPECT_LT(elapsed, s["game_time"].get<double>());
    ExpectCompleteTraffic(s["traffic"]);
    if (c.ai) {
      const Json& ai = m["ai"];
      ASSERT_TRUE(ai.is_object()) << m;
      EXPECT_EQ(ai["position"].size(), 3u);
      for (const char* field : {"speed_mph", "damage", "distance_driven"}) EXPECT_TRUE(ai[field].is_number()) << field;
      EXPECT_GT(ai["distance_driven"].get<double>(), 20.0) << "the driver finds its route and drives it";
      EXPECT_GT(ai["speed_mph"].get<double>(), 5.0);
      EXPECT_EQ(ai["reached_destination"], false);
    } else {
      EXPECT_TRUE(m["ai"].is_null());
      EXPECT_GT(m["pickups"]["spawned"].get<int>(), 0) << m;
    }
  }
}

// A captured free ride: the engine before the siren is switched on, then
// the wail over it. The wail's sweep (600-1,400 Hz) arrives with the
// button; the engine's low band (30-250 Hz) stays in the mix under it.
TEST_F(ScriptedRun, TheCapturedRideHoldsTheEngineAndThenTheSirenOverIt) {
  const std::string wav = folder_ / "ride.wav";
  const std::string script = Script("siren.txt",
                                    "3 hold W 8\n"
                                    "# the HUD's siren button cycles the tones: stinger, then wail\n"
                                    "6.5 button ToggleSirenStinger\n"
                                    "7 button ToggleSirenWail\n"
                                    "11 quit\n");
  const Json s = Game("siren", {"--free-ride", "0", "--input-script", script, "--seconds", "30", "--audio-capture", wav});
  ASSERT_TRUE(s.is_object());
  EXPECT_EQ(s["vehicle"]["siren"], "Wail");
  const auto capture = engine::ReadWav(wav);
  ASSERT_TRUE(capture);
  const int rate = capture->sampleRate;
  auto window = [&](double from, double to) {
    return audio_test::Channel(capture->samples, size_t(from * rate), size_t(to * rate), 0);
  };
  const std::vector<float> engineOnly = window(4.0, 6.0), withSiren = window(8.0, 10.0);
  const double sirenBefore = audio_test::BandEnergy(engineOnly, 600, 1400, rate);
  const double sirenAfter = audio_test::BandEnergy(withSiren, 600, 1400, rate);
  const double engineBefore = audio_test::BandEnergy(engineOnly, 30, 250, rate, 5);
  const double engineAfter = audio_test::BandEnergy(withSiren, 30, 250, rate, 5);
  RecordProperty("siren_band_before", std::to_string(sirenBefore));
  RecordProperty("siren_band_after", std::to_string(sirenAfter));
  RecordProperty("engine_band_before", std::to_string(engineBefore));
  RecordProperty("engine_band_after", std::to_string(engineAfter));
  EXPECT_GT(sirenAfter, 4 * sirenBefore) << "the siren comes in with its button";
  // Riding, the engine's band measures about 2e-4; heard from the far side
  // of a city (the ears left at the origin) it measured 1e-7.
  EXPECT_GT(engineBefore, 1e-5) << "the engine is heard while riding";
  EXPECT_GT(engineAfter, 0.25 * engineBefore) << "the siren does not drown the engine";
}

// Ride through the menus as a player would (bike, level, control method),
// change the camera, quit; the next start shows the same totals, and the
// save tool's export holds the progress.
TEST_F(ScriptedRun, ProgressSurvivesARestartAndTheSaveToolExportsIt) {
  const std::string first = Script("first.txt",
                                   "3 button SelectBike\n"
                                   "4 button StartGameMap1\n"
                                   "6 button SelectTiltControls\n"
                                   "7 hold W 5\n"
                                   "9 button NextCameraAngle\n"
                                   "12.5 quit\n");
  const Json a = Game("first", {"--input-script", first, "--seconds", "30"});
  ASSERT_TRUE(a.is_object());
  ASSERT_EQ(a["screen"], "Ingame") << a;
  const double miles = a["distance_miles"]["total"].get<double>(), top = a["top_speed_mph"].get<double>();
  const int angle = a["camera"]["angle"].get<int>();
  ASSERT_GT(miles, 0.01);
  ASSERT_GT(top, 20.0);
  ASSERT_NE(angle, 0) << "the camera button changed the angle";

  // The second start enters a mission straight away and rides no further.
  const Json b = Game("second", {"--mission", "1.0", "--seconds", "4"});
  ASSERT_TRUE(b.is_object());
  const double total = b["distance_miles"]["total"].get<double>(), session = b["distance_miles"]["session"].get<double>();
  EXPECT_NEAR(total - session, miles, 1e-4) << "the saved total is where the first run left it";
  EXPECT_NEAR(b["top_speed_mph"].get<double>(), top, 1e-3);
  EXPECT_EQ(b["camera"]["angle"], angle);

  const Json saved = Export();
  ASSERT_TRUE(saved.is_object());
  EXPECT_NEAR(saved["DriveDistance"].get<double>(), total, 1e-3);
  EXPECT_NEAR(saved["TopSpeedRecord"].get<double>(), top, 1e-3);
  EXPECT_EQ(saved["CameraAngle"], angle);
  const int bike = a["vehicle"]["id"].get<int>();
  EXPECT_NEAR(saved["SavedData_VehicleData"][bike]["MilesDriven"].get<double>(), total, 1e-3) << "the miles are the bike's";
  EXPECT_EQ(saved["SavedData_Settings"]["ControlMethod"], "Tilt");
  EXPECT_EQ(saved["SavedData_Modes"][1]["Missions"][0]["TotalAttempts"], 1) << saved["SavedData_Modes"];
  EXPECT_EQ(saved["SavedData_Analytics"]["TotalLaunches"], 2) << "one a start";
  EXPECT_EQ(saved["SavedData_Analytics"]["TotalPlays"], 2) << "one a level entered";
}

// A first launch played with scripted keys alone, as a keyboard player
// would: the next bike along, the patrol missions, the fifth mission of the
// first page, joystick steering; the autopilot rides it (menu keys never
// take the bike from it) and the results screen's first button, "next",
// starts the mission after it. Return is pressed once a second from the
// control selection on: it confirms whatever menu is up and does nothing in
// play, so the test does not hang on when the mission ends. A second start
// on the same data folder has the bike, and opening the mission selection
// (which writes the missions' block from what it loaded) keeps the pass.
TEST_F(ScriptedRun, AFirstLaunchPlayedWithTheKeyboardAloneKeepsItsProgressForTheNextStart) {
  std::string keys =
      "# the bike selection: the next bike along, and ride it\n"
      "3 key RightArrow tap\n"
      "4 key Return tap\n"
      "# the level selection: down to the patrol missions\n"
      "6 key DownArrow tap\n6.5 key DownArrow tap\n7 key DownArrow tap\n7.5 key Return tap\n"
      "# the mission selection: the fifth mission of its first page, a ram job\n"
      "9.5 key DownArrow tap\n10 key DownArrow tap\n10.5 key DownArrow tap\n11 key DownArrow tap\n"
      "12 key Return tap\n"
      "# joystick on the control selection, then the results' next\n";
  // Measured: the HUD at 14 s and the results about 45 s later, "next" once
  // the results' cover is gone. How long a ram job takes follows the traffic
  // and the autopilot, so Return goes on for twice that; the tail job next
  // lasts longer than the time left, so no later results are confirmed.
  for (int t = 14; t <= 100; ++t) keys += std::to_string(t) + " key Return tap\n";
  keys += "110 quit\n";
  const Json a = Game("first-launch", {"--input-script", Script("first-launch.txt", keys), "--autoplay", "--seconds", "130"});
  ASSERT_TRUE(a.is_object());
  EXPECT_EQ(a["screen"], "Ingame") << a;
  EXPECT_EQ(a["log_errors"], 0);
  ASSERT_TRUE(a["mission"].is_object()) << a;
  EXPECT_EQ(a["mission"]["mode"], 1);
  EXPECT_EQ(a["mission"]["id"], 5) << "next started the mission after the one completed";
  EXPECT_EQ(a["vehicle"]["id"], 1) << "the bike chosen on the first screen";

  const std::string again = Script("second-start.txt",
                                   "3 key Return tap\n"
                                   "5 key DownArrow tap\n5.5 key DownArrow tap\n6 key DownArrow tap\n"
                                   "6.5 key Return tap\n"
                                   "9 quit\n");
  const Json b = Game("second-start", {"--input-script", again, "--seconds", "20"});
  ASSERT_TRUE(b.is_object());
  EXPECT_EQ(b["screen"], "MissionSelect") << b;
  EXPECT_EQ(b["vehicle"]["id"], 1) << "the saved bike is the one ridden";

  const Json saved = Export();
  ASSERT_TRUE(saved.is_object());
  const Json& missions = saved["SavedData_Modes"][1]["Missions"];
  EXPECT_EQ(missions[4]["TotalAttempts"], 1) << missions;
  EXPECT_EQ(missions[4]["TotalPasses"], 1);
  EXPECT_GE(missions[4]["StarRating"].get<int>(), 1);
  EXPECT_EQ(missions[5]["TotalAttempts"], 1) << "the mission next started";
  const Json& stats = saved["SavedData_Analytics"];
  EXPECT_EQ(stats["LastSelectedVehicleID"], 1);
  EXPECT_EQ(stats["HasSelectedControls"], true);
  EXPECT_EQ(stats["TotalLaunches"], 2);
  EXPECT_EQ(stats["TotalPlays"], 2);
}

}  // namespace
