// A small traffic world for the rules of the movement step: a physics
// system, the traffic manager with the game's real car templates, a plain
// object standing in for the player's vehicle, and helpers that lay lanes
// (straight lines) into one map by hand.
#pragma once

#include <memory>
#include <string>

#include "content/models/TrafficCarModels.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/RigidBody.h"
#include "support/SceneFixture.h"
#include "traffic/LaneBezierHandler.h"
#include "traffic/TrafficLaneManager.h"
#include "world/GameLayers.h"

namespace traffic_testing {

using engine::Vec3;
using Manager = TrafficLaneManager;
using Blockage = TrafficLaneManager::BlockageType;

class TrafficFixture : public testing_support::SceneFixture {
 protected:
  TrafficFixture() {
    engine::Log::SetEchoToStderr(false);
    engine::PhysicsSystem::Install(world());
    Build([&](engine::World& w) {
      traffic = w.CreateObject("Traffic")->AddComponent<TrafficLaneManager>();
      content::TrafficCarModels::Configure(*traffic);
      player = w.CreateObject("Player");
      player->transform().SetPosition({5000, 0, 5000});
    });
    traffic->TrafficData.resize(1);
  }
  ~TrafficFixture() override { engine::Log::SetEchoToStderr(true); }

  Manager::MapTrafficData& Map() { return traffic->TrafficData[0]; }

  int AddRoad(int intersection = -1) {
    Manager::Road road;
    road.IntersectionID = intersection;
    Map().RoadData.push_back(std::move(road));
    Map().RoadCount = static_cast<int>(Map().RoadData.size());
    return Map().RoadCount - 1;
  }

  // A straight lane from a to b; returns its index in the road.
  int AddLane(int road, const Vec3& a, const Vec3& b, bool waitForClear = false, bool dontWait = false) {
    engine::GameObject* start = world().CreateObject("Lane");
    start->transform().SetPosition(a);
    engine::GameObject* end = world().CreateObject("End", &start->transform());
    end->transform().SetPosition(b);
    auto* curve = start->AddComponent<LaneBezierHandler>();
    curve->IsStartPoint = true;
    curve->EndPoint = &end->transform();
    curve->PrepareLaneData();
    Manager::Lane lane;
    lane.StartLane = &start->transform();
    lane.EndLane = &end->transform();
    lane.Bezier = curve;
    lane.RoadID = road;
    lane.WaitForClearIntersection = waitForClear;
    lane.DontWaitForThisLane = dontWait;
    auto& r = Map().RoadData[road];
    r.Lanes.push_back(std::move(lane));
    r.LaneCount = static_cast<int>(r.Lanes.size());
    return r.LaneCount - 1;
  }

  void Link(int road, int lane, int toRoad, int toLane) {
    auto& l = LaneAt(road, lane);
    l.JointLanes.push_back({toRoad, toLane});
    l.JointLaneCount = static_cast<int>(l.JointLanes.size());
  }

  Manager::Lane& LaneAt(int road, int lane) { return Map().RoadData[road].Lanes[lane]; }

  // Makes the map active with the stand-in player as the player's vehicle.
  void Activate(float mapSize = 0.0f) {
    Map().MapSize = mapSize;
    traffic->SetActiveMap(0);
    traffic->SetActiveVehicle(&player->transform());
  }

  void PlacePlayer(const Vec3& at) {
    player->transform().SetPosition(at);
    traffic->CachedPlayerPosition = at;
  }

  int Spawn(int road, int lane, float progress) {
    const int id = traffic->SpawnTrafficVehicleAt(road, lane, progress);
    EXPECT_GE(id, 0) << "no room at " << progress;
    return id;
  }

  // The lane record of a car, wherever it is now.
  Manager::AIVehicleLaneData* RecordOf(int id, int* roadOut = nullptr, int* laneOut = nullptr) {
    for (size_t r = 0; r < Map().RoadData.size(); ++r)
      for (size_t l = 0; l < Map().RoadData[r].Lanes.size(); ++l)
        for (auto& rec : Map().RoadData[r].Lanes[l].ActiveAIVehicles)
          if (rec.VehicleID == id) {
            if (roadOut) *roadOut = static_cast<int>(r);
            if (laneOut) *laneOut = static_cast<int>(l);
            return &rec;
          }
    return nullptr;
  }

  Manager::CarData& Car(int id) { return traffic->CarObjects[id]; }

  // A static slab on the road layer under the given rectangle (x/z), top at y = 0.
  void AddRoadSlab(const Vec3& centre, const Vec3& size) {
    engine::GameObject* slab = world().CreateObject("RoadSlab");
    slab->SetLayer(world::GameLayers::kRoad);
    slab->transform().SetPosition(centre - Vec3(0, size.y / 2, 0));
    slab->AddComponent<engine::BoxCollider>(size);
  }

  TrafficLaneManager* traffic = nullptr;
  engine::GameObject* player = nullptr;
};

}  // namespace traffic_testing
