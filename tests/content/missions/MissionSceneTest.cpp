// The catalogue in the real main scene: every mission of the patrol mode
// starts with its real objects — pickups with their handler, the marker, the
// suspect standing at the start of its route with the route in its driver —
// and the mission widgets are in the screens, all without an error line.
#include <gtest/gtest.h>

#include "app/App.h"
#include "support/TempFolder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "game/GameManager.h"
#include "game/ScreenManager.h"
#include "missions/CollectableHandler.h"
#include "missions/MissionManager.h"
#include "traffic/NavAgentTest.h"
#include "vehicles/VehicleManager.h"

namespace {

using Types = MissionManager::MissionTypes;

TEST(MissionScene, EveryPatrolMissionStartsWithItsObjectsInTheMainScene) {
  testing_support::TempFolder temp("mission-scene");
  app::AppOptions o;
  o.dataDir = (temp.path() / "data").string();  // the attempts it counts are saved there
  o.headless = true;
  o.frames = 100000;
  o.seed = 3;
  engine::Log::ClearRecent();
  app::App game(o);
  ASSERT_TRUE(game.Start()) << game.Error();
  MissionManager* missions = MissionManager::Instance;
  ASSERT_TRUE(missions);
  ASSERT_EQ(missions->Modes.size(), 2u);
  ASSERT_EQ(missions->Modes[1].Missions.size(), 24u);
  EXPECT_TRUE(missions->MissionBriefContainer && missions->ObjectiveMeterInnerBar && missions->ArrowTransform);
  EXPECT_FALSE(missions->EndMessages.empty());
  const auto& spawns = GameManager::Instance->SpawnPositions.MissionSpawns;
  ASSERT_GE(spawns.size(), 2u);
  ASSERT_EQ(spawns[1].MissionSpawn.size(), 24u);
  for (int frame = 0; frame < 60; ++frame) game.Frame();
  // The selection pages were built over those frames.
  ASSERT_EQ(ScreenManager::Instance->GeneratedModeData.size(), 2u);
  EXPECT_EQ(ScreenManager::Instance->GeneratedModeData[1].LevelPages.size(), 4u);

  for (int id = 0; id < 24; ++id) {
    MissionData& m = *missions->GetMissionData(1, id);
    SCOPED_TRACE(m.MissionName);
    missions->SetActiveMission(1, id);
    missions->OnMissionStart();
    game.Frame();
    switch (m.MissionType) {
      case Types::Collect:
        ASSERT_EQ(m.ActiveItems.size(), m.ItemSpawnLocations.size());
        EXPECT_TRUE(m.ActiveItems[0]->GetComponent<CollectableHandler>());
        break;
      case Types::DriveToDestination:
        ASSERT_EQ(m.ActiveItems.size(), 1u);
        EXPECT_EQ(m.ActiveItems[0]->transform().Position(), m.TargetLocation);
        break;
      default: {
        NavAgentTest* driver = m.ActiveAIVehicle.Get();
        ASSERT_TRUE(driver);
        ASSERT_GE(driver->GeneratedPaths.size(), 8u);
        EXPECT_LT(engine::Vec3::Distance(driver->transform().Position(), driver->GeneratedPaths[0]), 1.0f);
        EXPECT_TRUE(driver->IsWantedPathTypeAI);
        break;
      }
    }
    const std::string json = missions->StateJson();
    EXPECT_NE(json.find("\"id\":" + std::to_string(id) + ","), std::string::npos);
    missions->OnMissionEnd();
    missions->IsActiveInMission = false;
    game.Frame();
    
  }
  EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error), 0u);
}

}  // namespace
