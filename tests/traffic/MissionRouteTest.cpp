// Every mission suspect stands at the start of a route its driver can
// follow; and every authored suspect route, driven headless to its end through the
// map's traffic: the mission catalogue and the suspect templates as the main
// scene makes them, the map filled with its traffic under the mission's
// exclusions, and the suspect spawned by the mission's own start. A stand-in
// for the player trails the suspect (the traffic's detail levels and its
// give-way rules follow the player). Each route must end within its time,
// on the road all the way, with the suspect undamaged by traffic and the
// traffic still moving.
//
// Each route takes a minute or two of game time: CI drives two of each map
// (kCiRoutes), SR_ALL_ROUTES=1 drives all fifteen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "content/main/ScenePart.h"
#include "content/maps/CityGenerator.h"
#include "content/maps/MapScenes.h"
#include "content/models/TrafficCarModels.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "missions/MissionManager.h"
#include "support/SceneFixture.h"
#include "traffic/NavAgentTest.h"
#include "traffic/TrafficLaneManager.h"
#include "world/GameLayers.h"

namespace {

using engine::Vec3;
using Types = MissionManager::MissionTypes;

constexpr int kPatrolMode = 1;
constexpr float kStep = 0.02f;              // the game's physics step
constexpr float kTrailSeconds = 2.0f;       // how far behind the suspect the player rides
constexpr float kMaxOffRoadSeconds = 2.0f;  // a wide corner may clip a kerb, no more
constexpr float kMphPerMetrePerSecond = 2.23694f;

// The CI form's routes: the bike and an escort car on Map0, a close tail
// and an escort on Map1.
const std::vector<std::string> kCiRoutes[2] = {{"Last Stand", "Mayor's Motorcade"}, {"Stay On Him", "Blood Run"}};

bool InCi(int mapId, const std::string& name) {
  for (const std::string& n : kCiRoutes[mapId])
    if (n == name) return true;
  return false;
}

bool AllRoutes() {
  const char* text = std::getenv("SR_ALL_ROUTES");
  return text && std::atoi(text) != 0;
}

bool HasSuspect(Types type) {
  return type == Types::FollowFar || type == Types::FollowDestroy || type == Types::FollowNear || type == Types::Escort;
}

float RouteLength(const std::vector<Vec3>& route) {
  float length = 0.0f;
  for (size_t i = 1; i < route.size(); ++i) length += Vec3::Distance(route[i - 1], route[i]);
  return length;
}

struct Drive {
  bool arrived = false;
  float seconds = 0.0f;
  float limit = 0.0f;
  float length = 0.0f;
  float longestOffRoad = 0.0f;
  float damage = 0.0f;
  int waypoints = 0;
  TrafficLaneManager::TrafficSummary traffic;
};

class MissionRoutes : public testing_support::SceneFixture, public ::testing::WithParamInterface<int> {
 protected:
  MissionRoutes() {
    engine::Log::SetEchoToStderr(false);
    engine::Random::Shared().Seed(20261224);
    physics = &engine::PhysicsSystem::Install(world());
    nav = &engine::NavigationSystem::Install(world());
    engine::AnimationSystem::Install(world());
    world().time().fixedDeltaTime = kStep;
    SetFrameTime(kStep);
  }
  ~MissionRoutes() override { engine::Log::SetEchoToStderr(true); }

  // The map with its traffic manager, the catalogue and the suspects' templates.
  void Enter(int mapId) {
    Build([&](engine::World& w) {
      content::MapScenes::Build(w, mapId);
      content::MainSceneManagers managers;
      managers.Traffic = traffic = w.CreateObject("Traffic")->AddComponent<TrafficLaneManager>();
      content::TrafficCarModels::Configure(*traffic);
      managers.Missions = missions = w.CreateObject("MissionManager")->AddComponent<MissionManager>();
      content::BuildMissionCatalogue(w, managers);
      content::BuildPursuitTemplates(w, managers);
      player = w.CreateObject("Player");
    });
    nav->SetActive("Map" + std::to_string(mapId));
    ASSERT_FALSE(nav->Active().IsEmpty());
    Step(3);
    traffic->SetActiveMap(mapId);
    traffic->SetActiveVehicle(&player->transform());
    fill = content::CityGenerator::Generate(mapId).trafficFill;
  }

