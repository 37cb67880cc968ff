// Detail levels and their intervals, the road ray budget, the wrap-around at
// the map's seam, spawning and its faults, the spark pool and the car pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/render/ParticleSystem.h"
#include "missions/MissionManager.h"
#include "traffic/AICarHandler.h"
#include "traffic/TrafficFixture.h"

namespace traffic_testing {
namespace {

class TrafficDetail : public TrafficFixture {
 protected:
  // One long lane along +z from the origin.
  void OneLane(float length = 1000.0f) {
    road = AddRoad();
    AddLane(road, {0, 0, 0}, {0, 0, length});
    Activate();
  }
  int road = 0;
};

TEST_F(TrafficDetail, LevelsFollowTheDistanceWithTheirIntervalsAndBodies) {
  OneLane();
  PlacePlayer({3000, 0, 0});
  const int id = Spawn(road, 0, 0.5f);
  Manager::Lane& lane = LaneAt(road, 0);
  auto& rec = lane.ActiveAIVehicles[0];
  engine::RigidBody& body = *Car(id).VehicleRigidbody;
  struct Case {
    float distance;
    int tier;
    int level;
    float interval;
    bool kinematic, detects;
  };
  const Case cases[] = {
      {30, 3, 0, 5.0f, true, true},    {120, 3, 1, 0.05f, true, true}, {180, 3, 2, 0.2f, true, false},
      {250, 3, 3, 0.5f, true, false},  {40, 0, 1, 0.05f, true, true},  // 40² ≥ 2500 × 0.333 on the lowest tier
      {25, 0, 0, 5.0f, true, true},    {130, 0, 3, 0.5f, true, false},
  };
  const Vec3 at{0, 0, 500};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    traffic->CachedGraphicsTier = c.tier;
    traffic->CachedPlayerPosition = at + Vec3(c.distance, 0, 0);
    rec.CalculationMode = 4;
    EXPECT_FLOAT_EQ(traffic->UpdateAICalculationMode(rec, lane, at), c.interval);
    EXPECT_EQ(rec.CalculationMode, c.level);
    EXPECT_EQ(body.IsKinematic(), c.kinematic);
    EXPECT_EQ(body.DetectCollisions(), c.detects);
    if (c.level == 3) EXPECT_LT(Car(id).VehicleObj->transform().Position().y, -9000.0f);
    if (c.level < 3) EXPECT_LT(Vec3::Distance(Car(id).VehicleObj->transform().Position(), at), 0.5f);
  }
  // A knocked-off car gets three seconds in the middle levels.
  traffic->CachedGraphicsTier = 3;
  Car(id).IsOnRoad = false;
  traffic->CachedPlayerPosition = at + Vec3(120, 0, 0);
  rec.CalculationMode = 4;
  EXPECT_FLOAT_EQ(traffic->UpdateAICalculationMode(rec, lane, at), 3.0f);
  EXPECT_FALSE(body.IsKinematic());
  EXPECT_TRUE(body.UseGravity());
}

TEST_F(TrafficDetail, TheMissionVehicleCountsAsNoNearerThanFiftyMetres) {
  OneLane();
  PlacePlayer({500, 0, 500});
  const int id = Spawn(road, 0, 0.5f);
  engine::GameObject* suspect = world().CreateObject("Suspect");
  suspect->transform().SetPosition({10, 0, 500});
  traffic->SetActiveAIVehicle(&suspect->transform());
  traffic->CachedActiveAIPosition = suspect->transform().Position();
  auto& rec = *RecordOf(id);
  rec.CalculationMode = 4;
  traffic->UpdateAICalculationMode(rec, LaneAt(road, 0), {0, 0, 500});
  EXPECT_EQ(rec.CalculationMode, 1);
}

TEST_F(TrafficDetail, ACarComingUpFromParkedIsPutAtItsPlaceAtOnce) {
  OneLane();
  PlacePlayer({5000, 0, 0});
  const int id = Spawn(road, 0, 0.5f);
  Step(5);
  ASSERT_EQ(RecordOf(id)->CalculationMode, 3);
  // The player arrives beside it: at its next check it is drawn on its lane, not chased up from below.
  PlacePlayer({10, 0, RecordOf(id)->VehicleProgress * 1000.0f});
  ASSERT_TRUE(StepUntil([&] { return RecordOf(id)->CalculationMode == 0; }, 60));
  const Vec3 on = Car(id).VehicleRigidbody->Position();
  EXPECT_GT(on.y, -1.0f);
  EXPECT_NEAR(on.x, 0.0f, 0.5f);
}

TEST_F(TrafficDetail, TheRayBudgetGrowsWithTheTrafficAndHalvesOnTheLowestTier) {
  OneLane();
  struct Case {
    int cars, tier, budget;
  };
  for (const Case& c : {Case{50, 3, 0}, Case{100, 3, 4}, Case{299, 3, 8}, Case{300, 3, 12}, Case{100, 0, 2},
                        Case{300, 0, 6}}) {
    traffic->TotalAIVehicles = c.cars;
    traffic->CachedGraphicsTier = c.tier;
    PlacePlayer({0, 0, 10});  // the lane start is too near: the call spawns nothing but recomputes
    traffic->SpawnRandomTrafficVehicle(road, 0);
    EXPECT_EQ(traffic->TotalAIVehicles, c.cars);
    EXPECT_EQ(traffic->MaxRaycastsPerFrame, c.budget) << c.cars << " cars, tier " << c.tier;
  }
  // A junction road yields no car and leaves the budget alone.
  const int junction = AddRoad(3);
  AddLane(junction, {0, 0, 1000}, {0, 0, 1010});
  traffic->SetActiveMap(0);
  traffic->MaxRaycastsPerFrame = 77;
  PlacePlayer({3000, 0, 0});
  traffic->SpawnRandomTrafficVehicle(junction, 0);
  EXPECT_EQ(traffic->MaxRaycastsPerFrame, 77);
}

TEST_F(TrafficDetail, RoadRaysAreSkippedAfterAHitAndRationedByTheBudget) {
  OneLane();
  AddRoadSlab({0, 0, 500}, {20, 1, 1100});
  PlacePlayer({3000, 0, 0});
  const int id = Spawn(road, 0, 0.5f);
  Manager::Lane& lane = LaneAt(road, 0);
  auto& rec = *RecordOf(id);
  const float dt = 1.0f / 64.0f;  // exact in binary, so sums of frame times compare exactly
  struct Case {
    int mode, budget;
    bool slab;
    int casts;  // in 60 frames after a forced hit
  };
  // Every (mode + 1) frames after a hit; over budget only once six frames have passed without one.
  const Case cases[] = {{0, 0, true, 30}, {1, 100, true, 20}, {2, 100, true, 15}, {1, 0, true, 7}, {2, 0, true, 7},
                        {1, 0, false, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " budget " << c.budget);
    if (!c.slab) world().DestroyImmediate(world().Find("RoadSlab"));
    rec.CalculationMode = c.mode;
    traffic->MaxRaycastsPerFrame = c.budget;
    Manager::CarData& car = Car(id);
    traffic->RaycastsThisFrame = 0;
    traffic->AlignToRoad(car, lane, rec, {0, 0, 500}, 1.0f, true);
    if (c.slab) EXPECT_EQ(car.TimeSinceLastValidRaycast, 0.0f);
    int casts = 0;
    for (int frame = 0; frame < 60; ++frame) {
      traffic->RaycastsThisFrame = 0;
      traffic->AlignToRoad(car, lane, rec, {0, 0, 500}, dt, false);
      casts += traffic->RaycastsThisFrame;
    }
    EXPECT_EQ(casts, c.casts);
    EXPECT_GT(car.RaycastUpVector.LengthSquared(), 0.5f);
  }
}

// A loop across the seam of a 1,000 m map: lane 0 runs from x = 400 to the
// edge at 500, lane 1 from the far edge at −500 back to 400.
class Seam : public TrafficFixture {
 protected:
  Seam() {
    road = AddRoad();
    AddLane(road, {400, 0, 0}, {500, 0, 0});
    AddLane(road, {-500, 0, 0}, {400, 0, 0});
    Link(road, 0, road, 1);
    Link(road, 1, road, 0);
    Activate(1000.0f);
  }
  int road = 0;
};

TEST_F(Seam, ACarJustAcrossTheSeamIsNearAndDrawnOnThePlayersSide) {
  PlacePlayer({3000, 0, 300});  // wraps to (0, 0, 300): far from the lanes
  const int id = Spawn(road, 1, 0.02f);  // at x = −482
  PlacePlayer({495, 0, 3});
  Step(2);
  auto* rec = RecordOf(id);
  EXPECT_EQ(rec->CalculationMode, 0);
  EXPECT_NEAR(Car(id).LastTargetPosition.x, 1000.0f - 482.0f, 2.0f);
  EXPECT_LT(std::abs(Car(id).VehicleRigidbody->Position().x - 495.0f), 40.0f);
}

TEST_F(Seam, TheChaseCarriesACarOverTheSeamWithoutJumpingAcrossTheCity) {
  PlacePlayer({3000, 0, 300});
  const int id = Spawn(road, 0, 0.3f);  // at x = 430, driving towards the edge
  PlacePlayer({470, 0, 20});
  float worst = 0.0f;
  int laneOf = 0;
  for (int frame = 0; frame < 360; ++frame) {
    Step();
    const Vec3 at = Car(id).VehicleRigidbody->Position();
    worst = std::max(worst, std::abs(at.x - 470.0f));
    RecordOf(id, nullptr, &laneOf);
  }
  EXPECT_EQ(laneOf, 1);
  EXPECT_LT(worst, 100.0f);  // it drove some 20 m past the edge, drawn on the player's side
}

TEST_F(Seam, ThePlayerJustAcrossTheSeamStopsACarAndKeepsSpawnsAway) {
  PlacePlayer({3000, 0, 300});
  const int id = Spawn(road, 0, 0.5f);  // at x = 450
  PlacePlayer({-497, 0, 0.3f});        // 3 m past the edge
  Step(60 * 8);
  auto* rec = RecordOf(id);
  int laneOf = -1;
  RecordOf(id, nullptr, &laneOf);
  EXPECT_EQ(laneOf, 0);
  EXPECT_LE(rec->VehicleSpeed, 0.0f);
  EXPECT_EQ(rec->LastBlockageReason, Blockage::Player);
  // A lane starting 40 m from the player across the seam takes no new car.
  traffic->DespawnAllTraffic();
  PlacePlayer({460, 0, 0});
  for (int i = 0; i < 20; ++i) traffic->SpawnRandomTrafficVehicle(road, 1);
  EXPECT_EQ(traffic->TotalAIVehicles, 0);
  PlacePlayer({0, 0, 300});
  for (int i = 0; i < 20; ++i) traffic->SpawnRandomTrafficVehicle(road, 1);
  EXPECT_GT(traffic->TotalAIVehicles, 0);
}

TEST_F(TrafficDetail, SpawningWithNothingToSpawnFromDoesNothing) {
  // No map, no roads, a road without lanes, no templates: no car and no crash.
  traffic->SpawnRandomTrafficVehicle(-1, -1);
  traffic->DespawnAllTraffic();  // before any map: nothing
  Activate();
  traffic->SpawnRandomTrafficVehicle(-1, -1);
  AddRoad();
  traffic->SetActiveMap(0);
  traffic->SpawnRandomTrafficVehicle(-1, -1);
  EXPECT_EQ(traffic->TotalAIVehicles, 0);
  AddLane(0, {0, 0, 0}, {0, 0, 500});
  traffic->SetActiveMap(0);
  traffic->CarTemplates.clear();
  for (int i = 0; i < 10; ++i) traffic->SpawnRandomTrafficVehicle(-1, -1);
  EXPECT_EQ(traffic->TotalAIVehicles, 0);
  EXPECT_TRUE(traffic->CarObjects.empty());
  // A template that makes no car leaves no lane record behind.
  Manager::CarData broken;
  broken.VehicleTemplate = [](engine::World& w) { return w.CreateObject("NotACar"); };
  traffic->CarTemplates.push_back(broken);
  traffic->SpawnRandomTrafficVehicle(0, 0);
  EXPECT_EQ(traffic->TotalAIVehicles, 0);
  EXPECT_TRUE(LaneAt(0, 0).ActiveAIVehicles.empty());
  EXPECT_EQ(world().Find("NotACar"), nullptr);
}

TEST_F(TrafficDetail, ASixthSparkReusesTheFirstOfAPoolOfAnySize) {
  OneLane();
  Step();
  ASSERT_EQ(traffic->SparkPool.size(), 5u);
  for (int i = 0; i < 6; ++i) traffic->ActivateSparkAt({float(i), 0, 0});
  EXPECT_EQ(traffic->SparkID, 1);
  EXPECT_EQ(traffic->SparkPool[0].Obj->transform().Position(), Vec3(5, 0, 0));
  EXPECT_TRUE(traffic->SparkPool[0].Particle->IsAlive());
  traffic->SparkPool.erase(traffic->SparkPool.begin() + 3, traffic->SparkPool.end());
  traffic->SparkID = 2;
  traffic->ActivateSparkAt({});
  EXPECT_EQ(traffic->SparkID, 0);
}

TEST_F(TrafficDetail, DespawnedCarsArePooledAndTheNextFillReusesThem) {
  OneLane(3000);
  PlacePlayer({5000, 0, 5000});
  for (int i = 0; i < 40; ++i) traffic->SpawnRandomTrafficVehicle(-1, -1);
  const int spawned = traffic->TotalAIVehicles;
  ASSERT_GT(spawned, 20);
  const size_t objects = world().ObjectCount();
  traffic->DespawnAllTraffic();
  EXPECT_EQ(traffic->TotalAIVehicles, 0);
  EXPECT_EQ(traffic->PooledCarCount(), spawned);
  EXPECT_TRUE(LaneAt(road, 0).ActiveAIVehicles.empty());
  Step(10);  // the pooled cars are switched off over a few frames
  EXPECT_TRUE(world().FindObjectsOfType<AICarHandler>().empty());
  for (int i = 0; i < 40; ++i) traffic->SpawnRandomTrafficVehicle(-1, -1);
  // Every car ever made is on a lane or in the pool, and the second fill reused the first.
  const int made = static_cast<int>(world().FindObjectsOfType<AICarHandler>(true).size());
  EXPECT_EQ(made, traffic->TotalAIVehicles + traffic->PooledCarCount());
  EXPECT_LT(made, spawned + traffic->TotalAIVehicles);
  EXPECT_LT(world().ObjectCount(), objects + static_cast<size_t>(traffic->TotalAIVehicles) * 13);
  Step(3);
  for (const auto& car : traffic->CarObjects) {
    EXPECT_TRUE(car.IsOnRoad);
    EXPECT_EQ(car.CarHandler->SelfCarData, &car);
  }
  // Far from the player every car is parked and switched off; near ones are on.
  EXPECT_TRUE(world().FindObjectsOfType<AICarHandler>().empty());
  PlacePlayer({0, 0, 1500});
  StepSeconds(1);
  int near = 0;
  for (auto& rec : LaneAt(road, 0).ActiveAIVehicles) {
    EXPECT_EQ(Car(rec.VehicleID).VehicleObj->ActiveSelf(), rec.CalculationMode <= 2);
    near += rec.CalculationMode <= 2;
  }
  EXPECT_GT(near, 0);
}

}  // namespace
}  // namespace traffic_testing

