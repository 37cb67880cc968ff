// The command line: every option's good and bad values, and a headless run
// driven through App the way main() drives it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "app/App.h"
#include "app/AppOptionsParser.h"
#include "app/FrameRateDemo.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/PreferenceStore.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

using app::AppOptions;
using app::ParseAppOptions;

// An empty command line is valid, and options without a value stay unset instead of holding a
// default.
TEST(AppOptions, DefaultsWithNoArguments) {
  const auto p = ParseAppOptions({});
  ASSERT_TRUE(p.ok());
  const AppOptions& o = p.options;
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.scene, "Main");
  // Tests for presence, not content: a stored 0, as from --map=0, would count as set and fail
  // here.
  EXPECT_FALSE(o.frames || o.seconds || o.frameTime || o.seed || o.graphicsTier || o.renderScale || o.map ||
               o.tiltDegrees);
  EXPECT_FALSE(o.UsesVirtualClock());
  // The step has a fallback of 1/60 s even while the virtual clock is not in use.
  EXPECT_DOUBLE_EQ(o.VirtualFrameTime(), 1.0 / 60.0);
}

// One long command line mixes both spellings, a value as the next argument and a value after an
// equals sign, to show that they can be combined freely.
TEST(AppOptions, GoodValuesAreStored) {
  const auto p = ParseAppOptions({"--headless",
                                  "--frames",
                                  "120",
                                  "--seconds=2.5",
                                  "--frame-time",
                                  "0.01",
                                  "--data-dir",
                                  "/tmp/sr data",
                                  "--seed",
                                  "18446744073709551615",
                                  "--scene",
                                  "RenderTest",
                                  "--screenshot",
                                  "out.png",
                                  "--graphics-tier",
                                  "3",
                                  "--render-scale",
                                  "0.75",
                                  "--audio-capture",
                                  "mix.WAV",
                                  "--sound-check",
                                  "--map=1",
                                  "--validate-maps",
                                  "--tilt",
                                  "-12.5",
                                  "--mission",
                                  "1.4",
                                  "--input-script",
                                  "run.txt",
                                  "--state-json=s.json",
                                  "--autoplay"});
  // An assert, because the lines below dereference optional values that a failed parse may have
  // left unset.
  ASSERT_TRUE(p.ok()) << p.error;
  const AppOptions& o = p.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(*o.frames, 120);
  EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
  EXPECT_DOUBLE_EQ(*o.frameTime, 0.01);
  EXPECT_EQ(o.dataDir, "/tmp/sr data");
  // This is 2^64 - 1, the largest 64-bit seed. The table of bad values holds the number one
  // higher, so the two tests together pin the limit.
  EXPECT_EQ(*o.seed, 18446744073709551615ull);
  EXPECT_EQ(o.scene, "RenderTest");
  EXPECT_EQ(o.screenshot, "out.png");
  EXPECT_EQ(*o.graphicsTier, 3);
  EXPECT_FLOAT_EQ(*o.renderScale, 0.75f);
  // The word auto is stored as 0, which cannot be mistaken for a share because shares start at
  // 0.5.
  EXPECT_EQ(*ParseAppOptions({"--render-scale=auto"}).options.renderScale, 0.0f);
  // The extension is accepted in capitals too, and the name is kept as typed.
  EXPECT_EQ(o.audioCapture, "mix.WAV");
  EXPECT_TRUE(o.soundCheck);
  EXPECT_EQ(*o.map, 1);
  EXPECT_TRUE(o.validateMaps);
  // A value may begin with a dash: -12.5 is taken as the tilt, whereas --headless after --frames
  // must be reported as a missing value.
  EXPECT_FLOAT_EQ(*o.tiltDegrees, -12.5f);
  // The text is split at the dot into mode 1 and mission 4, not read as a decimal number.
  EXPECT_EQ(*o.mission, std::make_pair(1, 4));
  EXPECT_EQ(o.inputScript, "run.txt");
  EXPECT_EQ(o.stateJson, "s.json");
  EXPECT_TRUE(o.autoplay);
  // Parsed on a line of its own because --free-ride is refused together with --mission, which the
  // long line already uses.
  EXPECT_EQ(*ParseAppOptions({"--free-ride", "1"}).options.freeRide, 1);
  EXPECT_TRUE(o.UsesVirtualClock());
  EXPECT_TRUE(ParseAppOptions({"--help"}).options.help);
  EXPECT_TRUE(ParseAppOptions({"--frame-time", "0.02"}).options.UsesVirtualClock());  // windowed, virtual clock
}