  // The level entry of mission `id`: a fresh fill under its exclusions, then
  // its start, which spawns the suspect and hands it to the traffic.
  NavAgentTest* Start(int id) {
    missions->ActiveModeId = kPatrolMode;
    missions->ActiveMissionId = id;
    MissionData& mission = *missions->GetMissionData();
    traffic->DespawnAllTraffic();
    traffic->ResetAllClosedRoads();
    // The bike stands at the mission's spawn point while the city fills.
    if (engine::GameObject* spawn = Find("MissionSpawn" + std::to_string(id)))
      player->transform().SetPosition(spawn->transform().Position());
    for (int attempts = 0; traffic->TotalAIVehicles < fill && attempts < fill * 50; ++attempts) {
      traffic->SpawnRandomTrafficVehicle(-1, -1);
      if (attempts % 20 == 19) Step();
    }
    EXPECT_EQ(traffic->TotalAIVehicles, fill);
    missions->OnMissionStart();
    // The test measures the run itself: no bike, so the manager must not
    // judge the distance to one. The suspect drives once the player has.
    missions->IsActiveInMission = false;
    missions->HasPlayerTouchedControlsInLevel = true;
    return mission.ActiveAIVehicle.Get();
  }

  Drive DriveToEnd(NavAgentTest& suspect) {
    Drive d;
    d.waypoints = static_cast<int>(suspect.GeneratedPaths.size());
    d.length = RouteLength(suspect.GeneratedPaths);
    // No mission with a suspect has a time limit of its own (the chase's
    // star times are the player's to wreck it, and longer): the bound is
    // half as long again as the route takes at the suspect's top speed.
    const float cruise = suspect.HighMaxSpeed / kMphPerMetrePerSecond;
    d.limit = d.length / cruise * 1.5f;
    const engine::LayerMask road = engine::Layers::Bit(world::GameLayers::kRoad);
    std::deque<Vec3> trail;
    const int trailFrames = static_cast<int>(kTrailSeconds / kStep);
    float offRoad = 0.0f;
    const int maxFrames = static_cast<int>(d.limit * 2.0f / kStep);
    int frame = 0;
    for (; frame < maxFrames && !suspect.HasReachedDestination; ++frame) {
      const Vec3 p = suspect.transform().Position();
      trail.push_back(p);
      if (static_cast<int>(trail.size()) > trailFrames) trail.pop_front();
      player->transform().SetPosition(trail.front());
      Step();
      if (frame % 5 == 0) {
        engine::RaycastHit hit;
        const bool on = physics->Raycast(p + Vec3(0, 3, 0), Vec3::Down(), hit, 6.0f, road) &&
                        hit.collider->gameObject().Tag() == world::kStreetTag;
        offRoad = on ? 0.0f : offRoad + 5 * kStep;
        d.longestOffRoad = std::max(d.longestOffRoad, offRoad);
      }
    }
    d.arrived = suspect.HasReachedDestination;
    d.seconds = frame * kStep;
    d.damage = suspect.DamageAmount;
    d.traffic = traffic->GetTrafficSummary();
    return d;
  }