namespace traffic_testing {
namespace {

// The active mission keeps buses and trucks (or every kind) off the streets.
class Blacklist : public TrafficFixture {
 protected:
  Blacklist() {
    missions = world().CreateObject("Missions")->AddComponent<MissionManager>();
    missions->Modes.resize(1);
    missions->Modes[0].Missions.resize(1);
    missions->ActiveModeId = 0;
    missions->ActiveMissionId = 0;
    missions->IsActiveInMission = true;
    const int road = AddRoad();
    AddLane(road, {0, 0, 0}, {0, 0, 4000});
    Activate();
  }
  void Exclude(const std::vector<int>& ids) {
    missions->Modes[0].Missions[0].BlacklistedTrafficPrefabIds.assign(ids.begin(), ids.end());
  }
  MissionManager* missions = nullptr;
};

TEST_F(Blacklist, ExcludedKindsAreNotSpawnedAndExcludingAllSpawnsNothing) {
  const std::vector<int> large = content::TrafficCarModels::LargeVehicleTemplateIds();
  ASSERT_FALSE(large.empty());
  for (int id : large) EXPECT_TRUE(traffic->CarTemplates[id].IsLargeVehicle);
  Exclude(large);
  ASSERT_TRUE(missions->IsCarBlacklisted(large.front()));
  for (int i = 0; i < 200; ++i) traffic->SpawnRandomTrafficVehicle(-1, -1);
  ASSERT_GT(traffic->TotalAIVehicles, 20);
  for (const auto& car : traffic->CarObjects) EXPECT_FALSE(traffic->CarTemplates[car.TemplateID].IsLargeVehicle);

  // Every template excluded: the spawn gives up at once (one line) instead of searching for ever.
  traffic->DespawnAllTraffic();
  std::vector<int> all(traffic->CarTemplates.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  Exclude(all);
  engine::Log::ClearRecent();
  for (int i = 0; i < 50; ++i) traffic->SpawnRandomTrafficVehicle(-1, -1);
  EXPECT_EQ(traffic->TotalAIVehicles, 0);
  int lines = 0;
  for (const auto& e : engine::Log::Recent()) lines += e.text.find("excludes every car template") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace traffic_testing