// Runs each bad command line through the parser separately and checks that it fails with a message
// naming the problem.
TEST(AppOptions, BadCommandLinesGiveOneLineErrors) {
  struct Case {
    std::vector<std::string> args;
    // Part of the expected message, so a case can pin the option's name without fixing the full
    // wording.
    const char* errorContains;
  };
  // Many cases sit just past a limit or trip a lenient number parser: 12x has trailing text, 1e400
  // overflows a double, nan and inf read as numbers but are no duration, and 0x10 is not decimal.
  // The --oops case shows that valid options earlier on the line do not hide a later mistake.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"stray"}, "unexpected argument \"stray\""},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "--headless"}, "--frames needs a value"},
      {{"--frames", "0"}, "--frames needs a whole number"},
      {{"--frames", "-3"}, "--frames needs a whole number"},
      {{"--frames", "12x"}, "--frames needs a whole number"},
      {{"--frames", "+5"}, "--frames needs a whole number"},
      {{"--frames", "99999999999999999999"}, "--frames needs a whole number"},
      {{"--seconds", "0"}, "--seconds needs"},
      {{"--seconds", "nan"}, "--seconds needs"},
      {{"--seconds", "inf"}, "--seconds needs"},
      {{"--seconds", "1e400"}, "--seconds needs"},
      {{"--seconds="}, "--seconds needs"},
      {{"--frame-time", "0"}, "--frame-time needs"},
      {{"--frame-time", "2"}, "--frame-time needs"},
      {{"--seed", "-1"}, "--seed needs"},
      {{"--seed", "18446744073709551616"}, "--seed needs"},
      {{"--seed", "0x10"}, "--seed needs"},
      {{"--graphics-tier", "4"}, "--graphics-tier needs 0, 1, 2 or 3"},
      {{"--graphics-tier", "-1"}, "--graphics-tier needs"},
      {{"--render-scale", "0.4"}, "--render-scale needs auto or a share from 0.5 to 1, not \"0.4\""},
      {{"--render-scale", "1.5"}, "--render-scale needs"},
      {{"--render-scale", "half"}, "--render-scale needs"},
      {{"--map", "2"}, "--map needs 0 or 1"},
      {{"--map", "one"}, "--map needs 0 or 1"},
      {{"--audio-capture", "mix.mp3"}, "--audio-capture needs a .wav file"},
      {{"--audio-capture", ".wav"}, "--audio-capture needs a .wav file"},
      {{"--data-dir="}, "--data-dir needs a folder"},
      {{"--scene="}, "--scene needs a scene name"},
      {{"--screenshot="}, "--screenshot needs a file name"},
      {{"--tilt", "91"}, "--tilt needs degrees"},
      {{"--headless=yes"}, "--headless takes no value"},
      {{"--headless", "--frames", "5", "--oops"}, "unknown option --oops"},
      {{"--free-ride", "7"}, "--free-ride needs map 0 or 1, not \"7\""},
      {{"--free-ride", "-1"}, "--free-ride needs map 0 or 1"},
      {{"--mission", "1"}, "--mission needs MODE.MISSION"},
      {{"--mission", "1.x"}, "--mission needs MODE.MISSION"},
      {{"--mission", "-1.2"}, "--mission needs MODE.MISSION"},
      {{"--mission", "1.2.3"}, "--mission needs MODE.MISSION"},
      {{"--mission", ".4"}, "--mission needs MODE.MISSION"},
      {{"--free-ride", "0", "--mission", "0.0"}, "cannot be used together"},
      {{"--input-script="}, "--input-script needs a file name"},
      {{"--state-json="}, "--state-json needs a file name"},
      {{"--autoplay=1"}, "--autoplay takes no value"},
  };
  for (const Case& c : cases) {
    const auto p = ParseAppOptions(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    // Attaches the command line to failures in this pass of the loop; otherwise they would all
    // point at the same source line.
    SCOPED_TRACE(joined);
    // Stops the whole test at the first bad line that is accepted, while the expectations below
    // let the remaining cases run.
    ASSERT_FALSE(p.ok());
    EXPECT_NE(p.error.find(c.errorContains), std::string::npos) << p.error;
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
  }
}

