// MissionFixture: a headless world with the managers a mission talks to —
// saves, vehicles (one bike that tests move by hand), screens, the game
// manager, traffic — and a mission manager whose catalogue the test writes.
// Pickups are plain objects, the AI vehicle an object whose driver is
// switched off, so a test sets its arrival and damage itself.
#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/UiRoot.h"
#include "game/GameManager.h"
#include "game/ScreenManager.h"
#include "missions/MissionManager.h"
#include "persistence/SaveDataManager.h"
#include "support/SceneFixture.h"
#include "traffic/NavAgentTest.h"
#include "traffic/TrafficLaneManager.h"
#include "vehicles/VehicleManager.h"

namespace missions_test {

using Types = MissionManager::MissionTypes;
using Ends = MissionManager::MissionEndStates;

inline engine::GameObject* PlainPickup(engine::World& w) { return w.CreateObject("TestPickup"); }

// Where the next suspect appears: ahead of the bike, in every type's safe zone.
inline engine::Vec3& SuspectStart() {
  static engine::Vec3 at{60, 0, 0};
  return at;
}

inline engine::GameObject* IdleSuspect(engine::World& w) {
  engine::GameObject* root = w.CreateObject("TestSuspect");
  root->transform().SetPosition(SuspectStart());
  root->AddComponent<NavAgentTest>()->SetEnabled(false);
  return root;
}

// A mission of each type, at the origin, with limits that make the stars easy to tell apart.
inline MissionData MakeMission(Types type) {
  MissionData m;
  m.MissionName = std::string("Test ") + MissionManager::TypeName(type);
  m.MissionType = type;
  m.MissionBrief = "brief";
  m.ObjectiveBarText = "Goal";
  m.MiniBrief = "Stay back\\nstay hidden";
  m.TimesForStarRewards = {60.0f, 30.0f};
  m.TargetDamage = 100.0f;
  if (type == Types::Collect) {
    m.ItemSpawnLocations = {{100, 0, 0}, {200, 0, 0}, {300, 0, 0}};
    m.ItemSpawnTemplate = {PlainPickup};
  } else if (type == Types::DriveToDestination) {
    m.TargetLocation = {0, 0, 200};
    m.ItemSpawnTemplate = {PlainPickup};
  } else {
    m.AIVehicleTemplate = IdleSuspect;
  }
  return m;
}

class MissionFixture : public testing_support::SceneFixture {
 protected:
  MissionFixture() {
    engine::Log::SetEchoToStderr(false);
    engine::Log::ClearRecent();
    Build([this](engine::World& w) {
      game = w.CreateObject("GameManager")->AddComponent<GameManager>();
      screens = w.CreateObject("ScreenManager")->AddComponent<ScreenManager>();
      ui = w.CreateObject("UI")->AddComponent<engine::UiRoot>();
      ui->SetScreenSize(1280, 720);
      for (int s = 0; s < static_cast<int>(ScreenType::Unknown); ++s) {
        engine::GameObject* screen = w.CreateObject("Screen" + std::to_string(s), &ui->transform());
        screen->SetActive(false);
        screens->ScreenObj.push_back(screen);
      }
      saves = w.CreateObject("SaveDataManager")->AddComponent<SaveDataManager>();
      vehicles = w.CreateObject("VehicleManager")->AddComponent<VehicleManager>();
      bike = w.CreateObject("Bike");
      VehicleData data;
      data.BikeName = "Test bike";
      data.Container = bike;
      vehicles->Vehicles.push_back(data);
      traffic = w.CreateObject("TrafficLaneManager")->AddComponent<TrafficLaneManager>();
      missions = w.CreateObject("MissionManager")->AddComponent<MissionManager>();
      missions->Modes.push_back({"Training", {}});
      ModeData patrol{"Patrol", {}};
      for (Types t : {Types::Collect, Types::FollowFar, Types::FollowDestroy, Types::FollowNear,
                      Types::DriveToDestination, Types::Escort})
        patrol.Missions.push_back(MakeMission(t));
      missions->Modes.push_back(std::move(patrol));
      saves->SetCatalogues(missions, vehicles);
    });
    Step();
    // The game manager's first screen (the bike selection) is shown before a test picks its own.
    StepUntil([this] { return !screens->isProcessingScreens; }, 60);
  }

  // Starts mission `id` of mode 1 as the level entry does, the bike at `bikeAt`
  // and a suspect (AI types) at `suspectAt`.
  void Start(int id, engine::Vec3 bikeAt = {}, engine::Vec3 suspectAt = {60, 0, 0}) {
    bike->transform().SetPosition(bikeAt);
    SuspectStart() = suspectAt;
    missions->SetActiveMission(1, id);
    missions->ShowMissionBrief(missions->GetMissionData()->MissionBrief);
    missions->ShowArrow();
    missions->ShowObjectiveMeter();
    missions->OnMissionStart();
  }
  MissionData& Mission() { return *missions->GetMissionData(); }
  NavAgentTest* Suspect() { return Mission().ActiveAIVehicle.Get(); }
  void PlaceSuspect(engine::Vec3 at) { Suspect()->transform().SetPosition(at); }
  // Runs frames until the results are shown (the run-down takes about 3 s of real time).
  bool RunToResults(int maxFrames = 600) {
    return StepUntil([&] { return missions->MissionEndState != Ends::None; }, maxFrames);
  }
  const MissionStore& Store(int id) { return saves->PlayerModes[1].Missions[static_cast<size_t>(id)]; }

  engine::UiRoot* ui = nullptr;
  GameManager* game = nullptr;
  ScreenManager* screens = nullptr;
  SaveDataManager* saves = nullptr;
  VehicleManager* vehicles = nullptr;
  TrafficLaneManager* traffic = nullptr;
  MissionManager* missions = nullptr;
  engine::GameObject* bike = nullptr;
};

}  // namespace missions_test