  engine::PhysicsSystem* physics = nullptr;
  engine::NavigationSystem* nav = nullptr;
  TrafficLaneManager* traffic = nullptr;
  MissionManager* missions = nullptr;
  engine::GameObject* player = nullptr;
  int fill = 0;
};

TEST_P(MissionRoutes, EverySuspectDrivesItsRouteToTheEndThroughTraffic) {
  const int mapId = GetParam();
  Enter(mapId);
  if (HasFatalFailure()) return;
  const bool all = AllRoutes();
  const int count = static_cast<int>(missions->Modes[kPatrolMode].Missions.size());
  // Every suspect of the map, as its mission's template makes it, stands at
  // the start of a route it can follow and stop at the end of.
  for (int id = 0; id < count; ++id) {
    const MissionData& mission = missions->Modes[kPatrolMode].Missions[static_cast<size_t>(id)];
    if (mission.MapId != mapId || !HasSuspect(mission.MissionType)) continue;
    SCOPED_TRACE(mission.MissionName);
    engine::GameObject* root = nullptr;
    Build([&](engine::World& w) { root = w.Instantiate(mission.AIVehicleTemplate); });
    NavAgentTest* suspect = root ? root->GetComponentInChildren<NavAgentTest>(true) : nullptr;
    ASSERT_NE(suspect, nullptr);
    ASSERT_GE(suspect->GeneratedPaths.size(), 3u) << "waypoint 0 is where it stands: it needs two more";
    EXPECT_EQ(suspect->CurPathId, 1);
    EXPECT_TRUE(suspect->IsWantedPathTypeAI) << "it stops at the end";
    EXPECT_LT(Vec3::Distance(root->transform().Position(), suspect->GeneratedPaths.front()), 0.01f);
    world().Destroy(root);
    Step();
  }
  int driven = 0;
  for (int id = 0; id < count; ++id) {
    const MissionData& mission = missions->Modes[kPatrolMode].Missions[static_cast<size_t>(id)];
    if (mission.MapId != mapId || !HasSuspect(mission.MissionType)) continue;
    if (!all && !InCi(mapId, mission.MissionName)) continue;
    SCOPED_TRACE(mission.MissionName);
    NavAgentTest* suspect = Start(id);
    ASSERT_NE(suspect, nullptr);
    EXPECT_EQ(traffic->CachedActiveAIVehicle, &suspect->transform());
    const Drive d = DriveToEnd(*suspect);
    ++driven;
    std::printf("%-20s %-18s map %d  %3d wp %6.0f m  %6.1f s / %6.1f s  offroad %.1f s  damage %.0f  %s  traffic %s\n",
                mission.MissionName.c_str(), MissionManager::TypeName(mission.MissionType), mapId, d.waypoints,
                d.length, d.seconds, d.limit, d.longestOffRoad, d.damage, d.arrived ? "ok" : "NOT THERE",
                traffic->TrafficSummaryJson().c_str());
    EXPECT_TRUE(d.arrived) << "waypoint " << suspect->CurPathId << " of " << d.waypoints << " at "
                           << suspect->transform().Position().x << ", " << suspect->transform().Position().z;
    EXPECT_LE(d.seconds, d.limit);
    EXPECT_LE(d.longestOffRoad, kMaxOffRoadSeconds);
    EXPECT_FALSE(suspect->Crashed);
    // Traffic never wrecks a suspect the player is meant to wreck, nor harms the others.
    EXPECT_LT(d.damage, mission.MissionType == Types::FollowDestroy ? mission.TargetDamage * 0.5f : 100.0f);
    // The traffic still flows: hardly a car stuck, and most on the move.
    EXPECT_LT(d.traffic.stuck * 50, d.traffic.cars) << traffic->TrafficSummaryJson();
    EXPECT_GT(d.traffic.moving * 4, d.traffic.cars * 3) << traffic->TrafficSummaryJson();
    missions->OnMissionEnd();
    Step();
  }
  // Every route named for CI exists; each map has seven or eight in all.
  if (all)
    EXPECT_GE(driven, 7);
  else
    EXPECT_EQ(driven, static_cast<int>(kCiRoutes[mapId].size()));
}

INSTANTIATE_TEST_SUITE_P(Maps, MissionRoutes, ::testing::Values(0, 1), [](const auto& info) {
  return "Map" + std::to_string(info.param);
});

}  // namespace