TEST(AppOptions, UsageListsEveryOptionTheParserAccepts) {
  // Driven by the parser's own table, so an option added without a line in
  // --help fails here.
  const std::string usage = app::AppUsage();
  const std::vector<std::string> names = app::AppOptionNames();
  // A floor on the table's size, since an empty list would let the loop below pass without
  // checking anything.
  EXPECT_GE(names.size(), 15u);
  // The spaces on both sides make the whole name match, so a longer option that begins with the
  // same letters does not count.
  for (const std::string& option : names) EXPECT_NE(usage.find("  " + option + " "), std::string::npos) << option;
}

// One second at 0.02 s per frame is 50 frames, and the checks below follow from that number.
TEST(AppRun, HeadlessRunStopsAtItsBudgetAndSeedsTheRandomSource) {
  AppOptions o;
  o.headless = true;
  o.seconds = 1.0;
  o.frameTime = 0.02;
  o.seed = 42;
  o.scene = app::kFrameRateDemoSceneName;
  // A private generator with the same seed predicts the shared one's first number.
  engine::Random expected(42);
  const int firstExpected = expected.Range(0, 1000000);

  app::App game(o);
  ASSERT_TRUE(game.Start()) << game.Error();
  // Drawn before the first frame, because the match holds only if nothing has taken a number from
  // the shared source since it was seeded.
  EXPECT_EQ(engine::Random::Shared().Range(0, 1000000), firstExpected);
  auto* demo = game.world().FindObjectOfType<app::FrameRateDemo>();
  ASSERT_NE(demo, nullptr);
  while (game.Running()) game.Frame();
  EXPECT_EQ(game.FramesRun(), 50);
  // The scene's own count must agree with the app's, which shows that the frames reached the
  // components in the world.
  EXPECT_EQ(demo->FramesSeen(), 50);
  // The tolerance allows for rounding when 50 steps of 0.02 are summed.
  EXPECT_NEAR(game.world().time().time, 1.0, 1e-6);
  EXPECT_NEAR(demo->LastFps(), 50.0f, 0.5f);  // the virtual clock's rate
  EXPECT_EQ(game.Shutdown(), 0);
}

// Covers two ways for a run to end: a frame budget, and a quit requested from inside the scene
// when no budget is set.
TEST(AppRun, FramesBudgetAndEscapeQuit) {
  AppOptions o;
  o.headless = true;
  o.frames = 7;
  app::App game(o);
  ASSERT_TRUE(game.Start());
  while (game.Running()) game.Frame();
  EXPECT_EQ(game.FramesRun(), 7);
  game.Shutdown();

  AppOptions endless;
  endless.headless = true;
  endless.scene = app::kFrameRateDemoSceneName;  // the demo quits on Escape
  app::App quitter(endless);
  ASSERT_TRUE(quitter.Start());
  quitter.Frame();
  // The first frame has already run, so the second is the one that sees the key, which is why the
  // count below is 2.
  quitter.world().GetSystem<engine::InputSystem>()->TapKey(engine::KeyCode::Escape);
  // The cap of 10 keeps the test from hanging if Escape is ignored, as this run has no budget to
  // stop it.
  for (int i = 0; i < 10 && quitter.Running(); ++i) quitter.Frame();
  EXPECT_FALSE(quitter.Running());
  EXPECT_EQ(quitter.FramesRun(), 2);
  quitter.Shutdown();
}

