// The real main scene, built headless by the program itself: every manager
// takes its instance in the creation step, the game runs two seconds of
// frames without logging an error, and the instances are let go when the
// world is torn down.
#include <gtest/gtest.h>

#include "app/App.h"
#include "audio/SoundManager.h"
#include "controls/AccelerometerManager.h"
#include "controls/CameraManager.h"
#include "controls/InputManager.h"
#include "engine/core/Log.h"
#include "game/GameManager.h"
#include "game/IngameLabelManager.h"
#include "game/IngameMessageManager.h"
#include "game/MessagePopupManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "persistence/SaveDataManager.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/BikeSelectionHandler.h"
#include "vehicles/Skidmarks.h"
#include "vehicles/UnfreezeManager.h"
#include "vehicles/VehicleManager.h"

namespace {

// Takes a snapshot: the member initialisers read each static Instance at the moment an Instances
// is made, so every `Instances()` below reads the pointers afresh. They are held as plain
// addresses because the test only compares them with null, never looks through them.
struct Instances {
  const void* game = GameManager::Instance;
  const void* screens = ScreenManager::Instance;
  const void* popup = MessagePopupManager::Instance;
  const void* messages = IngameMessageManager::Instance;
  const void* labels = IngameLabelManager::Instance;
  const void* saves = SaveDataManager::Instance;
  const void* vehicles = VehicleManager::Instance;
  const void* input = InputManager::Instance;
  const void* camera = CameraManager::Instance;
  const void* missions = MissionManager::Instance;
  const void* traffic = TrafficLaneManager::Instance;
  const void* sound = SoundManager::Instance;
  const void* accelerometer = AccelerometerManager::Instance;
  const void* unfreeze = UnfreezeManager::Instance;
  const void* skids = Skidmarks::Instance;
  const void* bikeSelection = BikeSelectionHandler::Instance;

  // Pairs each address with its name, so a failed check says which manager it was. The vector is
  // returned by value and outlives the temporary Instances it came from in the loops below.
  std::vector<std::pair<const char*, const void*>> All() const {
    return {{"GameManager", game},
            {"ScreenManager", screens},
            {"MessagePopupManager", popup},
            {"IngameMessageManager", messages},
            {"IngameLabelManager", labels},
            {"SaveDataManager", saves},
            {"VehicleManager", vehicles},
            {"InputManager", input},
            {"CameraManager", camera},
            {"MissionManager", missions},
            {"TrafficLaneManager", traffic},
            {"SoundManager", sound},
            {"AccelerometerManager", accelerometer},
            {"UnfreezeManager", unfreeze},
            {"Skidmarks", skids},
            {"BikeSelectionHandler", bikeSelection}};
  }
};

TEST(MainScene, EveryManagerIsReachableAndTheGameRunsWithoutAnError) {
  app::AppOptions o;
  o.headless = true;
  o.frames = 120;
  o.seed = 1;
  // Cleared before the program is built, so entries left by earlier tests in the same process are
  // not read as this run's.
  engine::Log::ClearRecent();
  {
    // The inner block sets the program's lifetime: `game` is destroyed at its closing brace, and
    // only then can the null checks after it hold.
    app::App game(o);
    // Fatal on purpose: without a started program there is no scene for the later lines to look
    // at.
    ASSERT_TRUE(game.Start()) << game.Error();
    for (const auto& [name, instance] : Instances().All()) EXPECT_NE(instance, nullptr) << name;
    EXPECT_EQ(CameraManager::Instance->CurrentCameraMode, CameraManager::CameraMode::Menu);

    while (game.Running()) game.Frame();
    // Running() has to turn false by itself after o.frames frames; 120 of them make the two
    // seconds, at 60 a second.
    EXPECT_EQ(game.FramesRun(), 120);
    for (const auto& [name, instance] : Instances().All()) EXPECT_NE(instance, nullptr) << name;
    EXPECT_EQ(game.Shutdown(), 0);
  }
  for (const auto& [name, instance] : Instances().All()) EXPECT_EQ(instance, nullptr) << name << " outlived its world";
  for (const engine::LogEntry& entry : engine::Log::Recent())
    EXPECT_NE(entry.level, engine::LogLevel::Error) << entry.text;
  // The loop prints the text of each error it finds; the count also fails the test for an error
  // that is not among the recent entries.
  EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u);
}

}  // namespace