// The options are filled in directly here, so it is Start that has to reject the name, leaving an
// exit code and a message for the caller.
TEST(AppRun, AnUnknownSceneIsABadValue) {
  AppOptions o;
  o.headless = true;
  o.scene = "NoSuchScene";
  app::App game(o);
  EXPECT_FALSE(game.Start());
  EXPECT_EQ(game.ExitCode(), 2);
  EXPECT_EQ(game.Error(), "no scene named \"NoSuchScene\"");
}

TEST(AppDemo, TitleShowsTheRoundedRate) {
  // 59.6 must round up to 60, where plain truncation would show 59.
  EXPECT_EQ(app::FrameRateDemo::TitleFor(59.6f), "Siren Rider - 60 fps");
  EXPECT_EQ(app::FrameRateDemo::TitleFor(144.0f), "Siren Rider - 144 fps");
}

TEST(AppRun, SavesGoToTheDataDirAndSurviveTheRun) {
  namespace fs = std::filesystem;
  testing_support::TempFolder temp("app-data");
  // The test does not create this subfolder, so the app has to make it before it can save there.
  const fs::path dir = temp.path() / "data";
  AppOptions o;
  o.headless = true;
  o.frames = 2;
  o.dataDir = dir.string();
  {
    // The block destroys the first app before the second one opens the same folder, so the value
    // read back has to come from disk and not from a shared object.
    app::App game(o);
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.preferences().SetInt("DriveDistance", 12));
    // The store found through the world is the app's own object, so scene code and the app read
    // and write the same preferences.
    EXPECT_EQ(game.world().GetSystem<engine::PreferenceStore>(), &game.preferences());
    while (game.Running()) game.Frame();
    EXPECT_EQ(game.Shutdown(), 0);
  }
  EXPECT_TRUE(fs::exists(dir / "prefs.sqlite3"));
  {
    app::App again(o);
    ASSERT_TRUE(again.Start());
    EXPECT_EQ(again.preferences().GetInt("DriveDistance"), 12);
    again.Shutdown();
  }
}

TEST(AppRun, AnUnusableDataDirIsLoggedAndTheRunGoesOnInMemory) {
  // Created before the app, so that errors logged while it is built and started are counted.
  testing_support::LogCapture log;
  AppOptions o;
  o.headless = true;
  o.frames = 1;
  // On Linux, /proc is served by the kernel and refuses new folders even to root, so this path
  // fails whichever user runs the tests.
  o.dataDir = "/proc/no-such-place/siren-rider";
  app::App game(o);
  ASSERT_TRUE(game.Start());
  // Exactly one error: the failure must be reported, but not repeated by later steps of the start.
  EXPECT_EQ(log.Errors(), 1u) << log.Dump();
  // Preferences still take a write and give it back within the run, although nothing can be saved
  // in that folder.
  ASSERT_TRUE(game.preferences().SetInt("k", 1));
  EXPECT_EQ(game.preferences().GetInt("k"), 1);
  game.Frame();
  EXPECT_EQ(game.Shutdown(), 0);
}

// No budget is set, so the signal is what ends this run.
TEST(AppRun, InterruptEndsTheRunCleanly) {
  AppOptions o;
  o.headless = true;
  app::App game(o);
  // The app must be handling SIGINT by the time it is raised, because the default action would end
  // the whole test process.
  ASSERT_TRUE(game.Start());
  game.Frame();
  std::raise(SIGINT);  // as Ctrl+C: the loop ends and shutdown runs as usual
  // raise returns after the handler has run, so the stop is visible at once, without another
  // frame.
  EXPECT_FALSE(game.Running());
  EXPECT_EQ(game.Shutdown(), 0);
}

